#pragma once
// The chat's scrolling column: it lays its rows out at its own width, makes
// the content as tall as they need, and, once scrolled to the end, stays at
// the end when rows grow.
//
// A bubble in the middle of a reveal animates the frames inside it; the
// column waits until those animations are over before it resizes the rows
// (a plain frame change would cut the reveal short, and with it the sound
// and the reading aloud that follow it).

#include <memory>

#include "platform/ui/ScrollView.hpp"
#include "platform/ui/StackView.hpp"

class QLMChatScrollView : public platform::ScrollView {
public:
    using ScrollView::ScrollView;

    static constexpr double sideMargin = 16;
    static constexpr double topMargin = 56;
    static constexpr double bottomMargin = 34;
    /// How often a waiting layout looks again.
    static constexpr double layoutRetryInterval = 0.05;

    std::shared_ptr<platform::StackView> column;

    /// Scrolls to the end and keeps the end in view as rows grow.
    void scrollToEnd(bool animated);
    void layoutSubviews() override;

private:
    bool rowsAnimating() const;
    bool pinnedToEnd_ = false;
    bool retryPending_ = false;
};
