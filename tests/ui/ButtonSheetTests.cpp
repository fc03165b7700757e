// The start sheet: the whole start sequence from the first push to the chat
// on the virtual clock, and the sheet's answers to single actions.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/Window.hpp"
#include "ui/sheets/QLMButtonSheetController.hpp"
#include "ui/sheets/QLMPopupSheetController.hpp"
#include "ui/sheets/QLMSheetTexts.hpp"
#include "ui/SheetTestSupport.hpp"

namespace {

using Screen = QLMButtonSheetScreen;
using Action = QLMRemoteAction;

// Fixture with the button sheet as the window's root. The stored UI state is set to the button and
// the stored screen step to 0 before the sheet is built, so it opens on the button screen. The
// clock, persistence, and the recorded sounds, speech and actions used below are not declared here
// and come through SheetTest.
class ButtonSheetTest : public SheetTest {
protected:
    ButtonSheetTest() {
        persistence().setUiState(QLMUIState::button);
        persistence().setBigRedButtonScreenState(0);
        sheet = std::make_shared<QLMButtonSheetController>(programServices->buttonSheet());
        sheet->setDataSource(controller);
        window.setRootViewController(sheet);
        screens->sheets.push_back(sheet);
    }
    // Cancelling the upload here stops its repeating timer before the fixture goes away.
    ~ButtonSheetTest() override { sheet->uploadProgress().cancelProgress(); }

    // The tap goes through the window at the button's centre, converted to root coordinates, so it
    // reaches the button as a touch would. The loop then runs until idle so the push's deferred
    // work lands.
    void pushTheButton() {
        const auto centre = sheet->controls().bigRedButton->convertToRoot(sheet->controls().bigRedButton->bounds().center());
        window.tap(centre);
        time.loop().runUntilIdle();
    }
    // A hexagon counts as lit above half alpha, so a hexagon partway through a fade is judged by
    // which side of 0.5 it is on.
    int litHexagons() const {
        int lit = 0;
        for (const auto& hexagon : sheet->controls().hexagons) lit += hexagon->alpha() > 0.5 ? 1 : 0;
        return lit;
    }

