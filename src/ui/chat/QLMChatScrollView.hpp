#pragma once
// The chat's scrolling column: it lays its rows out at its own width and
// makes the content as tall as they need. Once the chat scrolled to its
// end, the end stays in view while rows grow, until the player scrolls
// (finger, wheel or keys): from then on the content stays where the player
// put it until the chat scrolls to its end again.
//
// A bubble in the middle of a reveal animates the frames inside it; the
// column waits until those animations are over before it resizes the rows
// (a plain frame change would cut the reveal short, and with it the sound
// and the reading aloud that follow it).

#include <memory>

#include "platform/ui/ScrollView.hpp"
#include "platform/ui/StackView.hpp"

/// The rows of the chat, one under the other, each as tall as its content.
/// When the rows change their height, the scroll view around is told to
/// fit its content again.
class QLMChatColumn : public platform::StackView {
public:
    QLMChatColumn();
    void layoutSubviews() override;
};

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
    /// The end stays in view as rows grow.
    bool followsEnd() const { return followsEnd_; }
    void layoutSubviews() override;

protected:
    void playerWillScroll() override { followsEnd_ = false; }

private:
    bool rowsAnimating() const;
    double endOffset() const;
    // A new chat opens at its end: a rebuild shows its rows without a step's
    // scroll, and the newest message and the answers must be in view.
    bool followsEnd_ = true;
    bool retryPending_ = false;
};
