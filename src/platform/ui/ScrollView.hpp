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

protected:
    void didCreate() override;

private:
    Size contentSize_;
    EdgeInsets contentInset_;
    EdgeInsets indicatorInsets_;
    bool scrollEnabled_ = true;
};

}  // namespace platform
