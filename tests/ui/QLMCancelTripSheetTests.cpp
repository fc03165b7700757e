// The code-entry sheet: turning the wheel by dragging, choosing positions,
// repairing a stored code and handing a code over.

#include <cmath>
#include <string>
#include <vector>

#include "ui/CodeEntryAndMenuBench.hpp"
#include "ui/sheets/QLMCancelTripSheetController.hpp"

namespace {

// Letters of a stored code are joined by an en dash (U+2013), written as a UTF-8 escape so the
// source stays ASCII.
const std::string dash = "\u2013";
std::string code(const std::vector<std::string>& letters) {
    std::string joined;
    // The dash goes before every letter but the first, so code({"A", "B"}) gives "A–B" and an
    // empty list gives an empty string.
    for (std::size_t i = 0; i < letters.size(); ++i) joined += (i ? dash : "") + letters[i];
    return joined;
}

// Every test reads and writes the shared GeneralPersistence store, so a stored code has to be in
// place before open mounts a controller, which reads it.
class CancelTripSheetTest : public SheetBench {
protected:
    using SheetBench::SheetBench;
    // An empty argument leaves whatever the store already holds. The sheet is shown without
    // animation and the loop runs 0.3 s so it has settled before a test touches it; the controller
    // is also kept in sheet, which all other helpers read.
    std::shared_ptr<QLMCancelTripSheetController> open(const std::string& storedCode = "") {
        if (!storedCode.empty()) GeneralPersistence::shared().setEnteredCode(storedCode);
        sheet = mount(std::make_shared<QLMCancelTripSheetController>(programServices->cancelTrip()));
        sheet->show(false);
        run(0.3);
        return sheet;
    }
    // disc4d's centre is converted from its superview's space into root coordinates, the space the
    // window's touches use.
    platform::Point wheelCentre() const {
        return sheet->controls().disc4d->superview()->convertToRoot(sheet->controls().disc4d->center());
    }
    // A point 90 points from the centre. Screen y grows downwards, so −90° is straight above the
    // centre and positive angles go clockwise: −90° gives cos 0 and sin −1, that is (c.x, c.y −
    // 90).
    platform::Point onWheel(double degrees) const {
        const double radians = degrees * M_PI / 180, radius = 90;
        const auto c = wheelCentre();
        return {c.x + radius * std::cos(radians), c.y + radius * std::sin(radians)};
    }
    /// A finger that goes down on the wheel and sweeps round its centre in
    /// steps of at most 5°; lifted, or cancelled when asked.
    void sweep(double startDegrees, double sweptDegrees, bool cancel = false) {
        window.touchBegan(onWheel(startDegrees));
        // The number of moves is |swept| / 5 rounded up, at least one: 22.5° gives five moves of
        // 4.5°, and 0° still sends one move, onto the start point itself.
        const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(sweptDegrees) / 5)));
        // Each move lands at an equal share of the sweep, so the last one is exactly at start +
        // swept and the release point repeats it.
        for (int k = 1; k <= steps; ++k) window.touchMoved(onWheel(startDegrees + sweptDegrees * k / steps));
        if (cancel) window.touchCancelled();
        else window.touchEnded(onWheel(startDegrees + sweptDegrees));
    }
    // Taps the view's centre in root coordinates, as a finger would.
    void tap(const std::shared_ptr<platform::View>& view) {
        window.tap(view->superview()->convertToRoot(view->center()));
    }
    // The letters of the controller's entered code, as opposed to shownLetters, which reads the
    // five labels on screen.
    std::vector<std::string> letters() const { return sheet->enteredCode().letters(); }
    std::vector<std::string> shownLetters() const {
        std::vector<std::string> shown;
        for (const auto& label : sheet->controls().letterLabels) shown.push_back(label->text());
        return shown;
    }
    // Stop n sits at n × 45°. Discs 1a, 2a, 4a and 4c must carry that rotation (a and b of the
    // transform fix its cosine and sine), 1c and 3a the opposite turn (only the sine term is
    // compared), and 1b, 4b and 4d none at all.
    void expectWheelAt(int letterIndex) const {
        const double angle = letterIndex * M_PI / 4;
        const auto turned = platform::Transform::rotation(angle);
        const auto back = platform::Transform::rotation(-angle);
        EXPECT_EQ(sheet->wheelLetterIndex(), letterIndex);
        for (const auto& disc : {sheet->controls().disc1a, sheet->controls().disc2a, sheet->controls().disc4a, sheet->controls().disc4c}) {
            EXPECT_NEAR(disc->transform().a, turned.a, 1e-9);
            EXPECT_NEAR(disc->transform().b, turned.b, 1e-9);
        }
        for (const auto& disc : {sheet->controls().disc1c, sheet->controls().disc3a}) EXPECT_NEAR(disc->transform().b, back.b, 1e-9);
        for (const auto& disc : {sheet->controls().disc1b, sheet->controls().disc4b, sheet->controls().disc4d})
            EXPECT_EQ(disc->transform(), platform::Transform::identity());
    }

    // Set by open; null before the first call.
    std::shared_ptr<QLMCancelTripSheetController> sheet;
};