    platform::Window window;
    std::shared_ptr<QLMButtonSheetController> sheet;
};

std::string soundName(SoundEffect effect) { return std::string(soundEffectFileName(effect)); }

// Plays the whole sequence on the virtual clock in 0.05 s steps, checking screen, fill and lit
// hexagons at set times. It then compares the recorded actions, the first appearances of screens
// and sounds, and the spoken lines with expected timelines.
TEST_F(ButtonSheetTest, TheStartSequenceRunsFromThePushToTheChat) {
    // The main screen's popup: shown for every popup the game flow sends.
    auto popup = std::make_shared<QLMPopupSheetController>(programServices->popup());
    popup->setDataSource(controller);
    popup->loadViewIfNeeded();
    // Only PopupShow is acted on; it loads that action's popup data into the popup and shows it.
    screens->onAction = [&](const QLMRemoteAction& action) {
        if (const auto* show = action.as<Action::PopupShow>()) {
            popup->setPopupData(show->popup);
            popup->show(true);
        }
    };
    sheet->showDeferred(false);
    time.loop().runUntilIdle();
    EXPECT_EQ(sheet->screen(), Screen::buttonScreen);
    EXPECT_EQ(moodPlaying(), "MoodStart");
    // Kept so that the test can later check the button caption was spoken.
    const std::string caption = sheet->controls().buttonLabel->text();
    EXPECT_FALSE(caption.empty());
    pushTheButton();

    // Step through the sequence, noting when each screen, sound and phase
    // first shows up.
    struct Step {
        double at;
        std::string what;
    };
    std::vector<Step> events;
    Screen screen = Screen::buttonScreen;
    std::size_t soundsSeen = 0;
    // Called after each step. It logs the screen when it differs from the last one logged, plus
    // every sound played since the last call, all stamped with the step's time, so the times have
    // 0.05 s resolution.
    const auto note = [&](double at) {
        if (sheet->screen() != screen) {
            screen = sheet->screen();
            events.push_back({at, "screen " + std::to_string(static_cast<int>(screen))});
        }
        const auto sounds = played();
        for (; soundsSeen < sounds.size(); ++soundsSeen) events.push_back({at, sounds[soundsSeen]});
    };
    note(0);
    struct Check {
        double at;
        Screen screen;
        float minProgress, maxProgress;
        int lit;
    };
    // The bounds on fill and lit count follow the five hexagons, each phase adding a quarter of
    // the fill. At 8.0 s, phases 0 and 1 have come, so two are lit and the fill is in its second
    // quarter.
    const std::vector<Check> checks{
        {1.0, Screen::uploadScreen, 0.0f, 0.0f, 0},   // waiting for the first phase
        {4.3, Screen::uploadScreen, 0.0f, 0.01f, 1},  // phase 0: the fill starts
        {8.0, Screen::uploadScreen, 0.25f, 0.5f, 2},        {13.5, Screen::uploadScreen, 0.75f, 1.0f, 4},
        {16.5, Screen::uploadScreenDone, 1.0f, 1.0f, 5},  // full bar, every hexagon lit
        {18.0, Screen::uploadScreenWelcome, 1.0f, 1.0f, 5}, {20.0, Screen::uploadScreenPopup, 1.0f, 1.0f, 5},
    };
    double now = 0;
    for (const auto& check : checks) {
        // The 1e-9 margin keeps summed 0.05 steps, which are not exact in binary, from taking one
        // step past a check time they have already reached.
        while (now < check.at - 1e-9) {
            time.loop().advance(0.05);
            now += 0.05;
            note(now);
        }
        EXPECT_EQ(sheet->screen(), check.screen) << "at " << check.at;
        EXPECT_GE(sheet->controls().progressBar->progress(), check.minProgress) << "at " << check.at;
        EXPECT_LE(sheet->controls().progressBar->progress(), check.maxProgress) << "at " << check.at;
        EXPECT_EQ(litHexagons(), check.lit) << "at " << check.at;
    }
    // By the end the timer is released and the wheels are stopped.
    EXPECT_FALSE(sheet->uploadProgress().progressTimer.lock());
    EXPECT_TRUE(sheet->uploadProgress().stopWheels);
    EXPECT_EQ(sheet->controls().successView->alpha(), 1);
    EXPECT_EQ(sheet->controls().uploadView->alpha(), 0);
    EXPECT_EQ(sheet->controls().congratulationHeadlineLabel->text(), "CONGRATULATIONS!");
    EXPECT_EQ(sheet->controls().congratulationLabel->text(), "Reservation successful");
    EXPECT_EQ(moodPlaying(), "MoodGame");

    // The first popup is up; the player answers it and the game moves to
    // the chat.
    ASSERT_TRUE(popup->isShowing());
    EXPECT_EQ(popup->controls().buttons[0]->text(), "View messages");
    EXPECT_TRUE(popup->controls().buttons[1]->isHidden());
    // Sending the event straight to the button answers the popup without a tap.
    popup->controls().buttons[0]->button->sendActions(platform::ControlEvent::TouchUpInside);
    time.loop().advance(1.0);
    EXPECT_EQ(sheet->screen(), Screen::uploadScreenLeaveToChat);
    // Leaving for the chat stores the chat UI state and resets the stored step to 0.
    EXPECT_EQ(persistence().uiState(), QLMUIState::chat);
    EXPECT_EQ(persistence().bigRedButtonScreenState(), 0);

    // The actions, as one timeline (seconds after the push).
    const std::vector<std::pair<double, std::string>> expectedActions{
        {0, "buttonShowButton"},
        {0, "buttonPushButton"},
        {4.2, "buttonStartUploadPhase"},
        {7.15, "buttonStartUploadPhase"},
        {10.05, "buttonStartUploadPhase"},
        {12.95, "buttonStartUploadPhase"},
        {15.85, "buttonStopUploadPhase"},
        {17.05, "buttonShowWelcome"},
        {19.0, "buttonShowPopup"},
        {19.0, "popupShow"},
        {20.0, "popupDismiss"},
        {20.0, "buttonLeaveToChat"},
    };
    // seen holds the time and name of each action in order, so its first entries must follow this
    // list exactly.
    ASSERT_GE(screens->seen.size(), expectedActions.size());
    for (std::size_t i = 0; i < expectedActions.size(); ++i) {
        EXPECT_EQ(screens->seen[i].second, expectedActions[i].second) << i;
        // The 0.06 tolerance covers the 0.05 s steps.
        EXPECT_NEAR(screens->seen[i].first, expectedActions[i].first, 0.06) << expectedActions[i].second;
    }

    // The screens and the sounds, each at its first appearance.
    const auto firstAt = [&](const std::string& what) {
        for (const auto& event : events)
            if (event.what == what) return event.at;
        return -1.0;
    };
    // The screen numbers are the enum's integer values; screen 2 is the upload screen the push
    // opens at 0. The congratulation sound is expected at 12.95 + 2.4 = 15.35, half a second
    // before the stop.
    const std::vector<std::pair<std::string, double>> expectedFirst{
        {soundName(SoundEffect::StartScreenButtonDown), 0},
        {soundName(SoundEffect::StartScreenButtonUp), 0},
        {soundName(SoundEffect::StartScreenSwishToWheels), 0},
        {"screen 2", 0},
        {soundName(SoundEffect::StartSectionReached), 4.2},
        {soundName(SoundEffect::StartScreenCongratulations), 12.95 + 2.4},
        {"screen 3", 15.85},
        {"screen 4", 17.05},
        {"screen 5", 19.0},
        {soundName(SoundEffect::PopupPositive), 19.0},
    };
    for (const auto& [what, at] : expectedFirst) EXPECT_NEAR(firstAt(what), at, 0.06) << what;
    int sections = 0;
    for (const auto& event : events) sections += event.what == soundName(SoundEffect::StartSectionReached) ? 1 : 0;
    EXPECT_EQ(sections, 5);  // one per hexagon

    // The status lines and the welcome were read aloud.
    const auto texts = spoken();
    // The first status line, the button caption and both welcome lines must each have been read
    // aloud at some point.
    for (const std::string& line :
         std::vector<std::string>{"Establishing connection…", caption, "CONGRATULATIONS!", "Reservation successful"}) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), line), texts.end()) << line;
    }
}

