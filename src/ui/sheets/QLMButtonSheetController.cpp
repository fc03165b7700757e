#include "ui/sheets/QLMButtonSheetController.hpp"

#include <array>
#include <variant>

#include "audio/SoundManager.hpp"
#include "audio/SpeechManager.hpp"
#include "platform/ui/Window.hpp"
#include "ui/controls/Look.hpp"
#include "ui/sheets/QLMSheetTexts.hpp"
#include "utilities/BKFString.hpp"
#include "utilities/BKFText.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

using platform::Color;
using platform::ImageView;
using platform::Label;
using platform::LayoutAttribute;
using platform::LayoutConstraint;
using platform::Rect;
using platform::View;
using Action = QLMRemoteAction;
using Sender = QLMRemoteAction::Sender;

constexpr double pushPanelSeconds = 4.2;
constexpr double welcomeDelay = 1.2;
constexpr double popupDelay = 1.95;
constexpr double pressSeconds = 0.1;
constexpr double releaseSeconds = 0.3;
constexpr double pressedScale = 0.96;

// Screen metrics of the start sheet.
constexpr double screenWidth = look::phoneSize.width;
constexpr double screenHeight = look::phoneSize.height;
constexpr double panelHeight = 400;
constexpr double panelBottomMargin = 24;
constexpr double buttonSize = 180;

std::shared_ptr<ImageView> imageView(const char* name, Rect frame) {
    auto view = View::make<ImageView>();
    view->setImageNamed(name);
    view->setContentMode(platform::ContentMode::ScaleAspectFit);
    view->setFrame(frame);
    view->setUserInteractionEnabled(false);
    return view;
}

std::shared_ptr<Label> label(Rect frame, double size, Color colour, bool bold = false) {
    auto view = View::make<Label>();
    view->setFrame(frame);
    view->setFontSize(size);
    view->setBold(bold);
    view->setTextColor(colour);
    view->setTextAlignment(platform::TextAlignment::Center);
    view->setNumberOfLines(0);
    view->setUserInteractionEnabled(false);
    return view;
}

void speakAsApp(const std::string& text, bool interrupt) {
    SpeechManager::shared().addUtterance(text, SpeechManager::VoiceType::App, true, interrupt,
                                         QLMSheetIdentifier::Button);
}

}  // namespace

QLMButtonSheetController::Screen QLMButtonSheetController::fromStoredValue(std::int64_t value) {
    return buttonSheetScreen(value).value_or(Screen::buttonScreen);
}

QLMButtonSheetController::QLMButtonSheetController()
    : currentScreen(fromStoredValue(GeneralPersistence::shared().bigRedButtonScreenState())) {}

std::shared_ptr<QLMButtonSheetController> QLMButtonSheetController::self() {
    return std::static_pointer_cast<QLMButtonSheetController>(shared_from_this());
}

// --- Layout -------------------------------------------------------------------

