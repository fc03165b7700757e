// The whole program as its main composes it (the real main screen with all
// its sheets), in the view window on the virtual clock: an answer tapped in
// the window, the next passage's bubbles frame by frame, and the last row
// fully in view at a wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ComposedProgram.hpp"
#include "ui/ChatFrameChecks.hpp"
#include "ui/ChatTexts.hpp"
#include "ui/app/AppShellTestSupport.hpp"
#include "ui/app/MainScreenTestSupport.hpp"
#include "ui/chat/QLMChatSheetController.hpp"

namespace {

class ProgramChatTest : public AppShellTest {
protected:
    ProgramChatTest() {
        persistence().setCurrentLocaleIdentifier(LocaleIdentifier::EnUS);
        run = std::make_unique<ComposedProgram>(time, std::move(programServices), services);
    }
    ~ProgramChatTest() override { run.reset(); }
    void frame() { run->frame(); }
    QLMGameFlowController* controller() const { return &run->controller(); }
    std::shared_ptr<QLMChatSheetController> chat() const { return run->chat(); }
    void startTheChat() { run->startTheChat(); }
    bool buttonShown(int slot) const {
        const auto button = chat()->controls().buttons.at(slot);
        return chat_frames::isShown(*button) && button->alpha() == 1 && button->animations().empty();
    }
    /// Frames, each checked, until the passage shows all its messages and
    /// its first button and the chat holds still; false when that does not
    /// come within the time.
    bool framesUntilAnswers(double seconds, std::vector<std::string>& faults) {
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            frame();
            for (const auto& fault : chat_frames::chatFaults(*chat()))
                if (faults.size() < 5) faults.push_back(std::to_string(t) + " s: " + fault);
            const auto& scroll = *chat()->controls().scrollView;
            if (chat_frames::isShown(scroll) && scroll.presentation().boundsOrigin.y > scroll.maximumOffset().y + 1 &&
                faults.size() < 5)
                faults.push_back(std::to_string(t) + " s: the chat shows " +
                                 std::to_string(scroll.presentation().boundsOrigin.y) + " points down, its end is at " +
                                 std::to_string(scroll.maximumOffset().y));
            if (t > 0.5 && buttonShown(0) && bubbleTexts() == passageTexts() && !chat()->controls().scrollView->hasAnimations())
                return true;
        }
        return false;
    }
    std::string situation() const {
        std::string s = "passage " + controller()->currentPassageKey() + ", ui state " +
                        std::to_string(static_cast<int>(run->program.screen->uiState())) + ", popup " +
                        (run->program.screen->displayedPopup() ? run->program.screen->displayedPopup()->key : "none") +
                        ", chat shown " + std::to_string(chat_frames::isShown(*chat()->view())) + ", bubbles";
        for (const auto& text : bubbleTexts()) s += " [" + text + "]";
        s += ", expected";
        for (const auto& text : passageTexts()) s += " [" + text + "]";
        s += ", button 0 shown " + std::to_string(buttonShown(0));
        return s;
    }
    /// The texts of the passage's text messages, as the bubbles show them.
    std::vector<std::string> passageTexts() const { return chat_texts::passageTexts(controller()->messages()); }
    std::vector<std::string> bubbleTexts() const { return chat_texts::bubbleTexts(*chat()); }
    /// A moment later the chat holds still within its content, its end in view.
    void expectSettledAtTheEnd() {
        for (int i = 0; i < 60; ++i) frame();
        const auto& scroll = *chat()->controls().scrollView;
        const double content = QLMChatScrollView::topMargin + scroll.column->intrinsicContentSize().height +
                               QLMChatScrollView::bottomMargin;
        EXPECT_NEAR(scroll.contentSize().height, content, chat_frames::kTolerance);
        EXPECT_NEAR(scroll.contentOffset().y, scroll.maximumOffset().y, chat_frames::kTolerance);
    }
    void tapInWindow(const std::shared_ptr<platform::View>& view) { run->tap(view); }

    std::shared_ptr<RecordingServices> services = std::make_shared<RecordingServices>();
    std::unique_ptr<ComposedProgram> run;
};

