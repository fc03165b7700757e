/*
 * Builds the start sheet's view (a starfield, an upload layer of thirteen wheels, five hexagons, a
 * bar and a status line, a welcome layer, and a panel holding the big red button) and turns remote
 * actions into screen changes. Touches on the button give press feedback through setButtonPressed,
 * and a completed push is sent as a remote action through the remote player. Actions that reach
 * handleRemoteAction go to switchToScreen, which applies the mood, the panel's constraint, the
 * layers' alphas and the progress in that order, then starts any timed follow-up. currentScreen,
 * isDown and progressManager are shared across these paths. setupSheet reads the views made by
 * loadView, so loadView must run first; until setupSheet runs, progressManager is null and the
 * progress steps are skipped.
 */
#include "ui/sheets/QLMButtonSheetController.hpp"

#include <array>
#include <variant>

#include "audio/SoundManager.hpp"
#include "audio/SpeechManager.hpp"
#include "game/GeneralPersistenceArchive.hpp"
#include "platform/ui/StackView.hpp"
#include "platform/ui/Window.hpp"
#include "ui/controls/Kit.hpp"
#include "ui/controls/Look.hpp"
#include "ui/controls/QLMViewLayout.hpp"
#include "ui/sheets/QLMSheetTexts.hpp"
#include "utilities/BKFString.hpp"
#include "utilities/BKFText.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

using platform::ImageView;
using platform::Label;
using platform::LayoutAttribute;
using platform::LayoutConstraint;
using platform::Rect;
using platform::View;
using Action = QLMRemoteAction;
using Sender = QLMRemoteAction::Sender;

// How long the panel takes to slide off screen; used only when the push starts, every other screen
// moves it at once.
constexpr double pushPanelSeconds = 4.2;
// Seconds after the upload finishes before the welcome is sent.
constexpr double welcomeDelay = 1.2;
// Seconds after the welcome before the popup is sent.
constexpr double popupDelay = 1.95;
// Press and release animation lengths, and the button's scale while held.
constexpr double pressSeconds = 0.1;
constexpr double releaseSeconds = 0.3;
constexpr double pressedScale = 0.96;

// Screen metrics of the start sheet.
constexpr double screenWidth = look::phoneSize.width;
constexpr double screenHeight = look::phoneSize.height;
// The panel is 400 tall and rests 24 above the bottom, so its top starts at screenHeight - 424;
// the button sits 96 below the panel's top.
constexpr double panelHeight = 400;
constexpr double panelBottomMargin = 24;
constexpr double buttonSize = 180;
constexpr double buttonTop = 96;
/// How far the housing reaches beyond the button.
constexpr double housingMargin = 30;

// Image views ignore touches, so the big red button, added over them last, receives every press on
// the panel.
std::shared_ptr<ImageView> imageView(const char* name) {
    auto view = View::make<ImageView>();
    view->setImageNamed(name);
    view->setContentMode(platform::ContentMode::ScaleAspectFit);
    view->setUserInteractionEnabled(false);
    return view;
}

// For views placed by frame rather than by constraints.
std::shared_ptr<ImageView> imageView(const char* name, Rect frame) {
    auto view = imageView(name);
    view->setFrame(frame);
    return view;
}

/// A centred label of the role, of any number of lines, that takes no touches.
std::shared_ptr<Label> label(const look::TextRole& role) {
    auto view = kit::label(role, platform::TextAlignment::Center, 0);
    view->setUserInteractionEnabled(false);
    return view;
}

/// Adds the view to `parent`, to be placed by constraints.
void addPlaced(const std::shared_ptr<View>& view, const std::shared_ptr<View>& parent) {
    // Turned off so the constraints added afterwards alone decide the frame.
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent->addSubview(view);
}