// With the UI state at chat, the push is refused: the held button is released and the sheet stays
// on the button screen.
TEST_F(ButtonSheetTest, ARefusedPushReleasesTheButton) {
    sheet->loadViewIfNeeded();
    persistence().setUiState(QLMUIState::chat);  // the game flow refuses a push now
    sheet->buttonDown();
    EXPECT_TRUE(sheet->isButtonDown());
    sheet->buttonPushed();
    time.loop().runUntilIdle();
    EXPECT_FALSE(sheet->isButtonDown());
    EXPECT_EQ(sheet->screen(), Screen::buttonScreen);
    // Pressing twice sounds once; releasing once.
    time.loop().advance(10);
    const auto before = played().size();
    sheet->buttonDown();
    sheet->buttonDown();
    sheet->buttonUp();
    sheet->buttonUp();
    const auto sounds = played();
    EXPECT_EQ(std::vector<std::string>(sounds.begin() + static_cast<std::ptrdiff_t>(before), sounds.end()),
              (std::vector<std::string>{soundName(SoundEffect::StartScreenButtonDown),
                                        soundName(SoundEffect::StartScreenButtonUp)}));
}

TEST_F(ButtonSheetTest, SingleActionsMoveTheSheetAsTheyArrive) {
    sheet->loadViewIfNeeded();
    // Each action must come back Handled, and the loop then runs until idle so that deferred work
    // lands before the checks.
    const auto handle = [&](const QLMRemoteAction& action) {
        EXPECT_EQ(sheet->handleRemoteAction(action, QLMRemoteAction::Sender::Watch), QLMSheet::Handling::Handled);
        time.loop().runUntilIdle();
    };
    handle(Action::ButtonPushButton{"Line"});
    EXPECT_EQ(sheet->screen(), Screen::uploadScreen);
    // The status text appears upper-cased.
    EXPECT_EQ(sheet->controls().statusLabel->text(), "LINE");

    // A phase ahead of the fill moves it there; one behind leaves it.
    time.loop().advance(4.3);
    // With five hexagons, phase 2 is 2 / 4 = 0.5. Phase 1, behind it, still changes the status
    // text to "ONE".
    handle(Action::ButtonStartUploadPhase{2, "Two"});
    EXPECT_FLOAT_EQ(sheet->controls().progressBar->progress(), 0.5f);
    handle(Action::ButtonStartUploadPhase{1, "One"});
    EXPECT_FLOAT_EQ(sheet->controls().progressBar->progress(), 0.5f);
    EXPECT_EQ(sheet->controls().statusLabel->text(), "ONE");
    // A phase index from the watch that names no hexagon moves nothing.
    handle(Action::ButtonStartUploadPhase{99, "Far"});
    EXPECT_FLOAT_EQ(sheet->controls().progressBar->progress(), 0.5f);

    // Done twice: the second leaves the welcome view alone and sends a
    // second welcome later.
    handle(Action::ButtonStopUploadPhase{"Done"});
    sheet->controls().successView->setAlpha(0.3);
    handle(Action::ButtonStopUploadPhase{"Done"});
    EXPECT_DOUBLE_EQ(sheet->controls().successView->alpha(), 0.3);

    // Leaving the upload (hide) completes it; the next action starts from
    // the button.
    sheet->hide(false);
    EXPECT_FLOAT_EQ(sheet->controls().progressBar->progress(), 1.0f);
    EXPECT_TRUE(sheet->uploadProgress().stopWheels);
    EXPECT_EQ(sheet->screen(), Screen::buttonScreen);
    handle(Action::RestartGame{});
    EXPECT_EQ(sheet->screen(), Screen::buttonScreen);
    EXPECT_FLOAT_EQ(sheet->controls().progressBar->progress(), 0.0f);
    EXPECT_EQ(sheet->controls().bottomConstraint->priority(), 888);
    EXPECT_EQ(sheet->controls().uploadView->alpha(), 1);

    // Not the button sheet's: said without an error, and nothing moves.
    EXPECT_EQ(sheet->handleRemoteAction(Action::CancelTripShow{}, QLMRemoteAction::Sender::IOS),
              QLMSheet::Handling::NotHandled);
    EXPECT_EQ(sheet->screen(), Screen::buttonScreen);
}

