#pragma once
// The plain text button of the menu, the credits and the end screen: an
// inner button with a caption in capitals, an arrow, a black background and
// two decorations. Its look uses the background, arrow and black-background
// parts of a QLMButtonType; the caption stays visible for every type.

#include <functional>
#include <memory>
#include <string>

#include "game/QLMButtonType.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/ImageView.hpp"
#include "platform/ui/Label.hpp"

class SoundManager;

class QLMInterfaceButtonView : public platform::View {
public:
    static std::shared_ptr<QLMInterfaceButtonView> fromLayout();
    static std::shared_ptr<QLMInterfaceButtonView> withFrame(platform::Rect frame);

    QLMInterfaceButtonView() = default;
    explicit QLMInterfaceButtonView(platform::Rect frame) : View(frame) {}

    std::shared_ptr<platform::View> view;
    std::shared_ptr<platform::Button> button;
    std::shared_ptr<platform::ImageView> arrow;
    std::shared_ptr<platform::ImageView> bg;
    std::shared_ptr<platform::Label> label;
    std::shared_ptr<platform::View> blackBG;
    std::shared_ptr<platform::ImageView> decoLeft;
    std::shared_ptr<platform::ImageView> decoRight;

    const std::string& text() const { return text_; }
    virtual void setText(std::string text);
    QLMButtonType type() const { return type_; }
    virtual void setType(QLMButtonType type);

    virtual void highlight();
    virtual void unhighlight();
    /// Both decorations hidden unless `visible`.
    virtual void setDecorationVisible(bool visible);
    /// The tap sound on `sound` (the owner's) and half opacity; 0.1 s later
    /// full opacity again (while the view exists) and `completion` (always).
    virtual void playTapFeedback(SoundManager& sound, std::function<void()> completion);
    virtual void updateAccessibility();
    virtual void updateAppearance();

private:
    void loadLayout();
    std::string text_;
    QLMButtonType type_ = QLMButtonType::GreenWithArrow;
};
