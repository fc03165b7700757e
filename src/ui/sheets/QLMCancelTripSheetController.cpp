/*
 * Runs a code-entry sheet with five letter positions, a stack of wheel discs turned by dragging,
 * previous and next buttons and a submit button. loadView must build every view before viewDidLoad
 * calls setupCodeEntry, which gathers them into vectors, wires the buttons and draws the first
 * state. Touches on the root view snap the swept angle to a wheel stop and set
 * currentWheelLetterIndex_. Lifting the finger writes that letter into enteredCode_ at
 * currentLetterIndex_, and so do the buttons and letter taps before they move the selection.
 * updateDisplay redraws the fields from enteredCode_ and the wheel index. Submit blocks the
 * delegate, hands the code over 0.1 s later and unblocks it 0.2 s after that.
 */
#include "ui/sheets/QLMCancelTripSheetController.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "audio/SoundManager.hpp"
#include "game/UserActionDataSource.hpp"
#include "platform/ui/Accessibility.hpp"
#include "platform/ui/LayoutConstraint.hpp"
#include "ui/controls/Kit.hpp"
#include "ui/controls/Look.hpp"
#include "ui/sheets/QLMSheetCommands.hpp"
#include "ui/sheets/QLMSheetDelegate.hpp"
#include "ui/sheets/QLMSheetRootView.hpp"
#include "ui/sheets/SheetButtons.hpp"
#include "utilities/BKFString.hpp"

namespace {

using platform::ControlEvent;

// Layout, in points: the code positions in a row under the top bar, the
// wheel below them, previous/next beside the wheel's foot, submit under it.
constexpr double kFieldWidth = 48, kFieldHeight = 60, kFieldGap = 10, kFieldsTop = 112;
constexpr double kWheelSize = 270, kWheelCentreY = 372;
constexpr double kArrowWidth = 96, kArrowHeight = 56, kArrowsTop = 532;
constexpr double kSubmitWidth = 220, kSubmitHeight = 56, kSubmitTop = 604;
constexpr double kDecoWidth = 28, kDecoHeight = 160, kDecoInset = 10;

}  // namespace

// The base class is built before the members, so it reads services.sound from the argument before
// services_ takes the services by move.
QLMCancelTripSheetController::QLMCancelTripSheetController(QLMCancelTripServices services)
    : QLMSheet(services.sound), services_(std::move(services)) {}

// Works only while the sheet is owned by a std::shared_ptr, because shared_from_this requires it;
// the cast holds because this object is a QLMCancelTripSheetController.
std::shared_ptr<QLMCancelTripSheetController> QLMCancelTripSheetController::sharedSelf() {
    return std::static_pointer_cast<QLMCancelTripSheetController>(shared_from_this());
}

// --- Layout -------------------------------------------------------------------

