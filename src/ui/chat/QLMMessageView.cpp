/*
 * Builds and drives one chat bubble: fromLayout adds the subviews and constraints, and showTyping,
 * showText, showImage and hide move it between states through enter, which also drops the
 * animation when the state does not change. The collapsed typing look and the full bubble differ
 * only in the priority of three constraints (line, body, arrow), each facing a rival at priority
 * 500; animateConstraints moves them between 888 and 1 and asks the parent to lay out again, since
 * intrinsicContentSize follows them. The text's size is measured once per text and width and kept
 * in measuredText_. Views made by withFrame have no subviews, so the steps check their outlets for
 * null.
 */
#include "ui/chat/QLMMessageView.hpp"

#include <algorithm>

#include "audio/SoundManager.hpp"
#include "ui/controls/Kit.hpp"
#include "ui/controls/Look.hpp"
#include "ui/controls/QLMViewLayout.hpp"

using platform::Image;
using platform::LayoutAttribute;
using platform::View;
using namespace qlm_layout;

namespace {
// Sizes in points: kTypingHeight is the collapsed bubble's height, kLineArea the room added under
// the content for the indicator line, and kRightMargin the space kept free to the right of the
// bubble.
constexpr double kTypingHeight = 36;
constexpr double kImageHeight = 150;
constexpr double kTextInset = 12;
constexpr double kLineArea = 14;
constexpr double kArrowWidth = 10;
constexpr double kRightMargin = 40;
}  // namespace

std::shared_ptr<QLMMessageView> QLMMessageView::fromLayout(std::shared_ptr<SoundManager> sound) {
    auto view = View::make<QLMMessageView>(std::move(sound));
    view->loadLayout();
    return view;
}

std::shared_ptr<QLMMessageView> QLMMessageView::withFrame(platform::Rect frame, std::shared_ptr<SoundManager> sound) {
    return View::make<QLMMessageView>(frame, std::move(sound));
}

// The constructors only load the images; the subviews and constraints come from loadLayout, which
// only fromLayout calls.
QLMMessageView::QLMMessageView(std::shared_ptr<SoundManager> sound) : sound_(std::move(sound)) { loadImages(); }

QLMMessageView::QLMMessageView(platform::Rect frame, std::shared_ptr<SoundManager> sound)
    : View(frame), sound_(std::move(sound)) {
    loadImages();
}

void QLMMessageView::loadImages() {
    ps0 = Image::named("writing0");
    ps1 = Image::named("writing1");
    ps2 = Image::named("writing2");
    ps3 = Image::named("writing3");
    psline = Image::named("line");
}

// weak_from_this gives an empty pointer until a shared_ptr owns the view, so group cannot be set
// in the constructor.
void QLMMessageView::didCreate() { group = weak_from_this(); }

