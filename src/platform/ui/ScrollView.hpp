#pragma once
// A scroll view: its bounds origin is the content offset; content size and
// insets bound the offset. A finger that moves more than 10 points along a
// scrollable axis takes the touch from the view under it (a button gets
// TouchCancel) and drags the content.

#include <functional>

#include "platform/ui/View.hpp"

namespace platform {

class ScrollView : public View {
public:
    ScrollView() = default;
    explicit ScrollView(Rect frame) : View(frame) {}

    Point contentOffset() const { return bounds().origin; }
    /// Moves the content; animated over 0.3 s when asked. The offset is
    /// taken as given (the finger's drags are bounded, see maximumOffset).
    void setContentOffset(Point offset, bool animated = false);
    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size);
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(EdgeInsets insets);
    /// Where the scroll indicators keep off the edges.
    EdgeInsets scrollIndicatorInsets() const { return indicatorInsets_; }
    void setScrollIndicatorInsets(EdgeInsets insets) { indicatorInsets_ = insets; setNeedsDisplay(); }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    /// The smallest and largest offsets a drag reaches.
    Point minimumOffset() const;
    Point maximumOffset() const;
    /// Called after every change of the offset.
    std::function<void(ScrollView&)> onScroll;

    // --- The player's scrolling besides the finger ------------------------------
    /// How far one step of a mouse wheel moves the content, in points.
    static constexpr double kWheelStep = 40;
    /// What a page step keeps of the previous page in view, in points.
    static constexpr double kPageOverlap = 40;
    /// True when the content is larger than the view along that axis.
    bool canScrollVertically() const { return maximumOffset().y > minimumOffset().y; }
    bool canScrollHorizontally() const { return maximumOffset().x > minimumOffset().x; }
    /// A wheel or touchpad turn of `steps` (SDL's precise values: up and
    /// left positive, fractions from touchpads). Whole steps glide over a
    /// moment, fractions follow the fingers at once. The offset stays
    /// within its bounds; returns whether it moved.
    bool scrollByWheel(double stepsX, double stepsY);
    /// One page down (positive) or up (negative), animated.
    bool scrollByPage(int pages);
    bool scrollToTop(bool animated = true);
    bool scrollToBottom(bool animated = true);

protected:
    void didCreate() override;
    /// The player moves the content (finger, wheel or keys); the chat uses
    /// it to stop following its end.
    virtual void playerWillScroll() {}

private:
    friend class PlayerScroll;
    /// Moves to `target` (bounded) for the player; returns whether it moved.
    bool scrollForPlayer(Point target, bool animated);
    Size contentSize_;
    EdgeInsets contentInset_;
    EdgeInsets indicatorInsets_;
    bool scrollEnabled_ = true;
};

}  // namespace platform