/// Adds the view to `parent`, `inset` from its left and right edges and
/// `top` below its top, `height` tall.
void addAcross(const std::shared_ptr<View>& view, const std::shared_ptr<View>& parent, double inset, double top,
               double height) {
    addPlaced(view, parent);
    qlm_layout::pin(view, LayoutAttribute::Left, parent, LayoutAttribute::Left, inset);
    // The right inset is negated because it is measured from the parent's right edge, so the
    // view's right edge lies `inset` inside it.
    qlm_layout::pin(view, LayoutAttribute::Right, parent, LayoutAttribute::Right, -inset);
    qlm_layout::pin(view, LayoutAttribute::Top, parent, LayoutAttribute::Top, top);
    qlm_layout::size(view, LayoutAttribute::Height, height);
}

}  // namespace

// A stored value that buttonSheetScreen does not recognise falls back to the button screen.
QLMButtonSheetController::Screen QLMButtonSheetController::fromStoredValue(std::int64_t value) {
    return buttonSheetScreen(value).value_or(Screen::buttonScreen);
}

// currentScreen is read from services_, not from the moved-from `services`; this works because
// services_ is declared before currentScreen and is therefore initialised first.
QLMButtonSheetController::QLMButtonSheetController(QLMButtonSheetServices services)
    : QLMSheet(services.sound),
      services_(std::move(services)),
      currentScreen(fromStoredValue(services_.persistence->bigRedButtonScreenState())) {}

// Works only while the sheet is owned by a shared_ptr; the button targets and the push completion
// rely on it.
std::shared_ptr<QLMButtonSheetController> QLMButtonSheetController::self() {
    return std::static_pointer_cast<QLMButtonSheetController>(shared_from_this());
}

// Queued in the app's voice and tagged with this sheet; `interrupt` cuts off speech already under
// way.
void QLMButtonSheetController::speakAsApp(const std::string& text, bool interrupt) {
    services_.speech->addUtterance(text, SpeechManager::VoiceType::App, true, interrupt, QLMSheetIdentifier::Button);
}

// --- Layout -------------------------------------------------------------------