void QLMButtonSheetController::loadView() {
    auto root = View::make<View>(Rect{0, 0, screenWidth, screenHeight});
    root->setBackgroundColor(look::background);
    root->addSubview(imageView("starfield", {0, 0, screenWidth, screenHeight}));

    // The upload: the wheel works at the top, the hexagons, the bar and the
    // status line below them.
    uploadView = View::make<View>(Rect{0, 0, screenWidth, screenHeight});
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
    for (std::size_t i = 0; i < wheelOutlets.size(); ++i) {
        *wheelOutlets[i] = imageView(wheelPlaces[i].first, wheelPlaces[i].second);
        uploadView->addSubview(*wheelOutlets[i]);
    }
    std::array<std::shared_ptr<ImageView>*, 5> hexagonOutlets{&hexagon1, &hexagon2, &hexagon3, &hexagon4, &hexagon5};
    constexpr double hexagonWidth = 48, hexagonHeight = 54, hexagonGap = 12, hexagonTop = 452;
    const double hexagonLeft = (screenWidth - (5 * hexagonWidth + 4 * hexagonGap)) / 2;
    for (std::size_t i = 0; i < hexagonOutlets.size(); ++i) {
        const Rect slot{hexagonLeft + static_cast<double>(i) * (hexagonWidth + hexagonGap), hexagonTop, hexagonWidth,
                        hexagonHeight};
        uploadView->addSubview(imageView("hexagonDark", slot));
        *hexagonOutlets[i] = imageView("hexagonLit", slot);
        (*hexagonOutlets[i])->setAlpha(0);
        uploadView->addSubview(*hexagonOutlets[i]);
    }
    progressBar = View::make<platform::ProgressView>();
    progressBar->setFrame({40, 530, screenWidth - 80, 10});
    progressBar->setCornerRadius(5);
    progressBar->setTrackTintColor(look::caption);
    progressBar->setProgressTintColor(look::brandRed);
    progressBar->setClipsToBounds(true);
    uploadView->addSubview(progressBar);
    statusLabel = label({24, 556, screenWidth - 48, 72}, look::captionSize, look::caption, true);
    uploadView->addSubview(statusLabel);
    root->addSubview(uploadView);

    // The welcome.
    successView = View::make<View>(Rect{0, 0, screenWidth, screenHeight});
    successView->setAlpha(0);
    successView->addSubview(imageView("mascot", {(screenWidth - 150) / 2, 150, 150, 150}));
    congratulationHeadlineLabel = label({24, 330, screenWidth - 48, 64}, 28, Color::whiteColor(), true);
    congratulationLabel = label({32, 398, screenWidth - 64, 96}, 17, look::caption);
    successView->addSubview(congratulationHeadlineLabel);
    successView->addSubview(congratulationLabel);
    root->addSubview(successView);

    // The button panel: it sits at the bottom while the button waits and
    // slides out below the screen when the button is pushed (its bottom
    // constraint gives way to the one that parks it off screen).
    auto panel = View::make<View>(Rect{0, screenHeight - panelHeight - panelBottomMargin, screenWidth, panelHeight});
    panel->setBackgroundColor(look::panel);
    panel->setCornerRadius(28);
    panel->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(panel);
    const double buttonLeft = (screenWidth - buttonSize) / 2;
    constexpr double buttonTop = 96;
    button0 = imageView("bigRedButtonHousing", {buttonLeft - 30, buttonTop - 30, buttonSize + 60, buttonSize + 60});
    button1 = imageView("buttonDecoLeft", {24, buttonTop + 60, 40, 60});
    button2 = imageView("buttonDecoRight", {screenWidth - 64, buttonTop + 60, 40, 60});
    button3 = imageView("titleLine", {40, 40, screenWidth - 80, 8});
    buttonCord = imageView("bigRedButtonCord", {(screenWidth - 24) / 2, buttonTop + buttonSize + 28, 24, 60});
    button = imageView("bigRedButton", {buttonLeft, buttonTop, buttonSize, buttonSize});
    shine = imageView("bigRedButtonShine", {buttonLeft, buttonTop, buttonSize, buttonSize});
    buttonLabel = label({24, 52, screenWidth - 48, 32}, 17, Color::whiteColor(), true);
    bigRedButton = View::make<platform::Button>();
    bigRedButton->setFrame({buttonLeft, buttonTop, buttonSize, buttonSize});
    bigRedButton->setAdjustsImageWhenHighlighted(false);
    bigRedButton->setFocusRingShape({buttonSize / 2, true});  // round and red
    for (const auto& view : std::vector<std::shared_ptr<View>>{button3, button1, button2, buttonCord, button0, button,
                                                               shine, buttonLabel, bigRedButton})
        panel->addSubview(view);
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

    debugButton = View::make<platform::Button>();
    debugButton->setFrame({screenWidth - 76, 44, 60, 32});
    debugButton->setTitle("DEBUG");
    debugButton->setTitleColor(look::caption);
    debugButton->setHidden(!GeneralPersistence::shared().debugMode());
    root->addSubview(debugButton);
    setView(root);
}

void QLMButtonSheetController::setupSheet() {
    wheels = {wheel1, wheel2, wheel3,  wheel4,  wheel5,   wheel6, wheel7,
              wheel8, wheel9, wheel10, wheel11, wheel11b, wheel12};
    hexagons = {hexagon1, hexagon2, hexagon3, hexagon4, hexagon5};
    progressManager = std::make_unique<ProgressManager>(progressBar, hexagons, statusLabel, wheels, *this);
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
    QLMSheet::show(animated);
    updateTexts();
    if (firstLaunch()) resendScreenAction();
}

void QLMButtonSheetController::hide(bool) {
    endShownSteps();
    if (progressManager) progressManager->completeProgress();
    isDown = false;
    currentScreen = Screen::buttonScreen;
}

void QLMButtonSheetController::updateButtonLabel() {
    const std::string caption = BKFText::uppercased(localized("PushTheButton"));
    buttonLabel->setText(caption);
    bigRedButton->setAccessibilityLabel(caption);
}

