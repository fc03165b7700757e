#pragma once
// The answer button of the chat and the button of popups and the code
// entry: an inner button with a caption shown in capitals, an arrow,
// decorations left and right, a code-circle arrow and a black background,
// whose look comes from a QLMButtonType. The owning sheet connects the
// inner button's touch events and calls highlight, unhighlight and
// playTapFeedback, handing it the sound manager the sheet works with.

#include <memory>
#include <string>

#include "game/QLMButtonType.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/ImageView.hpp"
#include "platform/ui/Label.hpp"
#include "platform/ui/LayoutConstraint.hpp"

class SoundManager;

class QLMButtonView : public platform::View {
public:
    /// As the screen layouts create it: with its layout, every outlet
    /// connected; the look of `type` is applied only once it is set.
    static std::shared_ptr<QLMButtonView> fromLayout();
    /// With a frame: the defaults only, no layout and no outlets.
    static std::shared_ptr<QLMButtonView> withFrame(platform::Rect frame);

    QLMButtonView() = default;
    explicit QLMButtonView(platform::Rect frame) : View(frame) {}

    std::shared_ptr<platform::View> view;
    std::shared_ptr<platform::Button> button;
    std::shared_ptr<platform::ImageView> arrow;
    std::shared_ptr<platform::ImageView> bg;
    std::shared_ptr<platform::Label> label;
    std::shared_ptr<platform::ImageView> leftDeco;
    std::shared_ptr<platform::ImageView> rightDeco;
    std::shared_ptr<platform::ImageView> arrowUpon;
    std::shared_ptr<platform::View> blackBG;
    std::shared_ptr<platform::LayoutConstraint> buttonSmallConstraint;
    std::shared_ptr<platform::LayoutConstraint> leftDecoConstraint;
    std::shared_ptr<platform::LayoutConstraint> rightDecoConstraint;

    QLMButtonType type() const { return type_; }
    /// Re-applies the whole look.
    virtual void setType(QLMButtonType type);
    const std::string& text() const { return text_; }
    /// Shows the text in capitals; the stored text stays as given.
    virtual void setText(std::string text);

    virtual void updateAccessibility();
    /// Finger down: the inner button at half opacity.
    virtual void highlight();
    /// Finger up or cancelled: full opacity.
    virtual void unhighlight();
    /// The tap sound on `sound` and half opacity, back to full 0.1 s later.
    virtual void playTapFeedback(SoundManager& sound);
    virtual void updateAppearance();

private:
    void loadLayout();
    QLMButtonType type_ = QLMButtonType::GreenWithArrow;
    std::string text_;
};