void QLMButtonSheetController::loadView() {
    using A = LayoutAttribute;
    using qlm_layout::pin;
    using qlm_layout::size;
    // The root covers the whole screen; every layer is a full-screen sibling over the starfield.
    auto root = View::make<View>(Rect{0, 0, screenWidth, screenHeight});
    root->setBackgroundColor(look::background);
    root->addSubview(imageView("starfield", {0, 0, screenWidth, screenHeight}));

    // The upload: the wheel works at the top, the hexagons, the bar and the
    // status line below them.
    uploadView = View::make<View>(Rect{0, 0, screenWidth, screenHeight});
    // Each place is matched by index to the outlet at the same position below, so the twelfth
    // entry goes to wheel11b and the last to wheel12.
    const std::array<std::pair<const char*, Rect>, 13> wheelPlaces{{
        {"wheelLarge", {28, 96, 132, 132}},
        {"wheelMedium", {142, 80, 96, 96}},
        {"wheelLarge", {218, 102, 130, 130}},
        {"wheelSmall", {118, 184, 56, 56}},
        {"wheelMedium", {40, 226, 90, 90}},
        {"wheelSmall", {164, 226, 60, 60}},
        {"wheelMedium", {240, 222, 92, 92}},
        {"wheelSmall", {112, 300, 54, 54}},
        {"wheelLarge", {150, 290, 118, 118}},
        {"wheelSmall", {262, 318, 58, 58}},
        {"wheelMedium", {30, 330, 84, 84}},
        {"wheelSmall", {214, 176, 44, 44}},
        {"wheelSmall", {304, 190, 46, 46}},
    }};
    std::array<std::shared_ptr<ImageView>*, 13> wheelOutlets{&wheel1,  &wheel2,   &wheel3, &wheel4, &wheel5,
                                                             &wheel6,  &wheel7,   &wheel8, &wheel9, &wheel10,
                                                             &wheel11, &wheel11b, &wheel12};
    // Both arrays hold 13 entries; the loop follows the outlets' count.
    for (std::size_t i = 0; i < wheelOutlets.size(); ++i) {
        *wheelOutlets[i] = imageView(wheelPlaces[i].first, wheelPlaces[i].second);
        uploadView->addSubview(*wheelOutlets[i]);
    }
    // The hexagons in a row in the middle, each lit one over its dark one.
    std::array<std::shared_ptr<ImageView>*, 5> hexagonOutlets{&hexagon1, &hexagon2, &hexagon3, &hexagon4, &hexagon5};
    // Each hexagon slot is 48 by 54, and the slots are spaced 12 apart in a stack 452 below the
    // top.
    constexpr platform::Size hexagonSize{48, 54};
    constexpr double hexagonGap = 12, hexagonTop = 452;
    auto hexagonRow = View::make<platform::StackView>();
    hexagonRow->setSpacing(hexagonGap);
    for (auto* outlet : hexagonOutlets) {
        // Each slot keeps the dark hexagon under the lit one, which starts fully transparent.
        auto slot = View::make<kit::Block>(hexagonSize);
        slot->addSubview(imageView("hexagonDark", {{0, 0}, hexagonSize}));
        *outlet = imageView("hexagonLit", {{0, 0}, hexagonSize});
        (*outlet)->setAlpha(0);
        slot->addSubview(*outlet);
        hexagonRow->addArrangedSubview(slot);
    }
    // The row is centred horizontally; its width comes from the stack's arranged slots.
    addPlaced(hexagonRow, uploadView);
    pin(hexagonRow, A::CenterX, uploadView, A::CenterX);
    pin(hexagonRow, A::Top, uploadView, A::Top, hexagonTop);
    progressBar = View::make<platform::ProgressView>();
    progressBar->setCornerRadius(5);
    progressBar->setTrackTintColor(look::caption);
    progressBar->setProgressTintColor(look::brandRed);
    // A corner radius of 5 on a bar 10 tall rounds its ends fully, and clipping keeps the fill
    // inside them.
    progressBar->setClipsToBounds(true);
    addAcross(progressBar, uploadView, 40, 530, 10);
    statusLabel = label(look::text::sectionHeading);
    // The status line starts 16 below the bar's bottom (530 + 10 = 540, then 556).
    addAcross(statusLabel, uploadView, 24, 556, 72);
    root->addSubview(uploadView);

    // The welcome.
    successView = View::make<View>(Rect{0, 0, screenWidth, screenHeight});
    successView->setAlpha(0);
    auto mascot = imageView("mascot");
    addPlaced(mascot, successView);
    pin(mascot, A::CenterX, successView, A::CenterX);
    pin(mascot, A::Top, successView, A::Top, 150);
    size(mascot, A::Width, 150);
    size(mascot, A::Height, 150);
    congratulationHeadlineLabel = label(look::text::welcomeTitle);
    // The headline spans 330 to 394 and the body starts at 398, leaving a gap of 4.
    addAcross(congratulationHeadlineLabel, successView, 24, 330, 64);
    congratulationLabel = label(look::text::lead);
    addAcross(congratulationLabel, successView, 32, 398, 96);
    root->addSubview(successView);

    // The button panel: it sits at the bottom while the button waits and
    // slides out below the screen when the button is pushed (its bottom
    // constraint gives way to the one that parks it off screen).
    auto panel = kit::panel(look::surface::raised);
    // The frame gives the panel a starting place, but the constraints activated further down
    // decide where it sits.
    panel->setFrame({0, screenHeight - panelHeight - panelBottomMargin, screenWidth, panelHeight});
    panel->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(panel);
    button0 = imageView("bigRedButtonHousing");
    button1 = imageView("buttonDecoLeft");
    button2 = imageView("buttonDecoRight");
    button3 = imageView("titleLine");
    buttonCord = imageView("bigRedButtonCord");
    button = imageView("bigRedButton");
    shine = imageView("bigRedButtonShine");
    buttonLabel = label(look::text::buttonCaption);
    bigRedButton = View::make<platform::Button>();
    bigRedButton->setAdjustsImageWhenHighlighted(false);
    // The focus ring is a circle of the button's half width.
    bigRedButton->setFocusRingShape({buttonSize / 2, true});  // round and red
    // The title line and the caption at the top, the button in the middle
    // with its housing, shine and touch area on it, the decorations beside
    // it and the cord below.
    addAcross(button3, panel, 40, 40, 8);
    // The order of adding sets the stacking: decorations and cord lowest, then the housing, the
    // button and the shine, with the caption and the touch area added after and on top.
    for (const auto& view : std::vector<std::shared_ptr<View>>{button1, button2, buttonCord, button0, button, shine})
        addPlaced(view, panel);
    addAcross(buttonLabel, panel, 24, 52, 32);
    addPlaced(bigRedButton, panel);
    pin(button, A::CenterX, panel, A::CenterX);
    pin(button, A::Top, panel, A::Top, buttonTop);
    size(button, A::Width, buttonSize);
    size(button, A::Height, buttonSize);
    // The shine and the touch area take the button's edges, so both follow its size and place.
    qlm_layout::pinEdges(shine, button);
    qlm_layout::pinEdges(bigRedButton, button);
    pin(button0, A::CenterX, button, A::CenterX);
    pin(button0, A::CenterY, button, A::CenterY);
    // The housing is 180 + 2 × 30 = 240 square, centred on the button.
    size(button0, A::Width, buttonSize + 2 * housingMargin);
    size(button0, A::Height, buttonSize + 2 * housingMargin);
    pin(button1, A::Left, panel, A::Left, 24);
    pin(button2, A::Right, panel, A::Right, -24);
    for (const auto& decoration : {button1, button2}) {
        pin(decoration, A::Top, button, A::Top, 60);
        size(decoration, A::Width, 40);
        size(decoration, A::Height, 60);
    }
    pin(buttonCord, A::CenterX, panel, A::CenterX);
    // The cord hangs 28 below the button's bottom edge, centred on the panel.
    pin(buttonCord, A::Top, button, A::Bottom, 28);
    size(buttonCord, A::Width, 24);
    size(buttonCord, A::Height, 60);
    // At priority 888 this constraint holds the panel's bottom 24 above the screen's bottom and
    // outranks the second one at 500, which would put the bottom 424 below the screen, its top 24
    // past the edge. Once it is released, the lower one parks the panel out of sight.
    bottomConstraint =
        LayoutConstraint::equal(panel, LayoutAttribute::Bottom, root, LayoutAttribute::Bottom, -panelBottomMargin, 888);
    LayoutConstraint::activate({
        bottomConstraint,
        LayoutConstraint::equal(panel, LayoutAttribute::Bottom, root, LayoutAttribute::Bottom,
                                panelHeight + panelBottomMargin, 500),
        LayoutConstraint::equal(panel, LayoutAttribute::Left, root, LayoutAttribute::Left),
        LayoutConstraint::fixed(panel, LayoutAttribute::Width, screenWidth),
        LayoutConstraint::fixed(panel, LayoutAttribute::Height, panelHeight),
    });

    // A top-right title button that shows only in debug mode; updateDebugButton checks the flag
    // again on each show.
    debugButton = View::make<platform::Button>();
    debugButton->setFrame({screenWidth - 76, 44, 60, 32});
    debugButton->setTitle("DEBUG");
    debugButton->setTitleColor(look::caption);
    debugButton->setHidden(!services_.persistence->debugMode());
    root->addSubview(debugButton);
    // The root becomes the sheet's view only once every layer is in place.
    setView(root);
}