void QLMCancelTripSheetController::loadView() {
    auto root = platform::View::make<QLMSheetRootView>();
    root->setFrame({{0, 0}, look::phoneSize});
    // The touch handler keeps only a weak reference, so the root view does not keep the sheet
    // alive. A touch that arrives after the sheet is gone is dropped at the lock.
    std::weak_ptr<QLMCancelTripSheetController> weak = sharedSelf();
    root->onTouch = [weak](const platform::Touch& touch) {
        auto self = weak.lock();
        if (!self) return;
        switch (touch.phase) {
        case platform::TouchPhase::Began: self->touchesBegan(touch); break;
        case platform::TouchPhase::Moved: self->touchesMoved(touch); break;
        case platform::TouchPhase::Ended: self->touchesEnded(touch); break;
        case platform::TouchPhase::Cancelled: self->touchesCancelled(touch); break;
        }
    };
    const auto image = [&root](const char* name) {
        auto view = platform::View::make<platform::ImageView>();
        view->setImageNamed(name);
        view->setUserInteractionEnabled(false);  // the wheel drag takes touches on the art
        root->addSubview(view);
        return view;
    };
    disc1a = image("codeDisc1a");
    disc1b = image("codeDisc1b");
    disc1c = image("codeDisc1c");
    disc2a = image("codeDisc2a");
    disc3a = image("codeDisc3a");
    disc4a = image("codeDisc4a");
    disc4b = image("codeDisc4b");
    disc4c = image("codeDisc4c");
    disc4d = image("codeDisc4d");
    decoLeft = image("codeDecoLeft");
    decoRight = image("codeDecoRight");

    // Each position gets a green background, a label and a transparent button. The button's tag is
    // the position index that buttonLetterPressed reads.
    const auto field = [&](std::shared_ptr<platform::ImageView>& bg, std::shared_ptr<platform::Label>& label,
                           std::shared_ptr<platform::Button>& tap, int tag) {
        bg = image("codeFieldGreen");
        label = kit::label(look::text::codeLetter, platform::TextAlignment::Center);
        label->setUserInteractionEnabled(false);
        root->addSubview(label);
        tap = platform::View::make<platform::Button>();
        tap->setTag(tag);
        root->addSubview(tap);
    };
    field(letter0Bg, letter0Label, buttonLetter0, 0);
    field(letter1Bg, letter1Label, buttonLetter1, 1);
    field(letter2Bg, letter2Label, buttonLetter2, 2);
    field(letter3Bg, letter3Label, buttonLetter3, 3);
    field(letter4Bg, letter4Label, buttonLetter4, 4);

    // The three button views get their types and wiring later, in setupCodeEntry.
    for (auto* view : {&button, &buttonLeft, &buttonRight}) {
        *view = QLMButtonView::fromLayout();
        root->addSubview(*view);
    }
    // Constraints need every view already added to root, so placing comes after all the addSubview
    // calls.
    placeElements(root);
    setView(root);
}

void QLMCancelTripSheetController::placeElements(const std::shared_ptr<platform::View>& root) {
    using A = platform::LayoutAttribute;
    using platform::LayoutConstraint;
    // Constraints are collected here and activated together at the end of this method.
    std::vector<std::shared_ptr<LayoutConstraint>> constraints;
    // The view's edge or centre `fromMiddle` from the sheet's middle, its top
    // or centre `fromTop` below the sheet's top, at a fixed size.
    const auto place = [&](const std::shared_ptr<platform::View>& view, A horizontal, double fromMiddle, A vertical,
                           double fromTop, platform::Size size) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        constraints.push_back(LayoutConstraint::equal(view, horizontal, root, A::CenterX, fromMiddle));
        constraints.push_back(LayoutConstraint::equal(view, vertical, root, A::Top, fromTop));
        constraints.push_back(LayoutConstraint::fixed(view, A::Width, size.width));
        constraints.push_back(LayoutConstraint::fixed(view, A::Height, size.height));
    };
    // The discs of the wheel share its centre; they turn by their transforms,
    // which leave their frames as placed.
    for (const auto& disc : {disc1a, disc1b, disc1c, disc2a, disc3a, disc4a, disc4b, disc4c, disc4d})
        place(disc, A::CenterX, 0, A::CenterY, kWheelCentreY, {kWheelSize, kWheelSize});
    // The code positions in a row; the letter and the tap target cover each.
    const double fieldsWidth = 5 * kFieldWidth + 4 * kFieldGap;
    const std::array<std::array<std::shared_ptr<platform::View>, 3>, 5> fields{{
        {letter0Bg, letter0Label, buttonLetter0},
        {letter1Bg, letter1Label, buttonLetter1},
        {letter2Bg, letter2Label, buttonLetter2},
        {letter3Bg, letter3Label, buttonLetter3},
        {letter4Bg, letter4Label, buttonLetter4},
    }};
    // Example: the row is 5 × 48 + 4 × 10 = 280 points wide. Field 0 starts 140 left of the
    // middle, field 1 at −82, and field 4 at 92, so the row ends 140 to the right.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const double left = -fieldsWidth / 2 + static_cast<double>(i) * (kFieldWidth + kFieldGap);
        for (const auto& view : fields[i]) place(view, A::Left, left, A::Top, kFieldsTop, {kFieldWidth, kFieldHeight});
    }
    // The wheel's half-width is 135, so the left decoration's right edge sits 145 left of the
    // middle and the right one's left edge 145 to the right.
    place(decoLeft, A::Right, -kWheelSize / 2 - kDecoInset, A::CenterY, kWheelCentreY, {kDecoWidth, kDecoHeight});
    place(decoRight, A::Left, kWheelSize / 2 + kDecoInset, A::CenterY, kWheelCentreY, {kDecoWidth, kDecoHeight});
    // The previous button spans −143 … −47 from the middle, and the next button mirrors it on the
    // right.
    place(buttonLeft, A::Left, -kWheelSize / 2 - 8, A::Top, kArrowsTop, {kArrowWidth, kArrowHeight});
    place(buttonRight, A::Right, kWheelSize / 2 + 8, A::Top, kArrowsTop, {kArrowWidth, kArrowHeight});
    place(button, A::CenterX, 0, A::Top, kSubmitTop, {kSubmitWidth, kSubmitHeight});
    LayoutConstraint::activate(constraints);
}