void QLMMessageView::loadLayout() {
    view = pinnedContentView(*this, {}, {});
    using A = LayoutAttribute;

    arrow = add<platform::ImageView>(view);
    arrow->setImageNamed("messageArrow");
    pin(arrow, A::Left, view, A::Left);
    pin(arrow, A::Bottom, view, A::Bottom, -6);
    size(arrow, A::Height, 12);
    // The arrow is 10 wide at priority 500; arrowConstraint (width 0, priority 1) loses until it
    // is engaged at 888, which folds the arrow away for the typing look.
    size(arrow, A::Width, kArrowWidth, 500);
    arrowConstraint = size(arrow, A::Width, 0, 1);

    bg = add<platform::ImageView>(view);
    bg->setImageNamed("messageBg");
    kit::applySurface(*bg, look::surface::message);

    // The picture frame stays hidden until showImage; it sits 6 in from the arrow and the top, and
    // its right edge is 46 in from the view's right.
    imageGroup = add(view);
    imageGroup->setHidden(true);
    imageGroup->setClipsToBounds(true);
    imageGroup->setCornerRadius(12);
    pin(imageGroup, A::Left, arrow, A::Right, kTextInset / 2);
    pin(imageGroup, A::Top, view, A::Top, kTextInset / 2);
    pin(imageGroup, A::Right, view, A::Right, -kRightMargin - kTextInset / 2);
    size(imageGroup, A::Height, kImageHeight);
    image = add<platform::ImageView>(imageGroup);
    image->setContentMode(platform::ContentMode::ScaleAspectFill);
    pinEdges(image, imageGroup);

    // The body: as wide as the text (or the picture) allows, or collapsed to
    // the typing bubble.
    pin(bg, A::Left, arrow, A::Right);
    pin(bg, A::Top, view, A::Top);
    pin(bg, A::Bottom, view, A::Bottom);
    // The body's width: textBodyWidth_ (priority 500, its constant set by fitText) normally wins
    // over pictureBodyWidth_ (priority 2), and fitBody swaps the two for a picture; bodyConstraint
    // (64 at priority 1) overrides both once engaged at 888, giving the 64-wide typing bubble.
    textBodyWidth_ = size(bg, A::Width, 2 * kTextInset, 500);
    pictureBodyWidth_ = pin(bg, A::Right, imageGroup, A::Right, kTextInset / 2, 2);
    bodyConstraint = size(bg, A::Width, 64, 1);

    // The text shows through the body only: the typing look keeps the
    // label's text but shows none of it (the text area folds with the
    // body), and a reveal uncovers the text as the body grows.
    textArea_ = add(view);
    textArea_->setClipsToBounds(true);
    pin(textArea_, A::Left, bg, A::Left);
    pin(textArea_, A::Top, bg, A::Top);
    pin(textArea_, A::Width, bg, A::Width);
    pin(textArea_, A::Bottom, bg, A::Bottom, 0, 500);
    // The fold (height 0 at 888) beats the bottom pin at 500 whenever it is active;
    // animateConstraints turns it on only while it engages the body.
    textAreaFold_ = platform::LayoutConstraint::fixed(textArea_, A::Height, 0, 888);
    label = add<platform::Label>(textArea_);
    kit::applyRole(*label, look::text::message);
    label->setNumberOfLines(0);
    label->setTextAlignment(platform::TextAlignment::Left);
    label->setHidden(true);
    // Only the left and top are pinned; the label's width comes from the wrapping width that
    // fitText sets.
    pin(label, A::Left, textArea_, A::Left, kTextInset);
    pin(label, A::Top, textArea_, A::Top, kTextInset);

    line = add<platform::ImageView>(view);
    pin(line, A::Left, bg, A::Left, kTextInset);
    size(line, A::Width, 40);
    size(line, A::Height, 4);
    pin(line, A::Bottom, view, A::Bottom, -6, 500);
    // In the full bubble the line sits 6 above the bottom (priority 500); lineConstraint, once
    // engaged, centres it 18 below the top, the middle of the 36-high typing bubble.
    lineConstraint = pin(line, A::CenterY, view, A::Top, kTypingHeight / 2, 1);

    // The laid-out bubble starts in the typing look, with the indicator transparent and its frames
    // already playing.
    fitText();
    line->setAlpha(0);
    setTypingAnimation(true);
    group = weak_from_this();
}

std::vector<std::shared_ptr<platform::LayoutConstraint>> QLMMessageView::collapseConstraints() const {
    std::vector<std::shared_ptr<platform::LayoutConstraint>> all;
    for (const auto& c : {lineConstraint, bodyConstraint, arrowConstraint}) {
        // Null entries, as in a view made without layout, are left out.
        if (c) all.push_back(c);
    }
    return all;
}