// The vectors keep loadView's order, so the progress manager sees wheel11b twelfth and the
// hexagons left to right. It keeps a reference to this sheet and is owned by it.
void QLMButtonSheetController::setupSheet() {
    wheels = {wheel1, wheel2, wheel3,  wheel4,  wheel5,   wheel6, wheel7,
              wheel8, wheel9, wheel10, wheel11, wheel11b, wheel12};
    hexagons = {hexagon1, hexagon2, hexagon3, hexagon4, hexagon5};
    progressManager = std::make_unique<ProgressManager>(progressBar, hexagons, statusLabel, wheels, *this,
                                                        services_.sound, services_.speech);
    // Touch-down presses the button, touch-up outside or a cancel releases it without a push, and
    // touch-up inside pushes.
    bigRedButton->addTarget(self(), "buttonDown", platform::ControlEvent::TouchDown,
                            &QLMButtonSheetController::buttonDown);
    bigRedButton->addTarget(self(), "buttonUp",
                            platform::ControlEvent::TouchUpOutside | platform::ControlEvent::TouchCancel,
                            &QLMButtonSheetController::buttonUp);
    bigRedButton->addTarget(self(), "buttonPushed", platform::ControlEvent::TouchUpInside,
                            &QLMButtonSheetController::buttonPushed);
}