// Wraps by the code's letter count. With a count of 5, −1 becomes 4 and 5 becomes 0; a count of 0
// or less gives 0. The turn is animated.
void QLMCancelTripSheetController::setCurrentLetterIndex(int index) {
    currentLetterIndex_ = codewheel::wrappedIndex(index, enteredCode_->completeCodeLetterCount);
    rotateWheelToCurrentLetter(true);
}

// --- Life of the sheet ------------------------------------------------------

void QLMCancelTripSheetController::viewDidLoad() {
    QLMSheet::viewDidLoad();
    // setupCodeEntry uses the views that loadView made, so it runs after the base class's own
    // setup.
    setupCodeEntry();
}

void QLMCancelTripSheetController::viewWillAppear(bool animated) {
    QLMSheet::viewWillAppear(animated);
    updateDisplay();
}

void QLMCancelTripSheetController::viewWillTransitionToSize(platform::Size size) {
    // At 320 points of width or less, both decorations are hidden.
    decoLeft->setHidden(size.width <= 320);
    decoRight->setHidden(size.width <= 320);
}

void QLMCancelTripSheetController::show(bool) {
    loadViewIfNeeded();
    // About 0.2 s after showing, the submit button's selected and current state is cleared, so a
    // submission left over from before no longer blocks submit.
    later(0.2, Until::Hidden, [this] {
        setButtonSelected(false);
        setCurrentButton(nullptr);
    });
    updateDisplay();
    auto& sound = *services_.sound;
    // The wheel loop restarts at volume factor 0. It stays silent until a turn raises the factor
    // to 1.
    sound.stopWheelEffect();
    sound.wheelEffectTargetVolumeFactor = 0;
    sound.startWheelEffect();
}

void QLMCancelTripSheetController::hide(bool) {
    // The submit state and the wheel sound are reset here. Turning the volume factor down before
    // stopping keeps the loop from sounding again on a later start.
    endShownSteps();
    setButtonSelected(false);
    setCurrentButton(nullptr);
    auto& sound = *services_.sound;
    sound.wheelEffectTargetVolumeFactor = 0;
    sound.stopWheelEffect();
}

// --- Setup and display ------------------------------------------------------