platform::Size QLMMessageView::intrinsicContentSize() const {
    // Collapsed means the body constraint is engaged (888); released at 1 it counts as full.
    const bool collapsed = !bodyConstraint || bodyConstraint->priority() > 500;
    if (collapsed || viewState == ViewState::typing) return {platform::kNoIntrinsicMetric, kTypingHeight};
    // A bubble fading out keeps the height of what it still shows.
    const bool picture = viewState == ViewState::image ||
                         (viewState == ViewState::hidden && imageGroup && !imageGroup->isHidden());
    // A picture bubble is 150 + 12 + 14 = 176 high; a text 40 high gives 40 + 24 + 14 = 78.
    if (picture) return {platform::kNoIntrinsicMetric, kImageHeight + kTextInset + kLineArea};
    return {platform::kNoIntrinsicMetric, textHeight() + 2 * kTextInset + kLineArea};
}

double QLMMessageView::textWidth() const {
    // For a 375-wide bubble: 375 - 10 - 24 - 40 = 301; the floor of 1 keeps the width positive in
    // narrow bounds.
    return std::max(1.0, bounds().width() - kArrowWidth - 2 * kTextInset - kRightMargin);
}

double QLMMessageView::textHeight() const { return measuredText().height; }

platform::Size QLMMessageView::measuredText() const {
    if (!label) return {};
    const double width = textWidth();
    const platform::TextStyle& style = label->textStyle();
    auto& m = measuredText_;
    // The cache starts at width -1, which textWidth never returns, so the first call always
    // measures; a change in any of the five inputs measures again.
    if (m.width != width || m.fontSize != style.fontSize || m.bold != style.bold || m.lines != style.numberOfLines ||
        m.text != label->text()) {
        m = {label->text(), width, style.fontSize, style.bold, style.numberOfLines,
             label->sizeThatFits({width, 1e9})};
    }
    return m.size;
}

void QLMMessageView::fitText() {
    if (!label || !view) return;
    // The label wraps within the bubble's room, and the body hugs it.
    label->setPreferredMaxLayoutWidth(textWidth());
    // The body hugs the text plus its insets: a text 100 wide gives 124, and a longer one is
    // capped at textWidth() + 24.
    if (textBodyWidth_) textBodyWidth_->setConstant(std::min(measuredText().width, textWidth()) + 2 * kTextInset);
}

void QLMMessageView::layoutSubviews() {
    // Runs before the base layout so the constraints use the width of the current bounds.
    fitText();
    View::layoutSubviews();
}

void QLMMessageView::setTypingAnimation(bool on) {
    if (!line) return;
    if (on) {
        std::vector<Image> frames;
        // Frames writing1 to writing3, one cycle per second; a frame that failed to load is
        // skipped.
        for (const auto& frame : {ps1, ps2, ps3}) {
            if (frame) frames.push_back(*frame);
        }
        line->setAnimationImages(std::move(frames));
        line->setAnimationRepeatCount(0);
        line->setAnimationDuration(1.0);
        line->startAnimating();
    } else {
        // Stopped, the indicator shows the still "line" image.
        line->stopAnimating();
        line->setImage(psline);
    }
}

void QLMMessageView::setText(const std::optional<std::string>& text) {
    if (!label) return;
    // With no text the label gets labelText again; a given text is stored with a trailing space.
    if (text) labelText = *text + " ";
    label->setText(labelText);
    fitText();
    label->setHidden(false);
    label->setAlpha(0);
    label->setAlpha(1);
}

void QLMMessageView::animateConstraints(const std::vector<std::shared_ptr<platform::LayoutConstraint>>& constraints,
                                        bool released, double duration, std::function<void()> completion) {
    // 888 engages the typing look; 1 lets each rival at 500 win.
    const float priority = released ? 1.0f : 888.0f;
    const std::shared_ptr<View> content = view ? view : shared_from_this();
    const bool movesBody = bodyConstraint && std::find(constraints.begin(), constraints.end(), bodyConstraint) != constraints.end();
    auto apply = [&] {
        for (const auto& c : constraints) {
            if (c) c->setPriority(priority);
        }
        // The fold follows the body only: engaging the body folds the text away, releasing it
        // unfolds the text.
        if (movesBody && textAreaFold_) textAreaFold_->setActive(!released);
    };
    // The bubble's height follows its look: the layout that places it runs too.
    if (auto parent = superview()) parent->setNeedsLayout();
    if (duration > 0) {
        // Pending layout is flushed first so the animation starts from the current frames, not
        // from stale ones.
        content->layoutIfNeeded();
        View::animate(
            duration,
            [&] {
                apply();
                if (auto parent = superview()) parent->setNeedsLayout();
                content->layoutIfNeeded();
            },
            [completion = std::move(completion)](bool finished) {
                // A cut-off animation drops the completion, so chained steps stop there.
                if (finished && completion) completion();
            });
        return;
    }
    apply();
    content->layoutIfNeeded();
    if (completion) completion();
}