// Every case starts from A–B–C–D–E with the wheel on A and sweeps from the top of the wheel. On
// release only the first letter may change, to the pool entry at the reached stop, and the store
// must hold the same code as the controller.
TEST_F(CancelTripSheetTest, DraggingTurnsTheWheelInSnapsAndWritesTheLetterOnRelease) {
    struct Case {
        double start, swept;
        bool cancel;
        int letter;
        std::size_t clicks;  // one per stop the wheel snapped to on the way
    };
    // The case {150, 60} runs from 150° to 210°, through the point where the finger's angle goes
    // from +180° to −180°; stop 1 with a single click comes out only if the turn is added up
    // across that point.
    const Case cases[] = {
        {-90, 0, false, 0, 0},       // a touch without a move: no turn, no click
        {-90, 22.5, false, 0, 0},    // 22° stays on stop 0
        {-90, 23.5, false, 1, 1},    // 23° reaches stop 1
        {-90, 100, false, 2, 2},
        {-90, -23.5, false, 7, 1},   // counter-clockwise round to the last letter
        {-90, 336.5, false, 7, 7},   // the finger's angle reads −23.5°: stop 7
        {-90, 337.5, false, 0, 8},   // −22.5° reads −22, folded to 338: back on stop 0
        {150, 60, false, 1, 1},      // across the left side, where the raw angle jumps
        {-90, 50, true, 1, 1},       // a cancelled touch ends like a lifted one
    };
    for (const auto& c : cases) {
        // Names the case in any failure message.
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.swept << (c.cancel ? " cancelled" : ""));
        // Reset on every pass, so the wheel starts on A and the four later letters are known.
        GeneralPersistence::shared().setEnteredCode(code({"A", "B", "C", "D", "E"}));
        open();
        // The bench counts clicks for the whole test, so each case compares the difference.
        const auto before = count(SoundEffect::WheelClick);
        sweep(c.start, c.swept, c.cancel);
        // One second lets the snap to the stop and its clicks finish before anything is checked.
        run(1.0);
        EXPECT_EQ(count(SoundEffect::WheelClick) - before, c.clicks);
        expectWheelAt(c.letter);
        EXPECT_EQ(letters()[0], sheet->enteredCode().letterPool[static_cast<std::size_t>(c.letter)]);
        EXPECT_EQ(GeneralPersistence::shared().enteredCode(), sheet->enteredCode().code());
        const auto after = letters();
        // The wheel only ever writes the first position; B to E must come through unchanged.
        EXPECT_EQ(std::vector<std::string>(after.begin() + 1, after.end()),
                  (std::vector<std::string>{"B", "C", "D", "E"}));
        // Removes the last subview of the root view, the mounted sheet, so the next case's open
        // starts from a fresh one.
        window.rootView()->subviews().back()->removeFromSuperview();
    }
}