void QLMCancelTripSheetController::setupCodeEntry() {
    // Vector index equals position and letter button tag, which updateDisplay and
    // updateLetterAccessibility rely on.
    letterBGs = {letter0Bg, letter1Bg, letter2Bg, letter3Bg, letter4Bg};
    letterLabels = {letter0Label, letter1Label, letter2Label, letter3Label, letter4Label};

    button->setType(QLMButtonType::RedSmall);
    buttonLeft->setType(QLMButtonType::GreenArrowPointingLeft);
    buttonRight->setType(QLMButtonType::GreenArrowPointingRight);
    // buttonTapped treats submit as tag 0, previous as 1 and next as 2.
    buttons = {button, buttonLeft, buttonRight};
    sheetbuttons::wire(*this, buttons, &QLMCancelTripSheetController::buttonPressed,
                       &QLMCancelTripSheetController::buttonDown, &QLMCancelTripSheetController::buttonUp);
    letterButtons = {buttonLetter0, buttonLetter1, buttonLetter2, buttonLetter3, buttonLetter4};
    for (const auto& letterButton : letterButtons)
        letterButton->addTarget(sharedSelf(), "buttonLetterPressed:", ControlEvent::TouchUpInside,
                                &QLMCancelTripSheetController::buttonLetterPressed);

    // updateDisplay may swap a malformed stored code for the default (through updateButtons)
    // before the wheel is set to the stored letter without animation.
    updateDisplay();
    rotateWheelToCurrentLetter(false);
    // Applies the decoration width rule once, for the size the view has now.
    viewWillTransitionToSize(view()->bounds().size);
}

// A field is red when selected or while sending, otherwise green. The selected field shows the
// wheel's letter even before it is committed. Example: with position 2 selected and the wheel on
// pool letter 3, field 2 shows pool[3] while the code still holds its old letter. Other fields
// show their stored letter, or nothing if the code is shorter.
void QLMCancelTripSheetController::updateDisplay() {
    const auto letters = enteredCode_->letters();
    const auto& pool = enteredCode_->letterPool;
    for (std::size_t i = 0; i < letterBGs.size(); ++i) {
        const bool selected = static_cast<int>(i) == currentLetterIndex_;
        letterBGs[i]->setImageNamed(selected || sending_ ? "codeFieldRed" : "codeFieldGreen");
        std::string text;
        if (selected) text = pool[static_cast<std::size_t>(currentWheelLetterIndex_)];
        else if (letters.size() > i) text = letters[i];
        letterLabels[i]->setText(text);
    }
    updateButtons();
    updateLetterAccessibility();
}

// The length must equal completeCodeLetterCount. Each letter must be empty, a single space or a
// pool letter.
bool QLMCancelTripSheetController::codeIsWellFormed(const std::vector<std::string>& letters) const {
    if (letters.size() != static_cast<std::size_t>(enteredCode_->completeCodeLetterCount)) return false;
    const auto& pool = enteredCode_->letterPool;
    return std::all_of(letters.begin(), letters.end(), [&](const std::string& letter) {
        return letter.empty() || letter == " " || std::find(pool.begin(), pool.end(), letter) != pool.end();
    });
}

void QLMCancelTripSheetController::updateButtons() {
    // A stored code the wheels cannot show (wrong length, or letters no
    // wheel has) starts over from the default code.
    if (!codeIsWellFormed(enteredCode_->letters())) enteredCode_->setCode(TWNCancelTripCode::defaultCode());
    // Every update sets the submit type and title again and clears any highlight left on the three
    // buttons.
    button->setType(QLMButtonType::RedWithoutArrow);
    button->setText(localized("Submit"));
    for (const auto& view : {button, buttonLeft, buttonRight}) view->unhighlight();
}

void QLMCancelTripSheetController::updateLetterAccessibility() {
    // The label is hidden from accessibility; the button carries its text plus a position counted
    // from 1, as in "<letter>: Code element 3" for position 2.
    for (std::size_t i = 0; i < letterLabels.size() && i < letterButtons.size(); ++i) {
        letterLabels[i]->setIsAccessibilityElement(false);
        letterButtons[i]->setAccessibilityLabel(letterLabels[i]->text() + ": Code element " + std::to_string(i + 1));
        letterButtons[i]->setAccessibilityHint("Changes letter");
    }
}