bool QLMMessageView::enter(ViewState target, bool animated) {
    // Entering the current state returns false, so the caller runs without animation.
    if (viewState == target) return false;
    viewState = target;
    return animated;
}

void QLMMessageView::fitBody(bool picture) {
    if (!textBodyWidth_ || !pictureBodyWidth_) return;
    // The width at 500 wins over the one at 2: text width for text, the picture frame's edge for a
    // picture.
    textBodyWidth_->setPriority(picture ? 2 : 500);
    pictureBodyWidth_->setPriority(picture ? 500 : 2);
}

void QLMMessageView::engageAll() { animateConstraints(collapseConstraints(), false, 0, nullptr); }

void QLMMessageView::endOfTypingReveal() {
    // A showText or showImage since the typing began has cleared isTyping, so a late end does
    // nothing.
    if (!isTyping) return;
    if (auto b = bubble()) {
        b->setHidden(false);
        b->setAlpha(1);
    }
    setText(std::nullopt);
    isTyping = false;
}

void QLMMessageView::showTyping(bool animated, std::function<void()> completion) {
    // Once text is shown the typing look is never brought back; only the completion runs.
    if (viewState == ViewState::text) {
        if (completion) completion();
        return;
    }
    animated = enter(ViewState::typing, animated);
    isTyping = true;
    setTypingAnimation(true);
    if (line) line->setAlpha(1);
    if (image) image->setImage(std::nullopt);
    if (imageGroup) imageGroup->setHidden(true);
    setText(std::nullopt);
    auto b = bubble();
    if (animated) {
        // Animated: collapse at once, then fade the bubble and the indicator in over 0.2 s and
        // reveal on a finished fade.
        if (line) line->setAlpha(0);
        engageAll();
        if (b) {
            b->setAlpha(0);
            b->setHidden(false);
        }
        auto self = std::static_pointer_cast<QLMMessageView>(shared_from_this());
        View::animate(
            0.2, 0, platform::AnimationCurve::EaseInOut,
            [&] {
                if (b) b->setAlpha(1);
                if (line) line->setAlpha(1);
            },
            [self, completion = std::move(completion)](bool finished) {
                if (finished) self->endOfTypingReveal();
                if (completion) completion();
            });
        return;
    }
    // Without animation the collapse and the reveal happen at once.
    if (b) b->setAlpha(1);
    engageAll();
    endOfTypingReveal();
    if (completion) completion();
}

void QLMMessageView::stagedReveal(bool animated, std::function<void()> completion) {
    auto self = std::static_pointer_cast<QLMMessageView>(shared_from_this());
    if (auto b = bubble()) b->setAlpha(0);
    // The bubble starts from the engaged, collapsed layout.
    engageAll();
    if (auto b = bubble()) b->setAlpha(1);
    // Two stages: the line drops to the bottom over 0.3 s, then body and arrow widen over 0.2 s,
    // and then the sound plays if animated; if either stage is cut off, the later stage and the
    // completion never run.
    animateConstraints({lineConstraint}, true, animated ? 0.3 : 0, [self, animated, completion = std::move(completion)] {
        self->animateConstraints({self->bodyConstraint, self->arrowConstraint}, true, animated ? 0.2 : 0,
                                 [sound = self->sound_, animated, completion] {
                                     if (animated) sound->playEffect(SoundEffect::ChatMessageAppears, true);
                                     if (completion) completion();
                                 });
    });
}