// The restart at 2 s comes before the 4.2 s delayed first phase. Over the next 10 s no phase is
// sent, the fill stays empty and no timer is held.
TEST_F(ButtonSheetTest, AnUploadLeftBeforeItsFirstPhaseDoesNotStartAgain) {
    auto accepting = std::make_shared<SheetScreens>();
    // The accepting delegate records what the sheet sends to the game flow.
    controller->remotePlayer->setGameFlowControllerDelegate(accepting);
    sheet->loadViewIfNeeded();
    sheet->handleRemoteAction(Action::ButtonPushButton{"Line"}, QLMRemoteAction::Sender::Watch);
    time.loop().advance(2);
    sheet->handleRemoteAction(Action::RestartGame{}, QLMRemoteAction::Sender::Watch);
    time.loop().advance(10);
    for (const auto& [at, name] : accepting->seen) EXPECT_NE(name, "buttonStartUploadPhase") << at;
    EXPECT_FLOAT_EQ(sheet->controls().progressBar->progress(), 0.0f);
    EXPECT_FALSE(sheet->uploadProgress().progressTimer.lock());
    EXPECT_EQ(sheet->screen(), Screen::buttonScreen);
}

TEST_F(ButtonSheetTest, TheFirstShowResendsTheStoredStep) {
    // Whatever the game flow would make of it: the step the sheet sends.
    auto accepting = std::make_shared<SheetScreens>();
    controller->remotePlayer->setGameFlowControllerDelegate(accepting);
    screens->sheets.clear();
    // Each stored step maps to the action resent on the first show. Step 1 and 2 resend the push,
    // 3 to 5 the welcome and 6 the leave to chat, while -1, 7 and 100 fall back to the button.
    const std::vector<std::pair<std::int64_t, std::string>> cases{
        {0, "buttonShowButton"},  {1, "buttonPushButton"},   {2, "buttonPushButton"},  {3, "buttonShowWelcome"},
        {4, "buttonShowWelcome"}, {5, "buttonShowWelcome"},  {6, "buttonLeaveToChat"}, {-1, "buttonShowButton"},
        {7, "buttonShowButton"},  {100, "buttonShowButton"},
    };
    for (const auto& [stored, action] : cases) {
        persistence().setBigRedButtonScreenState(stored);
        auto fresh = std::make_shared<QLMButtonSheetController>(programServices->buttonSheet());
        fresh->setDataSource(controller);
        fresh->loadViewIfNeeded();
        screens->seen.clear();
        fresh->showDeferred(false);
        ASSERT_FALSE(screens->seen.empty()) << stored;
        EXPECT_EQ(screens->seen.front().second, action) << stored;
        fresh->showDeferred(false);  // only the first show resends
        time.loop().runUntilIdle();
        // Each fresh sheet's upload is cancelled so that its timer does not run into the next
        // case.
        fresh->uploadProgress().cancelProgress();
    }
}