// --- The wheel ----------------------------------------------------------------

void QLMCancelTripSheetController::rotateWheelToCurrentLetter(bool animated) {
    const auto letters = enteredCode_->letters();
    // A selected position past the code's end leaves the wheel as it is.
    if (currentLetterIndex_ >= static_cast<int>(letters.size())) return;
    const auto& letter = letters[static_cast<std::size_t>(currentLetterIndex_)];
    const int old = currentWheelLetterIndex_;
    const auto& pool = enteredCode_->letterPool;
    for (std::size_t i = 0; i < pool.size(); ++i)
        if (pool[i] == letter) currentWheelLetterIndex_ = static_cast<int>(i);
    const int now = currentWheelLetterIndex_;
    // No change in the letter means no turn and no sound.
    if (now == old) return;

    const double angle = codewheel::angleOfLetter(now);
    auto& sound = *services_.sound;
    if (animated) {
        // Example: from letter 1 to 7 the short way is 2 steps, so 0.8 s. The loop sounds at full
        // volume and drops to 0 after 0.48 s.
        const double duration = codewheel::stepsBetween(old, now) * codewheel::secondsPerStep;
        sound.wheelEffectTargetVolumeFactor = 1.0f;
        later(0.6 * duration, Until::Hidden, [this] { services_.sound->wheelEffectTargetVolumeFactor = 0.0f; });
        turnWheel(angle, duration);
    } else {
        turnWheel(angle, 0);
        sound.wheelEffectTargetVolumeFactor = 0.0f;
    }
}

void QLMCancelTripSheetController::setWheelAngle(double angle) {
    // Four discs turn with the angle and two turn against it. disc1b, disc4b and disc4d and the
    // decorations never turn.
    const auto forward = platform::Transform::rotation(angle);
    const auto backward = platform::Transform::rotation(-angle);
    for (const auto& disc : {disc1a, disc2a, disc4a, disc4c}) disc->setTransform(forward);
    for (const auto& disc : {disc1c, disc3a}) disc->setTransform(backward);
}

void QLMCancelTripSheetController::playWheelClick(bool allowRepeat) {
    services_.sound->playEffect(SoundEffect::WheelClick, allowRepeat);
}

void QLMCancelTripSheetController::turnWheel(double angle, double duration) {
    // The completion silences the loop only if the turn finished and no later turn has picked
    // another letter since. Example: a 0.8 s turn clicks at 0.55 s and 0.16 s; a one-step 0.4 s
    // turn clicks once at 0.15 s.
    const int target = currentWheelLetterIndex_;
    for (const double delay : codewheel::clickDelays(duration))
        later(delay, Until::Hidden, [this] { playWheelClick(true); });
    const std::weak_ptr<QLMCancelTripSheetController> weak = sharedSelf();
    platform::View::animateWithSpring(
        duration, 0, platform::SpringParameters{1.0, 0.7}, [this, angle] { setWheelAngle(angle); },
        [weak, target](bool finished) {
            const auto self = weak.lock();
            if (finished && self && self->currentWheelLetterIndex_ == target)
                self->services_.sound->wheelEffectTargetVolumeFactor = 0.0f;
        });
}

codewheel::Stop QLMCancelTripSheetController::snappedWheelPosition() const {
    // The drag start angle plus the angle swept so far, snapped to a stop.
    return codewheel::snappedPosition(currentAngle, angleDelta);
}

// This is the only path from the wheel's letter into the stored code apart from direct setLetter
// calls; drags and buttons call it before the selection moves.
void QLMCancelTripSheetController::commitWheelLetter() {
    enteredCode_->setLetter(enteredCode_->letterPool[static_cast<std::size_t>(currentWheelLetterIndex_)],
                           currentLetterIndex_);
    updateDisplay();
}

// --- Dragging -----------------------------------------------------------------