// --- Showing -----------------------------------------------------------------

void QLMButtonSheetController::show(bool animated) {
    // Texts are refreshed on every show. On a first launch the action for the current screen is
    // sent again, so the sequence starts over from the sheet's step.
    QLMSheet::show(animated);
    updateTexts();
    if (firstLaunch()) resendScreenAction();
}

// Hiding finishes any running progress, drops a held press and resets to the button screen, so
// catchUp later compares the store against buttonScreen.
void QLMButtonSheetController::hide(bool) {
    endShownSteps();
    if (progressManager) progressManager->completeProgress();
    isDown = false;
    currentScreen = Screen::buttonScreen;
}

void QLMButtonSheetController::updateButtonLabel() {
    // The uppercase caption serves as both the visible text and the accessibility label.
    const std::string caption = BKFText::uppercased(localized("PushTheButton"));
    buttonLabel->setText(caption);
    bigRedButton->setAccessibilityLabel(caption);
}

void QLMButtonSheetController::updateTexts() {
    updateButtonLabel();
    updateDebugButton();
}

void QLMButtonSheetController::updateDebugButton() {
    debugButton->setHidden(!services_.persistence->debugMode());
}

void QLMButtonSheetController::showWelcomeText(const std::string& text) {
    // The headline is spoken at once, interrupting any speech; the body is queued after it.
    const auto [headline, body] = sheettexts::splitWelcomeText(text);
    congratulationHeadlineLabel->setText(headline);
    congratulationLabel->setText(body);
    speakAsApp(headline, true);
    speakAsApp(body, false);
}

// --- Sending -------------------------------------------------------------------

void QLMButtonSheetController::send(const QLMRemoteAction& action, QLMRemotePlayer::Completion completion) {
    // Without a remote player nothing is sent and the completion is never called; a missing
    // completion is replaced by one that does nothing.
    auto player = remotePlayer();
    if (!player) return;
    player->apply(
        action, Sender::IOS, completion ? completion : [](std::optional<QLMRemoteAction::ErrorCode>) {});
}

void QLMButtonSheetController::resendScreenAction() {
    // Push and upload both resend the push, so a resent upload starts again from the push. Done,
    // welcome and popup resend the welcome, all with empty text.
    switch (currentScreen) {
        case Screen::buttonScreen: return send(Action::ButtonShowButton{});
        case Screen::buttonScreenPush:
        case Screen::uploadScreen: return send(Action::ButtonPushButton{""});
        case Screen::uploadScreenDone:
        case Screen::uploadScreenWelcome:
        case Screen::uploadScreenPopup: return send(Action::ButtonShowWelcome{""});
        case Screen::uploadScreenLeaveToChat: return send(Action::ButtonLeaveToChat{});
    }
}

void QLMButtonSheetController::catchUp() {
    // The push and the upload are one stretch: the progress runs on in the
    // sheet, whichever of the two the store names.
    const auto stretch = [](Screen screen) {
        return screen == Screen::buttonScreenPush ? Screen::uploadScreen : screen;
    };
    const Screen stored = fromStoredValue(services_.persistence->bigRedButtonScreenState());
    // Whether the archive has a popup displayed at the moment.
    const bool requestUp = services_.archive->displayedPopup.has_value();
    // For example, stored buttonScreenPush against a current uploadScreen sends nothing. Stored
    // uploadScreenPopup with no popup displayed is sent again even when the sheet already shows
    // the popup.
    if (stretch(stored) == stretch(currentScreen) && (stored != Screen::uploadScreenPopup || requestUp)) return;
    // The game flow picks the action that matches the stored screen.
    send(buttonSheetAction(stored));
}