void QLMMessageView::showText(bool animated, const std::optional<std::string>& text, std::function<void()> completion) {
    isHiding = false;
    isTyping = false;
    // isTyping and isHiding are cleared first so a pending typing reveal or hide does not undo
    // this.
    animated = enter(ViewState::text, animated);
    setTypingAnimation(false);
    if (image) image->setImage(std::nullopt);
    if (imageGroup) imageGroup->setHidden(true);
    fitBody(false);
    setText(text);
    if (line) line->setAlpha(1);
    auto b = bubble();
    if (animated) {
        // The staged reveal and a 0.2 s fade run together; the completion belongs to the staged
        // reveal.
        stagedReveal(true, std::move(completion));
        // In parallel: the bubble fades in, then shows the text once more.
        if (b) b->setHidden(false);
        auto self = std::static_pointer_cast<QLMMessageView>(shared_from_this());
        View::animate(
            0.2, 0, platform::AnimationCurve::EaseInOut, [&] {
                if (b) b->setAlpha(1);
            },
            [self, text](bool finished) {
                if (!finished) return;
                if (auto bubble = self->bubble()) {
                    bubble->setHidden(false);
                    bubble->setAlpha(1);
                }
                // After the fade the text is set once more, which makes the label visible again.
                self->setText(text);
            });
        return;
    }
    if (b) b->setAlpha(1);
    if (line) line->setAlpha(1);
    // Without animation all three constraints are released at once.
    animateConstraints(collapseConstraints(), true, 0, nullptr);
    if (b) {
        b->setHidden(false);
        b->setAlpha(1);
    }
    setText(text);
    if (completion) completion();
}

void QLMMessageView::showImage(bool animated, const std::string& name, std::function<void()> completion) {
    isHiding = false;
    isTyping = false;
    animated = enter(ViewState::image, animated);
    if (line) line->setAlpha(1);
    setTypingAnimation(false);
    // Without the picture views only the collapse is released.
    if (!imageGroup || !image) {
        animateConstraints(collapseConstraints(), true, 0, nullptr);
        if (completion) completion();
        return;
    }
    if (auto b = bubble()) b->setHidden(false);
    imageName = name;
    imageGroup->setHidden(false);
    fitBody(true);
    image->setImage(Image::named(name));
    image->setBackgroundColor(look::pictureBackdrop);
    image->setHidden(false);
    image->setAlpha(1);
    if (label) label->setHidden(true);
    // The same staged reveal as text, with the body fitted to the picture frame.
    stagedReveal(animated, std::move(completion));
}

void QLMMessageView::hide(bool animated, std::function<void()> completion) {
    animated = enter(ViewState::hidden, animated);
    isHiding = true;
    setTypingAnimation(false);
    auto self = std::static_pointer_cast<QLMMessageView>(shared_from_this());
    // Leaves the label unhidden but transparent, so the next setText fades it from 0.
    auto finishHide = [self] {
        if (auto b = self->bubble()) b->setHidden(true);
        if (self->image) self->image->setHidden(true);
        if (self->imageGroup) self->imageGroup->setHidden(true);
        if (self->label) {
            self->label->setAlpha(0);
            self->label->setHidden(false);
        }
    };
    if (animated) {
        auto b = bubble();
        View::animate(
            0.2, 0, platform::AnimationCurve::EaseInOut,
            [&] {
                if (b) b->setAlpha(0);
                if (line) line->setAlpha(0);
            },
            [self, finishHide, completion = std::move(completion)](bool finished) {
                // A show since the hide began has cleared isHiding, so the late fade does not hide
                // the new content; the completion still runs.
                if (finished && self->isHiding) finishHide();
                self->isHiding = false;
                if (completion) completion();
            });
        return;
    }
    // Without animation the bubble is hidden at once and isHiding is cleared before the
    // completion.
    if (auto b = bubble()) b->setAlpha(0);
    finishHide();
    if (line) line->setAlpha(0);
    isHiding = false;
    if (completion) completion();
}
