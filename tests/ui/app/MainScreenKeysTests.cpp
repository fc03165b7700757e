// The game by keyboard alone, on the main screen with the program's sheets:
// the start button, the first popup, answering with 1 to 3, Escape and the
// code wheels' arrows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ui/app/MainScreenTestSupport.hpp"
#include "ui/app/AppDelegate.hpp"
#include "ui/app/QLMApplication.hpp"
#include "ui/app/QLMProgramSheets.hpp"
#include "utilities/BKFRawEnum.hpp"
#include "utilities/BKFString.hpp"
#include "ui/chat/QLMChatSheetController.hpp"
#include "ui/sheets/QLMCancelTripSheetController.hpp"

namespace {

using platform::Key;
using platform::KeyPress;

// Unlike the plain `launch()`, this fixture builds the screen through the delegate and the
// application, with the program's own sheets, so key handling runs through the same paths as in
// the program.
class MainScreenKeysTest : public MainScreenTest {
protected:
    /// A launch as the program makes it: the main screen with every sheet.
    void launchWithProgramSheets() {
        delegate = AppDelegate::create(*programServices);
        application = std::make_unique<QLMApplication>(delegate, programServices->sound);
        application->launch();
        controller = QLMGameFlowController::create(programServices->game());
        controller->remotePlayer->setWatchDelegate({});
        // The stored story is resumed first, and a new one is started only if nothing was resumed.
        // The screen is then created and placed in a phone-sized window before the application
        // gets focus.
        controller->resumeStory([] {});
        settle();
        if (!controller->story()) controller->setStory(TWNPrebuiltStory::story().start());
        screen = QLMMainViewController::create(controller, programServices->mainScreen(), programSheets(*programServices), services);
        window = std::make_shared<platform::Window>(platform::Window::kPhoneSize);
        window->setRootViewController(screen);
        window->layoutIfNeeded();
        application->handle(QLMApplication::Event::focusGained);
        settle();
    }
    // Only a test that launched the application sends it the closing event, so a test that never
    // calls `launchWithProgramSheets` skips it.
    ~MainScreenKeysTest() override {
        if (application) application->handle(QLMApplication::Event::closing);
        settle();
    }
    std::shared_ptr<AppDelegate> delegate;
    std::unique_ptr<QLMApplication> application;
    // One press and release with no repeat flag. The third field is true only for the repeated
    // presses in the held-key tests. Returns whether the window took the key-down.
    bool key(Key key, bool shift = false) {
        const bool taken = window->keyDown({key, shift, false});
        window->keyUp({key, shift, false});
        window->layoutIfNeeded();
        settle();
        return taken;
    }
    /// Tabs until a control with that accessibility label has the focus.
    bool focusLabelled(const std::string& label) {
        // At most one tab per focusable view plus one more, so every control is visited once, and
        // a missing label ends in false instead of an endless loop.
        for (std::size_t i = 0; i <= window->keyboardFocus().focusableViews().size(); ++i) {
            const auto focused = window->keyboardFocus().focused();
            if (focused && focused->accessibilityLabel() == label) return true;
            key(Key::Tab);
        }
        return false;
    }
    std::shared_ptr<QLMChatSheetController> chat() const {
        return std::dynamic_pointer_cast<QLMChatSheetController>(screen->sheetController(Identifier::Chat));
    }
    /// Plays the start by keyboard: the big red button, the upload and the
    /// first popup, until the chat offers its first answers.
    void startByKeyboard() {
        // Tab focuses the start button and Enter presses it. The popup is waited for one second at
        // a time, up to 120 s, before its button is focused and pressed with Space.
        ASSERT_EQ(screen->uiState(), QLMUIState::button);
        key(Key::Tab);
        ASSERT_TRUE(window->keyboardFocus().focused());
        key(Key::Enter);
        for (int i = 0; i < 120 && popupKey().empty(); ++i) wait(1);
        ASSERT_EQ(popupKey(), "PopupFirstMessageArrived");
        wait(1);
        key(Key::Tab);
        ASSERT_TRUE(window->keyboardFocus().focused()) << "the popup's button takes the focus";
        key(Key::Space);
        // `chat()` is checked before `buttons[0]` because it returns null while the chat sheet is
        // not there yet. The loop gives up after 60 one-second waits.
        for (int i = 0; i < 60 && (screen->uiState() != QLMUIState::chat || !chat() || chat()->controls().buttons[0]->isHidden()); ++i)
            wait(1);
        ASSERT_EQ(screen->uiState(), QLMUIState::chat) << rawString(screen->uiState()) << " popup " << popupKey();
        ASSERT_GT(screen->numberOfAnswers(), 0);
    }
};

TEST_F(MainScreenKeysTest, TheStartAndTheFirstAnswerByKeyboardAlone) {
    launchWithProgramSheets();
    ASSERT_NO_FATAL_FAILURE(startByKeyboard());
    const auto before = controller->linksFollowedCount();
    // A held 1 answers once.
    window->keyDown({Key::Digit1, false, false});
    window->keyDown({Key::Digit1, false, true});
    window->keyDown({Key::Digit1, false, true});
    window->keyUp({Key::Digit1, false, false});
    wait(1);
    EXPECT_EQ(controller->linksFollowedCount(), before + 1);
}

TEST_F(MainScreenKeysTest, EscapeClosesTheMenuAndLeadsBackButOpensNothing) {
    launchWithProgramSheets();
    ASSERT_NO_FATAL_FAILURE(startByKeyboard());
    // Escape returns false in the chat because nothing takes it, and the menu stays closed.
    EXPECT_FALSE(key(Key::Escape)) << "in the chat Escape opens no menu";
    EXPECT_FALSE(persistence().menuActive());

    ASSERT_TRUE(focusLabelled(localized("Menu")));
    key(Key::Enter);
    wait(1);
    ASSERT_TRUE(persistence().menuActive());
    EXPECT_TRUE(key(Key::Escape));
    wait(1);
    EXPECT_FALSE(persistence().menuActive());
    EXPECT_EQ(screen->uiState(), QLMUIState::chat);

    // From the archive, the credits and the cancel-trip screen, Escape is taken and leads back to
    // the chat.
    for (const auto state : {QLMUIState::archive, QLMUIState::credits, QLMUIState::cancelTrip}) {
        screen->switchToUIState(state, false, false);
        wait(1);
        ASSERT_EQ(screen->uiState(), state);
        EXPECT_TRUE(key(Key::Escape)) << rawString(state);
        wait(1);
        EXPECT_EQ(screen->uiState(), QLMUIState::chat) << rawString(state);
    }
}

TEST_F(MainScreenKeysTest, DigitsAnswerOnlyInTheChatAndOnlyWhatIsShown) {
    launchWithProgramSheets();
    ASSERT_NO_FATAL_FAILURE(startByKeyboard());
    const auto before = controller->linksFollowedCount();
    const int shown = screen->numberOfAnswers();
    // Digit 3 is tried only when fewer than three answers are shown, since otherwise it would
    // answer. Digit 4 is always outside the range 1 to 3.
    if (shown < 3) {
        EXPECT_FALSE(key(Key::Digit3)) << "no third answer";
    }
    EXPECT_FALSE(key(Key::Digit4));
    screen->switchToUIState(QLMUIState::archive, false, false);
    wait(1);
    // In the archive, digit 1 is refused, and the unchanged count shows that no digit in this test
    // answered.
    EXPECT_FALSE(key(Key::Digit1));
    EXPECT_EQ(controller->linksFollowedCount(), before);
}

TEST_F(MainScreenKeysTest, ArrowsTurnTheCodeWheelsOnlyOnTheirScreen) {
    launchWithProgramSheets();
    ASSERT_NO_FATAL_FAILURE(startByKeyboard());
    EXPECT_FALSE(key(Key::Right)) << "no wheel in the chat";
    screen->switchToUIState(QLMUIState::cancelTrip, false, false);
    wait(1);
    const auto wheels = std::dynamic_pointer_cast<QLMCancelTripSheetController>(screen->sheetController(Identifier::CancelTrip));
    ASSERT_TRUE(wheels);
    const auto letters = wheels->enteredCode().letters();
    const auto& pool = wheels->enteredCode().letterPool;
    // Gives the letter's position in the pool, or the pool's size if the letter is not there.
    auto poolIndex = [&](const std::string& letter) {
        return static_cast<int>(std::find(pool.begin(), pool.end(), letter) - pool.begin());
    };
    EXPECT_TRUE(key(Key::Right));
    wait(1);
    // Right turns the current wheel, wheel 0, one letter forward in a pool of eight. A letter at
    // pool index 7 turns to index 0.
    EXPECT_EQ(poolIndex(wheels->enteredCode().letters()[0]), (poolIndex(letters[0]) + 1) % 8);
    EXPECT_TRUE(key(Key::Down));
    EXPECT_EQ(wheels->currentLetterIndex(), 1);
    EXPECT_TRUE(key(Key::Up));
    EXPECT_TRUE(key(Key::Up));
    // Down moves from wheel 0 to wheel 1. Two Ups go from 1 to 0 and then wrap to 4, so the last
    // wheel is index 4.
    EXPECT_EQ(wheels->currentLetterIndex(), 4);
    EXPECT_TRUE(key(Key::Left));
    wait(1);
    // Left turns wheel 4 one letter back. Adding 7 modulo 8 is one step back: from index 0 it
    // gives 7.
    EXPECT_EQ(poolIndex(wheels->enteredCode().letters()[4]), (poolIndex(letters[4]) + 7) % 8);
}

TEST_F(MainScreenKeysTest, InSwipeModeTheArrowsAreTheSwipes) {
    launchWithProgramSheets();
    ASSERT_NO_FATAL_FAILURE(startByKeyboard());
    ASSERT_GE(screen->numberOfAnswers(), 2);
    persistence().setSwipeMode(true);
    screen->switchToUIState(QLMUIState::chat, false, false);
    wait(1);
    // Up opens the menu and closes it again, as the finger's swipe does.
    EXPECT_TRUE(key(Key::Up));
    wait(1);
    EXPECT_TRUE(persistence().menuActive());
    EXPECT_TRUE(key(Key::Up));
    wait(1);
    EXPECT_FALSE(persistence().menuActive());
    // Right is the second answer; a held key swipes once.
    const auto before = controller->linksFollowedCount();
    window->keyDown({Key::Right, false, false});
    // The repeated key-down is not taken, so the held Right follows only one answer.
    EXPECT_FALSE(window->keyDown({Key::Right, false, true}));
    window->keyUp({Key::Right, false, false});
    wait(1);
    EXPECT_EQ(controller->linksFollowedCount(), before + 1);
    persistence().setSwipeMode(false);
}

}  // namespace