void QLMButtonSheetController::reportUploadPhase(std::int64_t index) {
    // handleRemoteAction takes this action as an uploadScreen switch at `index`.
    send(Action::ButtonStartUploadPhase{index, ""});
}

void QLMButtonSheetController::reportUploadStopped() { send(Action::ButtonStopUploadPhase{""}); }

void QLMButtonSheetController::sendShowWelcome() { send(Action::ButtonShowWelcome{""}); }

void QLMButtonSheetController::sendShowPopup() { send(Action::ButtonShowPopup{}); }

// --- The button ----------------------------------------------------------------

void QLMButtonSheetController::buttonDown() { setButtonPressed(true); }

void QLMButtonSheetController::buttonUp() { setButtonPressed(false); }

// Released first, so the press animation ends whatever the reply. The weak pointer keeps the
// completion from holding the sheet alive, and a failed send springs the button back to rest.
void QLMButtonSheetController::buttonPushed() {
    setButtonPressed(false);
    const std::weak_ptr<QLMButtonSheetController> weak = self();
    send(Action::ButtonPushButton{""}, [weak](std::optional<QLMRemoteAction::ErrorCode> error) {
        if (auto sheet = weak.lock(); sheet && error) sheet->buttonUp();
    });
}

// Sounds play only when the held state actually changes, guarded by isDown, while the animation
// runs on every call. The shine is hidden in both directions.
void QLMButtonSheetController::setButtonPressed(bool down) {
    if (down) {
        if (!isDown) {
            services_.sound->playEffect(SoundEffect::StartScreenButtonDown);
            isDown = true;
        }
        View::animate(pressSeconds, 0, platform::AnimationCurve::EaseInOut,
                      [this] { button->setTransform(platform::Transform::scale(pressedScale, pressedScale)); });
    } else {
        if (isDown) {
            services_.sound->playEffect(SoundEffect::StartScreenButtonUp, true);
            isDown = false;
        }
        View::animateWithSpring(releaseSeconds, 0, {0.03, 1.0},
                                [this] { button->setTransform(platform::Transform::scale(1, 1)); });
    }
    shine->setHidden(true);
}

// --- Screens ---------------------------------------------------------------------

QLMSheet::Handling QLMButtonSheetController::handleRemoteAction(const QLMRemoteAction& action,
                                                                QLMRemoteAction::Sender) {
    // RestartGame and ButtonShowButton both return to the button screen. Any other action is left
    // for other handlers, reported as NotHandled.
    return std::visit(
        [this](const auto& a) {
            using T = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<T, Action::ButtonPushButton>) {
                switchToScreen(Screen::buttonScreenPush, 0, a.text);
            } else if constexpr (std::is_same_v<T, Action::ButtonStartUploadPhase>) {
                switchToScreen(Screen::uploadScreen, a.index, a.text);
            } else if constexpr (std::is_same_v<T, Action::ButtonStopUploadPhase>) {
                switchToScreen(Screen::uploadScreenDone, 0, a.text);
            } else if constexpr (std::is_same_v<T, Action::ButtonShowWelcome>) {
                // The screen switches without status text, then the welcome labels are filled and
                // spoken.
                switchToScreen(Screen::uploadScreenWelcome, 0, std::nullopt);
                showWelcomeText(a.text);
            } else if constexpr (std::is_same_v<T, Action::RestartGame> ||
                                 std::is_same_v<T, Action::ButtonShowButton>) {
                switchToScreen(Screen::buttonScreen, 0, std::nullopt);
            } else if constexpr (std::is_same_v<T, Action::ButtonShowPopup>) {
                switchToScreen(Screen::uploadScreenPopup, 0, std::nullopt);
            } else if constexpr (std::is_same_v<T, Action::ButtonLeaveToChat>) {
                switchToScreen(Screen::uploadScreenLeaveToChat, 0, std::nullopt);
            } else {
                return Handling::NotHandled;
            }
            return Handling::Handled;
        },
        action.value());
}

