#pragma once
// The labelled slider of the settings menu: a button-like background, a
// caption in capitals, two decorations and a slider drawn with the
// program's track and thumb images. The menu works with `slider` directly.

#include <memory>
#include <string>

#include "game/QLMButtonType.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/ImageView.hpp"
#include "platform/ui/Label.hpp"
#include "platform/ui/LayoutConstraint.hpp"
#include "platform/ui/Slider.hpp"

class QLMSliderView : public platform::View {
public:
    static std::shared_ptr<QLMSliderView> fromLayout();
    static std::shared_ptr<QLMSliderView> withFrame(platform::Rect frame);

    QLMSliderView() = default;
    explicit QLMSliderView(platform::Rect frame) : View(frame) {}

    std::shared_ptr<platform::View> view;
    std::shared_ptr<platform::Button> button;
    std::shared_ptr<platform::Label> label;
    std::shared_ptr<platform::ImageView> leftDeco;
    std::shared_ptr<platform::ImageView> rightDeco;
    std::shared_ptr<platform::Slider> slider;
    std::shared_ptr<platform::ImageView> arrow;
    std::shared_ptr<platform::LayoutConstraint> buttonSmallConstraint;
    std::shared_ptr<platform::LayoutConstraint> leftDecoConstraint;
    std::shared_ptr<platform::LayoutConstraint> rightDecoConstraint;

    QLMButtonType type() const { return type_; }
    virtual void setType(QLMButtonType type);
    const std::string& text() const { return text_; }
    /// Shows the text in capitals; sets no accessibility label.
    virtual void setText(std::string text);
    virtual void updateAppearance();

private:
    void loadLayout();
    QLMButtonType type_ = QLMButtonType::GreenWithArrow;
    std::string text_;
};
