/*
 * Tests the base sheet: sounds that play only on an animated change of showing state, a
 * showing-delayed flag that lasts 0.2 s past a hide, and deferred show and activate calls that run
 * at once on first launch and otherwise on the next loop turn. They also cover delayed steps that
 * end on a hide or when the sheet is gone, and constraint animation that moves a priority between
 * 1 and its active value. Loading, notification observers, the weakly held data source, identifier
 * parsing and the printed forms and localization keys of sheet commands are checked too.
 * SoundSheet overrides the sound and lifecycle hooks and logs each call, so the tests can check
 * the order in which the base class calls them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/QLMGameFlowController.hpp"
#include "platform/Application.hpp"
#include "platform/ui/Window.hpp"
#include "ui/UiFixture.hpp"
#include "ui/sheets/QLMSheet.hpp"
#include "ui/sheets/QLMSheetDelegate.hpp"

namespace {

using platform::LayoutAttribute;
using platform::LayoutConstraint;

// Logs each hook it overrides and passes the call on to the base, so tests can read both the call
// order and the base behaviour.
class SoundSheet : public QLMSheet {
public:
    using QLMSheet::QLMSheet;
    std::optional<SoundEffect> showSoundEffect() const override { return SoundEffect::PopupPositive; }
    std::optional<SoundEffect> hideSoundEffect() const override { return SoundEffect::SheetWoosh; }
    void activate(bool animated) override {
        log.push_back("activate");
        QLMSheet::activate(animated);
    }
    void show(bool animated) override {
        log.push_back("show");
        QLMSheet::show(animated);
    }
    // Records whether the view already counts as loaded when setup runs.
    void setupSheet() override { log.push_back(didLoad() ? "setup after load" : "setup"); }
    void sheetWillResignActive(const platform::Notification&) override { log.push_back("resign"); }
    void sheetDidBecomeActive(const platform::Notification&) override { log.push_back("active"); }
    std::vector<std::string> log;
};

using QLMSheetTest = UiFixture;

// A show or hide plays its sound only when it is animated and the showing state really changes.
TEST_F(QLMSheetTest, ShowAndHidePlayTheirSoundsOnlyWhenTheStateChangesAnimated) {
    auto sheet = std::make_shared<SoundSheet>(programServices->sound);
    // Unanimated, so no sound, even though the state changes.
    sheet->show(false);
    EXPECT_EQ(playedAny(), 0);
    sheet->hide(false);
    sheet->show(true);
    time.loop().advance(1);  // the first sound has ended
    // Already showing: the second animated show plays nothing, leaving one positive pop in all.
    sheet->show(true);
    EXPECT_EQ(played(SoundEffect::PopupPositive), 1);
    EXPECT_TRUE(sheet->isShowing());

    // The second hide finds the sheet already hidden, so the woosh plays once, and each hide
    // clears the flag.
    sheet->setControllerWillLeave(true);
    sheet->hide(true);
    sheet->hide(true);
    EXPECT_EQ(played(SoundEffect::SheetWoosh), 1);
    EXPECT_FALSE(sheet->isShowing());
    EXPECT_FALSE(sheet->controllerWillLeave());
    sheet->setControllerWillLeave(true);
    sheet->hide(true);  // not showing: no sound, the flag still clears
    EXPECT_FALSE(sheet->controllerWillLeave());
    EXPECT_EQ(played(SoundEffect::SheetWoosh), 1);

    // Made without a sound manager, a sheet shows and hides in silence.
    auto silent = std::make_shared<SoundSheet>();
    silent->show(true);
    silent->hide(true);
    // Right after the hide the delayed flag is still set; playedAny stays at the two sounds from
    // before.
    EXPECT_TRUE(silent->isShowingDelayed());
    EXPECT_EQ(playedAny(), 2);
}

// The flag clears exactly 0.2 s after a hide; a show within that window keeps it set past the time
// it would have cleared.
TEST_F(QLMSheetTest, ShowingDelayedOutlastsAHideByTwoTenthsUnlessShownAgain) {
    auto sheet = std::make_shared<QLMSheet>();
    sheet->show(false);
    sheet->hide(false);
    time.loop().advance(0.19);
    EXPECT_TRUE(sheet->isShowingDelayed());
    time.loop().advance(0.01);
    EXPECT_FALSE(sheet->isShowingDelayed());

    sheet->show(false);
    sheet->hide(false);
    time.loop().advance(0.1);
    sheet->show(false);
    time.loop().advance(0.5);
    EXPECT_TRUE(sheet->isShowingDelayed());
}

// The first deferred call runs synchronously and clears firstLaunch; later deferred calls wait for
// the loop, after the caller's own code.
TEST_F(QLMSheetTest, DeferredShowsRunAtOnceTheFirstTimeThenOnTheNextTurn) {
    auto sheet = std::make_shared<SoundSheet>();
    sheet->showDeferred(false);
    EXPECT_EQ(sheet->log, (std::vector<std::string>{"show"}));
    EXPECT_FALSE(sheet->firstLaunch());
    sheet->hide(false);
    sheet->activateDeferred(false);  // the same flag: deferred now
    sheet->log.push_back("caller done");
    EXPECT_FALSE(sheet->isShowing());
    time.loop().runUntilIdle();
    // The base activate calls show, so one deferred activate logs both entries.
    EXPECT_EQ(sheet->log, (std::vector<std::string>{"show", "caller done", "activate", "show"}));
    EXPECT_TRUE(sheet->isShowing());
}

/// A sheet whose delayed steps a test schedules.
class StepSheet : public QLMSheet {
public:
    using QLMSheet::later;
};

// Steps tied to Until::Hidden are dropped by a hide only if scheduled before it, while Until::Gone
// steps outlive hides.
TEST_F(QLMSheetTest, AHideEndsTheStepsOfASheetInViewAndGoingEndsThemAll) {
    using Until = QLMSheet::Until;
    std::vector<std::string> ran;
    const auto note = [&ran](std::string what) { return [&ran, what] { ran.push_back(what); }; };
    auto sheet = std::make_shared<StepSheet>();
    sheet->show(false);
    // Clears firstLaunch so the later showDeferred is queued on the loop rather than run at once.
    sheet->setFirstLaunch(false);
    sheet->later(0.5, Until::Hidden, note("in view"));
    sheet->later(0.5, Until::Gone, note("alive"));
    sheet->hide(false);
    sheet->later(0.5, Until::Hidden, note("after the hide"));
    time.loop().advance(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"alive", "after the hide"}));
    EXPECT_FALSE(sheet->isShowingDelayed());  // the hide's own step outlasts it

    // Gone: nothing it left waiting runs, and nothing waiting keeps it.
    ran.clear();
    // Counts what the loop already held, to prove the sheet's steps and its deferred show are
    // removed along with it.
    const auto waitingBefore = time.loop().pendingCount();
    sheet->later(0.5, Until::Hidden, note("in view"));
    sheet->later(0.5, Until::Gone, note("alive"));
    sheet->showDeferred(false);
    sheet->hide(false);
    const std::weak_ptr<StepSheet> watched = sheet;
    // The reset must free the sheet at once, so nothing the loop holds keeps it alive.
    sheet.reset();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(time.loop().pendingCount(), waitingBefore);
    time.loop().advance(1);
    EXPECT_TRUE(ran.empty());

    // A step that lets go of the sheet's last owner still ends on a live sheet.
    auto owned = std::make_shared<StepSheet>();
    // The raw pointer is used after the last owner is reset; the expected "finished" shows the
    // sheet lives until the step returns.
    owned->later(0.1, Until::Gone, [&owned, &ran, raw = owned.get()] {
        owned.reset();
        raw->setIsShowing(true);
        ran.push_back(raw->isShowing() ? "finished" : "lost");
    });
    time.loop().advance(1);
    EXPECT_EQ(ran, std::vector<std::string>{"finished"});
    EXPECT_FALSE(owned);
}

// animateConstraints moves the given constraints between priority 1 (first flag true) and their
// active value; the 500 constraint wins at 1.
TEST_F(QLMSheetTest, AnimateConstraintsSetsTheTwoPrioritiesAndMovesTheSheet) {
    platform::Window window;
    auto sheet = std::make_shared<QLMSheet>();
    auto host = window.rootView();
    const auto& view = sheet->view();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    host->addSubview(view);
    // In: top at the top (priority 1 when active); out: top at the bottom (500).
    auto in = LayoutConstraint::equal(view, LayoutAttribute::Top, host, LayoutAttribute::Top, 0, 888);
    LayoutConstraint::activate({in, LayoutConstraint::equal(view, LayoutAttribute::Top, host, LayoutAttribute::Bottom, 0, 500)});
    LayoutConstraint::activate(LayoutConstraint::pinToSuperview(view, platform::LayoutAxis::Horizontal));
    LayoutConstraint::activate({LayoutConstraint::fixed(view, LayoutAttribute::Height, 812)});
    // Only the top-to-top constraint is handed to the sheet; the 500 constraint stays fixed.
    sheet->setConstraints({in});
    window.layoutIfNeeded();
    EXPECT_EQ(view->frame().minY(), 0);

    bool done = false;
    // Zero duration completes before returning; at priority 1 the bottom constraint wins, so the
    // top sits at 812, the host's height.
    sheet->animateConstraints(sheet->constraints(), true, 0, [&] { done = true; });
    EXPECT_TRUE(done);  // before the call returns
    EXPECT_EQ(in->priority(), 1.0f);
    EXPECT_EQ(view->frame().minY(), 812);

    done = false;
    // Restoring 888 updates the model frame at once, while the rendered frame catches up over 0.4
    // s and the completion fires only at its end.
    sheet->animateConstraints(sheet->constraints(), false, 0.4, [&] { done = true; });
    EXPECT_EQ(in->priority(), 888.0f);
    EXPECT_EQ(view->frame().minY(), 0);
    EXPECT_GT(view->presentation().frame.minY(), 0);  // still on its way in
    time.loop().advance(0.39);
    EXPECT_FALSE(done);
    time.loop().advance(0.01);
    EXPECT_TRUE(done);
}

// Setup runs once however often loading is requested, and observers fire only for the shared
// application as sender.
TEST_F(QLMSheetTest, LoadsOnceWiresObserversAndDropsThemOnRelease) {
    auto sheet = std::make_shared<SoundSheet>();
    EXPECT_FALSE(sheet->didLoad());
    sheet->loadViewIfNeeded();
    sheet->loadViewIfNeeded();
    EXPECT_EQ(sheet->log, (std::vector<std::string>{"setup after load"}));
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(platform::Application::willResignActiveNotification, platform::Application::shared());
    center.post(platform::Application::didBecomeActiveNotification, platform::Application::shared());
    center.post(platform::Application::didBecomeActiveNotification, nullptr);  // another sender
    EXPECT_EQ(sheet->log, (std::vector<std::string>{"setup after load", "resign", "active"}));
    sheet.reset();
    // Posting after the sheet is released must not reach it, so its observers were removed.
    center.post(platform::Application::willResignActiveNotification, platform::Application::shared());
}

// The base sheet has no identifier, is not a popup and handles no remote action; its player comes
// from the data source.
TEST_F(QLMSheetTest, BaseTakesPartInNoActionAndNeedsTheGameFlowForItsPlayer) {
    auto sheet = std::make_shared<QLMSheet>();
    EXPECT_EQ(sheet->identifier(), QLMSheet::Identifier::None);
    EXPECT_FALSE(sheet->isPopup());
    EXPECT_EQ(sheet->remotePlayer(), nullptr);
    EXPECT_EQ(sheet->gameFlowController(), nullptr);
    EXPECT_EQ(sheet->handleRemoteAction(QLMRemoteAction(), QLMRemoteAction::Sender::IOS),
              QLMSheet::Handling::NotHandled);
    auto flow = QLMGameFlowController::create(programServices->game());
    sheet->setDataSource(flow);
    EXPECT_EQ(sheet->gameFlowController(), flow);
    EXPECT_EQ(sheet->remotePlayer(), flow->remotePlayer);
    // The sheet keeps only a weak reference, so releasing the flow also clears the remote player.
    flow.reset();  // held weakly
    EXPECT_EQ(sheet->remotePlayer(), nullptr);
}

// Raw names match case-sensitively; allSheets runs from Chat to Clock and leaves out None.
TEST(QLMSheetIdentifier, RawValuesAndAllSheets) {
    EXPECT_EQ(QLMSheet::identifierFromRaw("Clock"), QLMSheet::Identifier::Clock);
    EXPECT_EQ(QLMSheet::identifierFromRaw("CancelTrip"), QLMSheet::Identifier::CancelTrip);
    EXPECT_EQ(QLMSheet::identifierFromRaw("clock"), std::nullopt);
    EXPECT_EQ(QLMSheet::identifierFromRaw(""), std::nullopt);
    EXPECT_EQ(QLMSheet::allSheets.front(), QLMSheet::Identifier::Chat);
    EXPECT_EQ(QLMSheet::allSheets.back(), QLMSheet::Identifier::Clock);
    EXPECT_EQ(std::count(QLMSheet::allSheets.begin(), QLMSheet::allSheets.end(), QLMSheet::Identifier::None), 0);
}

TEST(QLMSheetCommand, PrintedFormsAndTextKeys) {
    using Command = QLMSheet::Command;
    using Case = Command::Case;
    // One command with its expected printed form and localization key.
    struct Row {
        Command command;
        const char* printed;
        const char* key;
    };
    // String payloads are quoted and their inner quotes escaped; some plain cases use a
    // capitalised or longer key, and a UI-state switch uses the state's name.
    const std::vector<Row> rows = {
        {Command::switchToUIState(QLMUIState::chat), "switchToUIState(chat)", "chat"},
        {Command::submittedCode("B\"X"), "submittedCode(\"B\\\"X\")", "submittedCode(\"B\\\"X\")"},
        {Command::tappedButtonWithIndex(2), "tappedButtonWithIndex(2)", "tappedButtonWithIndex(2)"},
        {Command::sendMailTo("a@b.c"), "sendMailTo(\"a@b.c\")", "sendMailTo(\"a@b.c\")"},
        {Command::openURL("https://x"), "openURL(\"https://x\")", "openURL(\"https://x\")"},
        {*Command::plain(Case::swipeLeft), "swipeLeft", "swipeLeft"},
        {*Command::plain(Case::back), "back", "Back"},
        {*Command::plain(Case::reportBug), "reportBug", "ReportBug"},
        {*Command::plain(Case::notificationSettings), "notificationSettings", "NotificationSettings"},
        {*Command::plain(Case::none), "none", "none"},
        {*Command::plain(Case::speedMode), "speedMode", "SpeedMode"},
        {*Command::plain(Case::switchToPassagesDebug), "switchToPassagesDebug", "Debug significant Passages"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.command.printedForm(), row.printed);
        EXPECT_EQ(row.command.localizationKey(), row.key);
    }
    // plain yields nothing for a case that needs a payload.
    EXPECT_FALSE(Command::plain(Case::openURL));  // payload cases need their payload
    // Pins the underlying value of switchToPassagesDebug, so inserting or reordering cases before
    // it fails here.
    EXPECT_EQ(static_cast<int>(Case::switchToPassagesDebug), 36);
    EXPECT_EQ(Command::switchToUIState(QLMUIState::end).uiState(), QLMUIState::end);
    EXPECT_EQ(Command::tappedButtonWithIndex(1).index(), 1);
}

}  // namespace