void QLMCancelTripSheetController::touchesBegan(const platform::Touch& touch) {
    // The drag starts from the stop of the wheel's letter, not from a disc transform, so each drag
    // measures from a snapped angle.
    currentAngle = codewheel::angleOfLetter(currentWheelLetterIndex_);
    angleDelta = 0;
    startPos = touch.locationIn(*view());
}

void QLMCancelTripSheetController::touchesMoved(const platform::Touch& touch) {
    const auto sheetView = view();
    const auto discParent = disc4d->superview();
    // The wheel centre cannot be converted while the sheet or the discs are outside a view tree,
    // so the move is skipped.
    if (!sheetView->superview() || !discParent) return;
    // The wheel centre and the finger, both in the sheet view's coordinates,
    // so the angle is right wherever the sheet sits in its parent.
    const auto centre = sheetView->convertFromRoot(discParent->convertToRoot(disc4d->center()));
    const auto point = touch.locationIn(*sheetView);
    // Screen y grows downward, so a positive delta is clockwise. atan2 jumps by a full turn across
    // the left of the centre, but snapping folds whole turns away. Example: from letter 2 (90°), a
    // 50° sweep gives 140°, which rounds to stop 3.
    angleDelta = std::atan2(point.y - centre.y, point.x - centre.x) -
                 std::atan2(startPos.y - centre.y, startPos.x - centre.x);
    const auto stop = snappedWheelPosition();
    // Only a change of stop redraws and turns the wheel. The new letter is shown at once but is
    // not stored until the touch ends.
    if (stop.letterIndex == currentWheelLetterIndex_) return;
    currentWheelLetterIndex_ = stop.letterIndex;
    updateDisplay();
    sheetView->removeAllAnimations();
    services_.sound->wheelEffectTargetVolumeFactor = 1.0f;
    // Each stop change is a one-step turn of 0.4 s toward the stop's angle.
    turnWheel(stop.angle, codewheel::secondsPerStep);
}

void QLMCancelTripSheetController::touchesEnded(const platform::Touch&) {
    const auto stop = snappedWheelPosition();
    // A tap with no movement snaps back to the current letter and commits it again.
    currentWheelLetterIndex_ = stop.letterIndex;
    currentAngle = stop.angle;
    angleDelta = 0;
    commitWheelLetter();
}

void QLMCancelTripSheetController::touchesCancelled(const platform::Touch& touch) { touchesEnded(touch); }

// --- Buttons ------------------------------------------------------------------

void QLMCancelTripSheetController::buttonDown(platform::Control& sender) {
    const auto view = sheetbuttons::at(buttons, sender);
    if (!view) return;
    // Only submit (tag 0) tracks a selected state. A press while submit is selected or a
    // submission is current does not highlight it.
    if (sender.tag() == 0) {
        if (buttonSelected() || currentButton()) return;
        setButtonSelected(true);
    }
    view->highlight();
}

void QLMCancelTripSheetController::buttonUp(platform::Control& sender) {
    const auto view = sheetbuttons::at(buttons, sender);
    if (!view) return;
    // Releasing submit unhighlights it only if this press had selected it.
    if (sender.tag() == 0) {
        if (!buttonSelected()) return;
        setButtonSelected(false);
    }
    view->unhighlight();
}

void QLMCancelTripSheetController::buttonPressed(platform::Control& sender) {
    const auto view = sheetbuttons::at(buttons, sender);
    if (!view) return;
    const int tag = sender.tag();
    if (tag == 0) {
        // Submit needs a press that selected it and no current submission. The recorded current
        // button blocks further submits until hide or the delayed reset in show clears it.
        if (currentButton() || !buttonSelected()) return;
        setCurrentButton(std::static_pointer_cast<platform::Button>(sender.shared_from_this()));
    }
    view->playTapFeedback(*services_.sound);
    buttonTapped(tag);
}

