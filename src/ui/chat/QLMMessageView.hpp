#pragma once
// One chat bubble, in one of four states: hidden; typing (a collapsed
// bubble whose indicator line plays the writing frames); text; image. It
// moves between them with short animations; an animated text or image
// reveal ends with the ChatMessageAppears sound. Three collapse
// constraints switch between the small typing bubble (engaged, 888) and
// the full bubble (released, 1).
//
// A state operation asked for the state the bubble is already in runs
// without animation. A typing reveal and a hide can be overtaken: a later
// showText or showImage clears isTyping / isHiding, so the late end of the
// earlier one changes nothing (its completion still runs).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ImageView.hpp"
#include "platform/ui/Label.hpp"
#include "platform/ui/LayoutConstraint.hpp"

class SoundManager;

class QLMMessageView : public platform::View {
public:
    enum class ViewState { text, typing, image, hidden };

    /// As the screen layouts create it: with its layout and every outlet;
    /// an animated appearance sounds on `sound`.
    static std::shared_ptr<QLMMessageView> fromLayout(std::shared_ptr<SoundManager> sound);
    /// With a frame: defaults and images, no layout.
    static std::shared_ptr<QLMMessageView> withFrame(platform::Rect frame, std::shared_ptr<SoundManager> sound);

    explicit QLMMessageView(std::shared_ptr<SoundManager> sound);
    QLMMessageView(platform::Rect frame, std::shared_ptr<SoundManager> sound);

    std::shared_ptr<platform::View> view;
    std::shared_ptr<platform::Label> label;
    std::shared_ptr<platform::ImageView> image;
    std::shared_ptr<platform::View> imageGroup;
    std::shared_ptr<platform::ImageView> arrow;
    std::shared_ptr<platform::ImageView> bg;
    std::shared_ptr<platform::ImageView> line;
    /// The view itself: every fade and hide of the bubble acts on it.
    std::weak_ptr<platform::View> group;
    /// The text last given, followed by one space.
    std::string labelText;
    std::string imageName;
    ViewState viewState = ViewState::hidden;
    std::shared_ptr<platform::LayoutConstraint> lineConstraint;
    std::shared_ptr<platform::LayoutConstraint> bodyConstraint;
    std::shared_ptr<platform::LayoutConstraint> arrowConstraint;
    bool isHiding = false;
    bool isTyping = false;
    /// "writing0" to "writing3" and "line"; a missing one stays empty.
    std::optional<platform::Image> ps0, ps1, ps2, ps3, psline;

    virtual void showTyping(bool animated, std::function<void()> completion);
    virtual void showImage(bool animated, const std::string& imageName, std::function<void()> completion);
    /// With no text the label keeps labelText.
    virtual void showText(bool animated, const std::optional<std::string>& text, std::function<void()> completion);
    virtual void hide(bool animated, std::function<void()> completion);
    /// Priority 1 (released) or 888 (engaged), animated over `duration`
    /// when it is above 0 (then `completion` runs only if the animation
    /// finished), else at once.
    virtual void animateConstraints(const std::vector<std::shared_ptr<platform::LayoutConstraint>>& constraints,
                                    bool released, double duration, std::function<void()> completion);
    virtual void setTypingAnimation(bool on);
    void setText(const std::optional<std::string>& text);

    /// The bubble's natural height for its width: the typing bubble while
    /// the body is collapsed, else the text or the picture.
    platform::Size intrinsicContentSize() const override;
    void layoutSubviews() override;

protected:
    void didCreate() override;

private:
    std::shared_ptr<SoundManager> sound_;
    void loadLayout();
    void loadImages();
    std::shared_ptr<platform::View> bubble() const { return group.lock(); }
    /// The common rule: the state changes, or the operation runs without animation.
    bool enter(ViewState target, bool animated);
    void engageAll();
    void stagedReveal(bool animated, std::function<void()> completion);
    void endOfTypingReveal();
    std::vector<std::shared_ptr<platform::LayoutConstraint>> collapseConstraints() const;
    /// The full body fits the text or the picture.
    void fitBody(bool picture);
    /// The room the text wraps in.
    double textWidth() const;
    /// The label's height at textWidth(). Every layout pass of
    /// the chat asks for the bubble's height several times, and measuring a
    /// text is costly: the last measure is kept with what it was made of.
    double textHeight() const;
    /// The label's size at textWidth(), measured once per text and width.
    platform::Size measuredText() const;
    /// The label's wrapping width and the body's width for the text.
    void fitText();
    struct MeasuredText {
        std::string text;
        double width = -1;
        double fontSize = 0;
        bool bold = false;
        int lines = 0;
        platform::Size size;
    };
    mutable MeasuredText measuredText_;
    /// The label's clip: the body's area, folded to no height while the
    /// body is collapsed.
    std::shared_ptr<platform::View> textArea_;
    std::shared_ptr<platform::LayoutConstraint> textAreaFold_;
    std::shared_ptr<platform::LayoutConstraint> textBodyWidth_;
    std::shared_ptr<platform::LayoutConstraint> pictureBodyWidth_;
};