TEST_F(ProgramChatTest, AnAnswerTappedInTheWindowBringsTheNextPassageCleanlyFrameByFrame) {
    ASSERT_EQ(run->program.window->rootViewController(), run->program.screen);
    startTheChat();
    ASSERT_TRUE(chat());
    std::vector<std::string> faults;
    ASSERT_TRUE(framesUntilAnswers(120, faults)) << situation();
    EXPECT_EQ(faults, std::vector<std::string>{});
    EXPECT_EQ(bubbleTexts(), passageTexts());
    expectSettledAtTheEnd();

    // Two answers tapped in the window, each with every frame of the change checked.
    for (int answer = 0; answer < 2; ++answer) {
        SCOPED_TRACE("answer " + std::to_string(answer + 1));
        const std::string before = controller()->currentPassageKey();
        const std::string chosen = chat()->controls().buttons[0]->text();
        ASSERT_GT(controller()->links().size(), 0u) << before;
        tapInWindow(chat()->controls().buttons[0]->button);
        EXPECT_NE(controller()->currentPassageKey(), before);
        faults.clear();
        ASSERT_TRUE(framesUntilAnswers(120, faults)) << situation();
        EXPECT_EQ(faults, std::vector<std::string>{});
        EXPECT_EQ(bubbleTexts(), passageTexts());
        EXPECT_EQ(chat()->controls().answer->text(), chosen);
        EXPECT_TRUE(chat_frames::isShown(*chat()->controls().answer));
        expectSettledAtTheEnd();
    }
}

TEST_F(ProgramChatTest, AtAWaitTheLastRowIsFullyInViewAtTheEnd) {
    startTheChat();
    std::vector<std::string> faults;
    // Answers until the story makes us wait.
    for (int answers = 0; answers < 60; ++answers) {
        ASSERT_TRUE(framesUntilAnswers(120, faults)) << situation();
        const auto links = controller()->links();
        if (links.size() == 1 && links[0].content.waitMinutesValue()) break;
        expectSettledAtTheEnd();
        tapInWindow(chat()->controls().buttons[0]->button);
    }
    ASSERT_TRUE(controller()->links()[0].content.waitMinutesValue()) << "no wait reached";
    EXPECT_EQ(faults, std::vector<std::string>{});
    for (int i = 0; i < 60; ++i) frame();
    // The player scrolls up, and the end key brings the last row back.
    const auto scroll = chat()->controls().scrollView;
    if (scroll->maximumOffset().y > 0) {
        run->program.window->scrollWheel({180, 400}, 0, 3);
        for (int i = 0; i < 30; ++i) frame();
        EXPECT_LT(scroll->contentOffset().y, scroll->maximumOffset().y) << "stays where the player put it";
    }
    run->program.window->scrollKey(platform::Window::ScrollKey::End, platform::Point{180, 400});
    for (int i = 0; i < 30; ++i) frame();
    // The conversation's area lies within the window, so its end can show.
    EXPECT_NEAR(chat_frames::visibleRect(*scroll).height(), chat_frames::shownRect(*scroll).height(),
                chat_frames::kTolerance);
    const platform::Rect last = chat_frames::visibleRect(*chat()->controls().buttons[0]);
    const platform::Rect full = chat_frames::shownRect(*chat()->controls().buttons[0]);
    EXPECT_NEAR(last.height(), full.height(), chat_frames::kTolerance)
        << "the status button is cut to " << chat_frames::describe(last);
    EXPECT_LE(full.maxY(), run->program.window->size().height);
}

// The main screen answers a tapped answer by hiding the chat and showing
// it again on the next passage (the chat sheet's own tests stand in for the
// main screen and keep the chat up).
TEST_F(ProgramChatTest, AnAnswerHidesTheChatAndShowsItAgainOnTheNextPassage) {
    startTheChat();
    ASSERT_TRUE(chat());
    std::vector<std::string> faults;
    ASSERT_TRUE(framesUntilAnswers(120, faults)) << situation();
    ASSERT_TRUE(chat()->isShowing());

    const std::string before = controller()->currentPassageKey();
    tapInWindow(chat()->controls().buttons[0]->button);
    bool hidden = false;
    ASSERT_TRUE(run->framesUntil(2, [&] {
        hidden = hidden || !chat()->isShowing();
        return hidden && chat()->isShowing();
    })) << "hidden " << hidden << "; " << situation();
    EXPECT_NE(controller()->currentPassageKey(), before);
    ASSERT_TRUE(framesUntilAnswers(120, faults)) << situation();
    EXPECT_EQ(bubbleTexts(), passageTexts());
}

}  // namespace
