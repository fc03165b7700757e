// The chat's bubbles through their transitions, frame by frame: in every
// order of hide, typing, text and picture, animated or not, no frame shows
// a label outside its bubble, the typing look never shows its label, and no
// row is taller than what it shows. Each frame runs a layout pass, as the
// window does before it draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/ChatFrameChecks.hpp"
#include "ui/ChatSheetTestSupport.hpp"

namespace {

using State = QLMMessageView::ViewState;

const std::string kOldText =
    "The message that was in this slot on the passage before: long enough to wrap over several lines of the "
    "bubble and to stick out of a small one.";

enum class Op { hide, typing, text, picture };

struct Step {
    double at;  // seconds after the start
    int slot;
    Op op;
    bool animated;
};

struct Transition {
    const char* name;
    std::vector<Step> steps;
    std::vector<State> endStates;  // of slots 0 and 1
};

class ChatTransitionTest : public ChatSheetTest {
protected:
    /// Slots 0 and 1 show long texts, as a passage leaves them.
    void fillSlots() {
        for (int slot : {0, 1}) message(slot)->showText(false, kOldText, {});
        sheet->scrollChatToBottom(false);
        window->layoutIfNeeded();
    }
    void run(const Step& step) {
        const auto bubble = message(step.slot);
        switch (step.op) {
            case Op::hide: bubble->hide(step.animated, {}); break;
            case Op::typing: bubble->showTyping(step.animated, {}); break;
            case Op::text: bubble->showText(step.animated, std::string("Short."), {}); break;
            case Op::picture: bubble->showImage(step.animated, "somePicture", {}); break;
        }
    }
    /// Every fault of the frame, including a typing bubble whose label shows.
    std::vector<std::string> frameFaults() const {
        auto faults = chat_frames::chatFaults(*sheet);
        const auto bubbles = sheet->controls().messages;
        for (std::size_t i = 0; i < bubbles.size(); ++i) {
            const auto& bubble = *bubbles[i];
            if (bubble.viewState != State::typing || !chat_frames::isShown(bubble)) continue;
            if (chat_frames::isShown(*bubble.label) && !chat_frames::isEmpty(chat_frames::visibleRect(*bubble.label)))
                faults.push_back("ml" + std::to_string(i) + ": the typing look shows its label");
        }
        return faults;
    }
};

TEST_F(ChatTransitionTest, EveryFrameOfEveryTransitionShowsOnlyWhatTheStateShows) {
    const std::vector<Transition> table{
        {"the next passage types where old texts were",
         {{0, 0, Op::hide, true}, {0, 1, Op::hide, true}, {0.25, 0, Op::typing, true}, {1.0, 0, Op::text, true}},
         {State::text, State::hidden}},
        {"typing right after an answer, while the old rows still fade",
         {{0, 0, Op::hide, true}, {0, 1, Op::hide, true}, {0.1, 0, Op::typing, true}, {0.15, 1, Op::typing, true}},
         {State::typing, State::typing}},
        {"hidden at once, then typing at once",
         {{0, 0, Op::hide, false}, {0, 1, Op::hide, false}, {0, 0, Op::typing, false}},
         {State::typing, State::hidden}},
        {"a text overtakes the typing fade",
         {{0, 0, Op::hide, false}, {0.05, 0, Op::typing, true}, {0.1, 0, Op::text, true}},
         {State::text, State::text}},
        {"typing during the hide's fade",
         {{0, 0, Op::hide, true}, {0.1, 0, Op::typing, true}},
         {State::typing, State::text}},
        {"a picture during the hide's fade, then hidden again",
         {{0, 1, Op::hide, true}, {0.1, 1, Op::picture, true}, {0.9, 1, Op::hide, true}},
         {State::text, State::hidden}},
        {"typing, hidden, typing and the text",
         {{0, 0, Op::hide, false}, {0, 0, Op::typing, true}, {0.3, 0, Op::hide, true}, {0.6, 0, Op::typing, true},
          {1.2, 0, Op::text, false}},
         {State::text, State::text}},
    };
    constexpr double frame = 1.0 / 60;
    for (const auto& transition : table) {
        SCOPED_TRACE(transition.name);
        makeSheet();
        fillSlots();
        ASSERT_TRUE(frameFaults().empty());
        double now = 0;
        std::size_t next = 0;
        int faultyFrames = 0;
        std::string firstFault;
        while (now < 2.0) {
            for (; next < transition.steps.size() && transition.steps[next].at <= now + 1e-9; ++next)
                run(transition.steps[next]);
            window->layoutIfNeeded();
            const auto faults = frameFaults();
            if (!faults.empty() && faultyFrames++ == 0) firstFault = "at " + std::to_string(now) + " s: " + faults[0];
            time.loop().advance(frame);
            now += frame;
        }
        EXPECT_EQ(faultyFrames, 0) << firstFault;
        EXPECT_EQ(message(0)->viewState, transition.endStates[0]);
        EXPECT_EQ(message(1)->viewState, transition.endStates[1]);
        // The typing look keeps the stored text for the text that follows.
        if (message(0)->viewState == State::typing) {
            EXPECT_EQ(message(0)->labelText, kOldText + " ");
        }
    }
}

}  // namespace