// The finger leaves the window and then ends on the exact centre, where no angle can be read; the
// wheel must still rest on one of the eight stops with the matching letter and a five-letter code.
TEST_F(CancelTripSheetTest, AFingerThatLeavesTheWheelStillLandsOnAStop) {
    open(code({"A", "A", "A", "A", "A"}));
    const auto c = wheelCentre();
    window.touchBegan(onWheel(-90));
    window.touchMoved({c.x + 400, c.y + 5});    // far off to the right, outside the window
    window.touchMoved({c.x + 0.5, c.y - 0.5});  // through the very centre
    // A point on the centre gives a zero vector from it, the case with no defined angle.
    window.touchMoved({c.x, c.y});
    window.touchEnded({c.x, c.y});
    run(1.0);
    EXPECT_GE(sheet->wheelLetterIndex(), 0);
    EXPECT_LT(sheet->wheelLetterIndex(), 8);
    expectWheelAt(sheet->wheelLetterIndex());
    EXPECT_EQ(letters()[0], sheet->enteredCode().letterPool[static_cast<std::size_t>(sheet->wheelLetterIndex())]);
    EXPECT_EQ(letters().size(), 5u);
}

// In this pool A is stop 0, B stop 1, E stop 4 and H stop 7, as the steps show. Going from H to A
// is one step over the top instead of seven back, and B to B needs no turn and makes no click.
TEST_F(CancelTripSheetTest, PositionsByArrowsAndLetterButtonsTurnTheShortWay) {
    open(code({"A", "E", "H", "A", "B"}));
    EXPECT_EQ(shownLetters(), (std::vector<std::string>{"A", "E", "H", "A", "B"}));
    struct Step {
        std::string what;
        int position;
        int wheel;
        std::size_t clicks;  // over the whole turn
        std::vector<std::string> code;
    };
    const std::vector<Step> steps = {
        {"letter 1", 1, 4, 4, {"A", "E", "H", "A", "B"}},   // A to E: four steps, 1.6 s
        {"letter 2", 2, 7, 3, {"A", "E", "H", "A", "B"}},   // E to H: three
        {"right", 3, 0, 1, {"A", "E", "H", "A", "B"}},      // H to A: one, across the top
        {"letter 3", 3, 1, 1, {"A", "E", "H", "B", "B"}},   // a second tap advances the letter
        {"right", 4, 1, 0, {"A", "E", "H", "B", "B"}},
        {"right", 0, 0, 1, {"A", "E", "H", "B", "B"}},      // past the last position to the first
        {"left", 4, 1, 1, {"A", "E", "H", "B", "B"}},       // and back
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const auto before = count(SoundEffect::WheelClick);
        // The step's name picks the control: an arrow, or the letter button indexed by the name's
        // last digit.
        if (step.what == "left") tap(sheet->controls().previous);
        else if (step.what == "right") tap(sheet->controls().next);
        else tap(sheet->controls().letterButtons[static_cast<std::size_t>(step.what.back() - '0')]);
        // Two seconds cover the longest turn here, four steps in 1.6 s.
        run(2.0);
        EXPECT_EQ(sheet->currentLetterIndex(), step.position);
        expectWheelAt(step.wheel);
        EXPECT_EQ(count(SoundEffect::WheelClick) - before, step.clicks);
        EXPECT_EQ(letters(), step.code);
        // The active position's field is red and the following one green, wrapping from position 4
        // to 0.
        EXPECT_EQ(sheet->controls().letterBackgrounds[static_cast<std::size_t>(step.position)]->imageName(), "codeFieldRed");
        EXPECT_EQ(sheet->controls().letterBackgrounds[static_cast<std::size_t>((step.position + 1) % 5)]->imageName(), "codeFieldGreen");
    }
}