// The start mood plays on the button screens, the mood stops during the upload, and the game mood
// plays from the welcome on.
void QLMButtonSheetController::applyMood(Screen screen) {
    switch (screen) {
        case Screen::buttonScreen:
        case Screen::buttonScreenPush: return services_.sound->playMood(Mood::MoodStart);
        case Screen::uploadScreen:
        case Screen::uploadScreenDone: return services_.sound->stopMood(true);
        case Screen::uploadScreenWelcome:
        case Screen::uploadScreenPopup:
        case Screen::uploadScreenLeaveToChat: return services_.sound->playMood(Mood::MoodGame);
    }
}

void QLMButtonSheetController::applyBottomConstraint(Screen screen) {
    // The panel is released on every screen except the button screen, sliding over 4.2 s for the
    // push and moving at once otherwise.
    const bool released = screen != Screen::buttonScreen;
    const double seconds = screen == Screen::buttonScreenPush ? pushPanelSeconds : 0;
    animateConstraints({bottomConstraint}, released, seconds, [] {});
}

// Done hides the welcome only when it is a new screen; a repeated Done leaves the alpha as it is.
// The upload layer always takes 1 minus the welcome's alpha.
void QLMButtonSheetController::updateViews(Screen screen, bool changed) {
    switch (screen) {
        case Screen::uploadScreenWelcome:
        case Screen::uploadScreenPopup:
        case Screen::uploadScreenLeaveToChat: successView->setAlpha(1); break;
        case Screen::uploadScreenDone:
            if (changed) successView->setAlpha(0);
            break;
        default: successView->setAlpha(0); break;
    }
    uploadView->setAlpha(1 - successView->alpha());
}

// A new uploadScreen resets the progress, while a repeated one advances it to phaseIndex. The push
// path arrives here with changed set, so it resets.
void QLMButtonSheetController::updateProgress(Screen screen, bool changed, std::int64_t phaseIndex) {
    if (!progressManager) return;
    switch (screen) {
        case Screen::uploadScreenDone:
        case Screen::uploadScreenWelcome:
        case Screen::uploadScreenPopup:
        case Screen::uploadScreenLeaveToChat: return progressManager->completeProgress();
        case Screen::buttonScreen:
        case Screen::buttonScreenPush: return progressManager->cancelProgress();
        case Screen::uploadScreen:
            if (changed) return progressManager->resetProgress();
            return progressManager->advanceProgress(phaseIndex, false);
    }
}

void QLMButtonSheetController::switchToScreen(Screen screen, std::int64_t phaseIndex,
                                              const std::optional<std::string>& statusText) {
    // Any status text is shown first, whatever the screen.
    if (statusText && progressManager) progressManager->showStatusText(*statusText);
    // Worked out before any step below moves currentScreen.
    const bool changed = currentScreen != screen;
    applyMood(screen);
    applyBottomConstraint(screen);
    updateViews(screen, changed);
    updateProgress(screen, changed, phaseIndex);
    switch (screen) {
        case Screen::buttonScreen: speakAsApp(buttonLabel->text(), true); break;
        // The push plays its swish and presses the button, then releases it on a later turn. It
        // records the push so the nested call counts the upload as a change, then runs the upload.
        // Returning skips the final assignment, so the sheet ends on uploadScreen.
        case Screen::buttonScreenPush: {
            services_.sound->playEffect(SoundEffect::StartScreenSwishToWheels);
            buttonDown();
            later(0, Until::Gone, [this] { buttonUp(); });
            currentScreen = Screen::buttonScreenPush;
            return switchToScreen(Screen::uploadScreen, 0, statusText);
        }
        // The welcome and the popup carry the story on, shown or not.
        case Screen::uploadScreenDone:
            // Done sends the welcome after 1.2 s, and the welcome sends the popup after 1.95 s.
            later(welcomeDelay, Until::Gone, [this] { sendShowWelcome(); });
            break;
        case Screen::uploadScreenWelcome:
            later(popupDelay, Until::Gone, [this] { sendShowPopup(); });
            break;
        default: break;
    }
    // Recorded last, so every step above compares the new screen with the previous one.
    currentScreen = screen;
}