void QLMButtonSheetController::updateTexts() {
    updateButtonLabel();
    updateDebugButton();
}

void QLMButtonSheetController::updateDebugButton() {
    debugButton->setHidden(!GeneralPersistence::shared().debugMode());
}

void QLMButtonSheetController::showWelcomeText(const std::string& text) {
    const auto [headline, body] = sheettexts::splitWelcomeText(text);
    congratulationHeadlineLabel->setText(headline);
    congratulationLabel->setText(body);
    speakAsApp(headline, true);
    speakAsApp(body, false);
}

// --- Sending -------------------------------------------------------------------

void QLMButtonSheetController::send(const QLMRemoteAction& action, QLMRemotePlayer::Completion completion) {
    auto player = remotePlayer();
    if (!player) return;
    player->apply(
        action, Sender::IOS, completion ? completion : [](std::optional<QLMRemoteAction::ErrorCode>) {});
}

void QLMButtonSheetController::resendScreenAction() {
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

void QLMButtonSheetController::reportUploadPhase(std::int64_t index) {
    send(Action::ButtonStartUploadPhase{index, ""});
}

void QLMButtonSheetController::reportUploadStopped() { send(Action::ButtonStopUploadPhase{""}); }

void QLMButtonSheetController::sendShowWelcome() { send(Action::ButtonShowWelcome{""}); }

void QLMButtonSheetController::sendShowPopup() { send(Action::ButtonShowPopup{}); }

// --- The button ----------------------------------------------------------------

void QLMButtonSheetController::buttonDown() { setButtonPressed(true); }

void QLMButtonSheetController::buttonUp() { setButtonPressed(false); }

void QLMButtonSheetController::buttonPushed() {
    setButtonPressed(false);
    const std::weak_ptr<QLMButtonSheetController> weak = self();
    send(Action::ButtonPushButton{""}, [weak](std::optional<QLMRemoteAction::ErrorCode> error) {
        if (auto sheet = weak.lock(); sheet && error) sheet->buttonUp();
    });
}

void QLMButtonSheetController::setButtonPressed(bool down) {
    if (down) {
        if (!isDown) {
            SoundManager::shared().playEffect(SoundEffect::StartScreenButtonDown);
            isDown = true;
        }
        View::animate(pressSeconds, 0, platform::AnimationCurve::EaseInOut,
                      [this] { button->setTransform(platform::Transform::scale(pressedScale, pressedScale)); });
    } else {
        if (isDown) {
            SoundManager::shared().playEffect(SoundEffect::StartScreenButtonUp, true);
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

void QLMButtonSheetController::applyMood(Screen screen) {
    switch (screen) {
        case Screen::buttonScreen:
        case Screen::buttonScreenPush: return SoundManager::shared().playMood(Mood::MoodStart);
        case Screen::uploadScreen:
        case Screen::uploadScreenDone: return SoundManager::shared().stopMood(true);
        case Screen::uploadScreenWelcome:
        case Screen::uploadScreenPopup:
        case Screen::uploadScreenLeaveToChat: return SoundManager::shared().playMood(Mood::MoodGame);
    }
}

void QLMButtonSheetController::applyBottomConstraint(Screen screen) {
    const bool released = screen != Screen::buttonScreen;
    const double seconds = screen == Screen::buttonScreenPush ? pushPanelSeconds : 0;
    animateConstraints({bottomConstraint}, released, seconds, [] {});
}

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
    if (statusText && progressManager) progressManager->showStatusText(*statusText);
    const bool changed = currentScreen != screen;
    applyMood(screen);
    applyBottomConstraint(screen);
    updateViews(screen, changed);
    updateProgress(screen, changed, phaseIndex);
    switch (screen) {
        case Screen::buttonScreen: speakAsApp(buttonLabel->text(), true); break;
        case Screen::buttonScreenPush: {
            SoundManager::shared().playEffect(SoundEffect::StartScreenSwishToWheels);
            buttonDown();
            later(0, Until::Gone, [this] { buttonUp(); });
            currentScreen = Screen::buttonScreenPush;
            return switchToScreen(Screen::uploadScreen, 0, statusText);
        }
        // The welcome and the popup carry the story on, shown or not.
        case Screen::uploadScreenDone:
            later(welcomeDelay, Until::Gone, [this] { sendShowWelcome(); });
            break;
        case Screen::uploadScreenWelcome:
            later(popupDelay, Until::Gone, [this] { sendShowPopup(); });
            break;
        default: break;
    }
    currentScreen = screen;
}