// The looping wheel sound already plays on a shown sheet. During a four-step turn of 1.6 s its
// target volume factor stays at 1 up to 60 % of the turn, 0.96 s, then drops to 0; hiding stops
// the player.
TEST_F(CancelTripSheetTest, TheWheelSoundFollowsTheTurn) {
    open(code({"A", "E", "A", "A", "A"}));
    auto& sound = SoundManager::shared();
    ASSERT_TRUE(sound.wheelEffectPlayer());
    EXPECT_TRUE(sound.wheelEffectPlayer()->isPlaying());
    tap(sheet->controls().letterButtons[1]);  // four steps: 1.6 s
    EXPECT_EQ(sound.wheelEffectTargetVolumeFactor, 1.0f);
    // Just short of 0.96 s.
    run(0.6 * 1.6 - 0.01);
    EXPECT_EQ(sound.wheelEffectTargetVolumeFactor, 1.0f);
    // 0.02 s later, just past it.
    run(0.02);
    EXPECT_EQ(sound.wheelEffectTargetVolumeFactor, 0.0f);
    sheet->hide(true);
    // No player at all passes as well as a stopped one.
    EXPECT_FALSE(sound.wheelEffectPlayer() && sound.wheelEffectPlayer()->isPlaying());
}

TEST_F(CancelTripSheetTest, HidingSilencesTheTurningWheelButACodeBeingHandedOverArrives) {
    open(code({"A", "E", "A", "A", "A"}));
    tap(sheet->controls().letterButtons[1]);  // four steps over 1.6 s, a click 0.16 s in
    run(0.2);
    const auto clicks = count(SoundEffect::WheelClick);
    // After 0.2 s only the first click, at 0.16 s, has sounded.
    EXPECT_EQ(clicks, 1u);
    sheet->hide(true);
    run(2.0);
    // The three clicks the turn still had to come never sound once the sheet is hidden.
    EXPECT_EQ(count(SoundEffect::WheelClick), clicks);
    EXPECT_EQ(SoundManager::shared().wheelEffectTargetVolumeFactor, 0.0f);

    // The main screen stays blocked until the code is through, so the
    // hand-over goes on when the sheet is hidden meanwhile.
    sheet->show(false);
    run(0.3);
    // The sheet is hidden right after the submit tap, before the delayed hand-over runs.
    tap(sheet->controls().submit);
    sheet->hide(false);
    run(0.5);
    EXPECT_EQ(delegate->commands,
              (std::vector<std::string>{"blockInteraction", "submittedCode(\"" + code({"A", "E", "A", "A", "A"}) + "\")",
                                        "unblockInteraction"}));
    // The sending state ends even though the sheet was hidden while it ran.
    EXPECT_FALSE(sheet->isSending());
}

// Turn, hand-over and button release are all pending when the view is removed and the last strong
// pointer dropped. The weak pointer expiring shows no pending timer keeps the controller alive,
// and two seconds later no click or code follows; only the block sent at tap time remains.
TEST_F(CancelTripSheetTest, AGoneSheetIsNotKeptByItsTimersAndHandsNothingOver) {
    open(code({"A", "E", "A", "A", "A"}));
    tap(sheet->controls().letterButtons[1]);  // the wheel turns, clicks wait
    tap(sheet->controls().submit);            // the hand-over waits
    sheet->show(false);            // and so does the release of the buttons
    const std::weak_ptr<QLMCancelTripSheetController> watched = sheet;
    sheet->view()->removeFromSuperview();
    sheet.reset();
    EXPECT_TRUE(watched.expired());
    const auto clicks = count(SoundEffect::WheelClick);
    run(2.0);
    EXPECT_EQ(count(SoundEffect::WheelClick), clicks);
    EXPECT_EQ(delegate->commands, std::vector<std::string>{"blockInteraction"});
}

// The same bench with its screen reader switched on.
class CancelTripWithScreenReaderTest : public CancelTripSheetTest {
protected:
    CancelTripWithScreenReaderTest() : CancelTripSheetTest(ScreenReader::On) {}
};