// With five hexagons, the current hexagon is progress × 4, truncated. 0.6 gives 2.4 → 2, so
// hexagons 0 to 2 are lit and the newly lit one plays a sound. 0.7 still gives 2, so no sound
// plays. 1.0 gives 4 and lights all five, and back at 0 none are lit and nothing plays.
TEST_F(ButtonSheetTest, HexagonsLightUpToTheCurrentOneWithItsSound) {
    sheet->loadViewIfNeeded();
    auto& manager = sheet->uploadProgress();
    struct Case {
        float progress;
        std::vector<double> alphas;
        bool sound;
    };
    const std::vector<Case> cases{
        {0.0f, {0, 0, 0, 0, 0}, false}, {0.6f, {1, 1, 1, 0, 0}, true},  // the third comes up with its sound
        {0.7f, {1, 1, 1, 0, 0}, false},                                 // already lit: no sound
        {1.0f, {1, 1, 1, 1, 1}, true},  {0.0f, {0, 0, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        time.loop().advance(5);  // earlier sounds are over
        const auto before = played().size();
        manager.updateProgressDisplay(true, c.progress);
        std::vector<double> alphas;
        for (const auto& hexagon : sheet->controls().hexagons) alphas.push_back(hexagon->alpha());
        EXPECT_EQ(alphas, c.alphas) << c.progress;
        EXPECT_EQ(played().size(), before + (c.sound ? 1 : 0)) << c.progress;
    }
}

TEST_F(ButtonSheetTest, WheelsTurnUntilAStopAndStartAgainAfterAReset) {
    sheet->loadViewIfNeeded();
    auto& manager = sheet->uploadProgress();
    const auto turning = [&] {
        int count = 0;
        for (const auto& wheel : sheet->controls().wheels) count += wheel->hasAnimations() ? 1 : 0;
        return count;
    };
    manager.resetProgress();
    EXPECT_EQ(turning(), 13);
    // The first wheel turns counter-clockwise, a quarter every 2 s.
    EXPECT_NEAR(sheet->controls().wheels[0]->transform().rotationAngle(), -M_PI / 2, 1e-9);
    time.loop().advance(2.05);
    EXPECT_NEAR(std::fabs(sheet->controls().wheels[0]->transform().rotationAngle()), M_PI, 1e-9);

    // After a complete, the wheels finish their current quarter and stop: within 3 s none is
    // animating and wheelsRunning is false.
    manager.completeProgress();
    time.loop().advance(3);  // every wheel ends its quarter turn
    EXPECT_EQ(turning(), 0);
    EXPECT_FALSE(manager.wheelsRunning);
    manager.rotateWheel(0);   // after a stop: nothing
    manager.rotateWheel(13);  // past the wheels: nothing
    EXPECT_EQ(turning(), 0);

    // A reset after a stop starts every wheel again; the cancel then stops them before the
    // fixture's own cancel.
    manager.resetProgress();
    EXPECT_EQ(turning(), 13);
    manager.cancelProgress();
}

// The text is split at each "§". The first part, upper-cased, is the headline, and the remaining
// parts are joined with "!\n" to form the body. Text with no "§" gives an empty body, and empty
// text gives two empty strings.
TEST(ButtonSheetWelcome, TheFirstPartIsTheHeadline) {
    const std::vector<std::tuple<std::string, std::string, std::string>> cases{
        {"Congratulations!§Reservation successful", "CONGRATULATIONS!", "Reservation successful"},
        {"One§two§three", "ONE", "two!\nthree"},
        {"No parts", "NO PARTS", ""},
        {"", "", ""},
    };
    for (const auto& [text, headline, body] : cases) {
        EXPECT_EQ(sheettexts::splitWelcomeText(text), std::make_pair(headline, body)) << text;
    }
}

}  // namespace