void QLMCancelTripSheetController::buttonTapped(int tag) {
    auto& sound = *services_.sound;
    switch (tag) {
    case 0: {
        sound.playEffect(SoundEffect::WheelButtonTap, true);
        // sending_ makes every field red at the updateDisplay below and makes stepWheelLetter
        // ignore input.
        sending_ = true;
        if (auto d = delegate()) d->handleCommand(plainCommand(QLMSheet::Command::Case::blockInteraction));
        // The hand-over outlasts a hide: the main screen stays blocked
        // until unblockInteraction comes.
        later(0.1, Until::Gone, [this] {
            // Fewer entered letters than a complete code sends an empty string.
            const bool complete = enteredCode_->enteredLetterCount() >= enteredCode_->completeCodeLetterCount;
            const std::string code = complete ? enteredCode_->code() : std::string();
            if (auto d = delegate()) d->handleCommand(Command::submittedCode(code));
            later(0.2, Until::Gone, [this] {
                endSending();
                if (auto d = delegate()) d->handleCommand(plainCommand(QLMSheet::Command::Case::unblockInteraction));
            });
        });
        break;
    }
    case 1:
        sound.playEffect(SoundEffect::ButtonTap, true);
        // The wheel's letter is committed before the selection moves, so it is not lost. Example:
        // previous at position 0 gives −1, which wraps to 4.
        commitWheelLetter();
        setCurrentLetterIndex(currentLetterIndex_ - 1);
        break;
    case 2:
        sound.playEffect(SoundEffect::ButtonTap, true);
        commitWheelLetter();
        setCurrentLetterIndex(currentLetterIndex_ + 1);
        break;
    default: break;
    }
    // Redraws after every tag, including tags that do nothing.
    updateDisplay();
}

void QLMCancelTripSheetController::buttonLetterPressed(platform::Control& sender) {
    const int tag = sender.tag();
    services_.sound->playEffect(SoundEffect::ButtonTap, true);
    // With VoiceOver on, the tapped position is committed and selected first. The check below then
    // always matches, so one activation both selects the position and advances its letter.
    if (platform::Accessibility::isVoiceOverRunning()) {
        commitWheelLetter();
        setCurrentLetterIndex(tag);
    }
    if (currentLetterIndex_ == tag) {
        const auto& pool = enteredCode_->letterPool;
        // Tapping the selected position advances its letter by one pool letter, wrapping. Example:
        // with 8 letters, wheel letter 7 becomes 0.
        const auto next = static_cast<std::size_t>(currentWheelLetterIndex_ + 1) % pool.size();
        enteredCode_->setLetter(pool[next], currentLetterIndex_);
        rotateWheelToCurrentLetter(true);
        updateDisplay();
    } else {
        commitWheelLetter();
        setCurrentLetterIndex(tag);
        updateDisplay();
    }
}

void QLMCancelTripSheetController::stepWheelLetter(int steps) {
    if (sending_) return;
    const auto& pool = enteredCode_->letterPool;
    const int size = static_cast<int>(pool.size());
    if (size == 0) return;
    // Double modulo keeps negative steps in range. Example: 0 − 1 with 8 letters gives (−1 + 8) %
    // 8 = 7.
    const int next = ((currentWheelLetterIndex_ + steps) % size + size) % size;
    // Writes into the code directly, so no commit is needed before the wheel turns.
    enteredCode_->setLetter(pool[static_cast<std::size_t>(next)], currentLetterIndex_);
    rotateWheelToCurrentLetter(true);
    updateDisplay();
}

void QLMCancelTripSheetController::endSending() {
    sending_ = false;
    updateDisplay();
}

QLMCancelTripSheetController::Controls QLMCancelTripSheetController::controls() const {
    // Positional order follows Controls: the letter buttons, backgrounds and labels, then submit,
    // previous, next, the discs and the decorations.
    return {letterButtons, letterBGs, letterLabels, button, buttonLeft, buttonRight,
            disc1a,        disc1b,   disc1c,       disc2a, disc3a, disc4a, disc4b, disc4c, disc4d, decoLeft, decoRight};
}