// With the reader on, one tap both selects position 1 and moves its letter from C to D. The
// button's label gives the letter and the position counted from 1, and the letter label itself is
// not an accessibility element.
TEST_F(CancelTripWithScreenReaderTest, OneTapSelectsAndAdvances) {
    open(code({"A", "C", "A", "A", "A"}));
    tap(sheet->controls().letterButtons[1]);
    run(2.0);
    EXPECT_EQ(sheet->currentLetterIndex(), 1);
    EXPECT_EQ(letters(), (std::vector<std::string>{"A", "D", "A", "A", "A"}));
    EXPECT_EQ(sheet->controls().letterButtons[1]->accessibilityLabel(), "D: Code element 2");
    EXPECT_EQ(sheet->controls().letterButtons[1]->accessibilityHint(), "Changes letter");
    EXPECT_FALSE(sheet->controls().letterLabels[1]->isAccessibilityElement());
}

// A stored code that does not fit the wheels (wrong length, a letter outside the pool, or no code
// at all) is replaced by A–A–A–A–A in the store and the controller. A blank " " marks a position
// not yet entered and is kept as it is.
TEST_F(CancelTripSheetTest, AStoredCodeTheWheelsCannotShowIsRepaired) {
    struct Case {
        std::string stored;
        std::string kept;  // what the store holds after the first display
    };
    const std::string fallback = code({"A", "A", "A", "A", "A"});
    const Case cases[] = {
        {code({"B", "C", "D", "E"}), fallback},              // four letters
        {code({"B", "C", "D", "E", "F", "G"}), fallback},    // six
        {code({"B", "C", "Z", "E", "F"}), fallback},         // a letter no wheel has
        {code({"B", "C", "ä", "E", "F"}), fallback},
        {"garbage", fallback},
        {code({"B", "C", "D", "E", "F"}), code({"B", "C", "D", "E", "F"})},
        {code({"B", " ", "D", "E", "F"}), code({"B", " ", "D", "E", "F"})},  // a position not entered yet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        GeneralPersistence::shared().setEnteredCode(c.stored);
        // The controller is never mounted; loading its view is enough for the repair.
        auto fresh = std::make_shared<QLMCancelTripSheetController>(programServices->cancelTrip());
        fresh->loadViewIfNeeded();
        EXPECT_EQ(GeneralPersistence::shared().enteredCode(), c.kept);
        EXPECT_EQ(fresh->enteredCode().code(), c.kept);
    }
    // The first pass still shows what was stored.
    GeneralPersistence::shared().setEnteredCode(code({"B", "C", "D", "E"}));
    auto shortCode = std::make_shared<QLMCancelTripSheetController>(programServices->cancelTrip());
    shortCode->loadViewIfNeeded();
    EXPECT_EQ(shortCode->controls().letterLabels[1]->text(), "C");
    EXPECT_EQ(shortCode->controls().letterLabels[4]->text(), "");
}

// The submit helper sets up a game flow at passage Code 1 that expects B–C–D–E–F, opens the sheet
// with the given code, presses submit and returns the screens the flow showed in reaction.
// Entering the code backwards leads to the reset popup.
TEST_F(CancelTripSheetTest, SubmittingHandsTheCodeToTheGameFlowBetweenBlockAndUnblock) {
    GeneralPersistence::shared().setUiState(QLMUIState::cancelTrip);  // where the wheels are shown
    std::shared_ptr<QLMGameFlowController> flow;
    // What the main screen does with a submitted code.
    delegate->onCommand = [&](const QLMSheet::Command& command) {
        if (command.kind() == QLMSheet::Command::Case::submittedCode)
            flow->remotePlayer->apply(QLMRemoteAction(QLMRemoteAction::CancelTripEnteredCode{command.text()}),
                                      QLMRemoteAction::Sender::IOS, [](auto error) { EXPECT_FALSE(error); });
    };
    const auto submit = [&](const std::string& entered) {
        flow = gameFlowAt(passageKey("Code", 1));
        flow->changeVariable("$AUTOCode", TWNValue::stringValue(code({"B", "C", "D", "E", "F"})));
        flow->changeVariable("$AUTOCodeBackwards", TWNValue::stringValue(code({"F", "E", "D", "C", "B"})));
        delegate->commands.clear();
        screens->seen.clear();
        open(entered);
        // Touch-down and touch-up are sent apart so the held-down alpha of 0.5 can be checked
        // between them.
        window.touchBegan(sheet->controls().submit->button->superview()->convertToRoot(sheet->controls().submit->button->center()));
        EXPECT_EQ(sheet->controls().submit->button->alpha(), 0.5);  // held down
        window.touchEnded(sheet->controls().submit->button->superview()->convertToRoot(sheet->controls().submit->button->center()));
        // At release only the block has been sent, and all five fields turn red while the code is
        // being sent.
        EXPECT_EQ(delegate->commands, std::vector<std::string>{"blockInteraction"});
        for (const auto& background : sheet->controls().letterBackgrounds) EXPECT_EQ(background->imageName(), "codeFieldRed");
        // By 0.1 s the code has gone out (two commands); by 0.3 s sending is over and field 1 is
        // green again.
        run(0.1);
        EXPECT_EQ(delegate->commands.size(), 2u);
        run(0.2);
        EXPECT_FALSE(sheet->isSending());
        EXPECT_EQ(sheet->controls().letterBackgrounds[1]->imageName(), "codeFieldGreen");
        // Pending background work and one more second let the flow react. Its own
        // cancelTripEnteredCode screen is dropped so only the reaction is compared.
        platform::runPendingBackgroundWork();
        run(1.0);
        auto seen = screens->labels();
        seen.erase(std::remove(seen.begin(), seen.end(), "cancelTripEnteredCode"), seen.end());
        return seen;
    };
    const std::string backwards = code({"F", "E", "D", "C", "B"});
    EXPECT_EQ(submit(backwards), std::vector<std::string>{"popupShow:PopupResetCancelTrip0\u00a7\u00a7\u00a70"});
    EXPECT_EQ(delegate->commands, (std::vector<std::string>{"blockInteraction", "submittedCode(\"" + backwards + "\")",
                                                            "unblockInteraction"}));
    // One button-tap sound for the one accepted press.
    EXPECT_EQ(count(SoundEffect::WheelButtonTap), 1u);

    // Locked until the sheet is shown or hidden again: a second tap, even a
    // touch-down, does nothing.
    tap(sheet->controls().submit);
    run(0.5);
    // The locked second tap adds nothing to the three commands.
    EXPECT_EQ(delegate->commands.size(), 3u);
    window.touchBegan(sheet->controls().submit->button->superview()->convertToRoot(sheet->controls().submit->button->center()));
    // While locked, even a touch-down leaves the button at full alpha.
    EXPECT_EQ(sheet->controls().submit->button->alpha(), 1.0);
    window.touchCancelled();
    sheet->hide(false);
    sheet->show(false);
    run(0.3);
    tap(sheet->controls().submit);
    run(0.5);
    // After hiding and showing again, the tap sends a full block, code, unblock sequence: 3 + 3 =
    // 6 commands.
    EXPECT_EQ(delegate->commands.size(), 6u);

    // A position left blank goes over as the empty code.
    EXPECT_EQ(submit(code({"F", " ", "D", "C", "B"})),
              std::vector<std::string>{"popupShow:PopupSubmittedIncompleteCode\u00a7\u00a7\u00a70"});
    // submit cleared the list, so index 1 is this run's submitted code, and it is empty.
    EXPECT_EQ(delegate->commands[1], "submittedCode(\"\")");
}

// The decorations are hidden at widths of 320 or less; 321 already shows them.
TEST_F(CancelTripSheetTest, NarrowScreensLoseTheDecorations) {
    open();
    for (const auto& [width, hidden] : std::vector<std::pair<double, bool>>{{320, true}, {321, false}, {375, false}}) {
        sheet->viewWillTransitionToSize({width, 700});
        EXPECT_EQ(sheet->controls().decoLeft->isHidden(), hidden) << width;
        EXPECT_EQ(sheet->controls().decoRight->isHidden(), hidden) << width;
    }
}

}  // namespace
