#include "ui/app/QLMMainViewController.hpp"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <variant>

#include "audio/SoundManager.hpp"
#include "audio/SpeechManager.hpp"
#include "game/GeneralPersistenceArchive.hpp"
#include "game/QLMGameFlowController.hpp"
#include "game/QLMRemotePlayer.hpp"
#include "platform/Console.hpp"
#include "platform/ui/Accessibility.hpp"
#include "platform/ui/Application.hpp"
#include "story/engine/TWNCommand.hpp"
#include "story/state/TWNPrebuiltStory.hpp"
#include "ui/app/AppDelegate.hpp"
#include "ui/app/QLMMainScreenRules.hpp"
#include "ui/app/QLMTranscriptGenerator.hpp"
#include "ui/chat/QLMChatSheetController.hpp"
#include "ui/sheets/QLMMenuSheetController.hpp"
#include "ui/sheets/QLMPopupSheetController.hpp"
#include "ui/sheets/QLMSwipeSheetController.hpp"
#include "utilities/BKFConvenience.hpp"
#include "utilities/BKFDebugLog.hpp"
#include "utilities/BKFString.hpp"
#include "utilities/BKFText.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

using platform::LayoutAttribute;
using platform::LayoutConstraint;
using platform::View;
using Identifier = QLMSheet::Identifier;
using Action = QLMRemoteAction;
using Sender = QLMRemoteAction::Sender;
using ErrorCode = QLMRemoteAction::ErrorCode;
using M = QLMMainViewController;

GeneralPersistence& persistence() { return GeneralPersistence::shared(); }
void play(SoundEffect effect, bool allowRepeat = false) { SoundManager::shared().playEffect(effect, allowRepeat); }
void stopSpeech() { SpeechManager::shared().stopSpeaking(platform::media::SpeechBoundary::Immediate, true); }
void delay(double seconds, std::function<void()> closure) { BKFConvenience::delay(seconds, std::move(closure)); }

/// Whether the story, or the built-in content from the current story on,
/// holds a passage of that name.
bool passageExists(const QLMGameFlowController& flow, const std::string& name) {
    const auto* story = flow.story();
    if (!story) return false;
    const auto language = LocalizationManager::shared().languageCode();
    if (TWNStory::findPassage(name, story->passages, language)) return true;
    const auto storyId = TWNPassage::splitKey(flow.currentPassageKey()).storyId;
    return TWNPrebuiltStory::passageForKeyInAnyStory(name, storyId, language).has_value();
}

std::string passageNameOf(const std::string& key) { return key.substr(0, key.find("\u00A7")); }

/// Takes the story out of its ending: no end game, end screen, clock or
/// submitted backward code.
void leaveEnding(QLMGameFlowController& flow) {
    flow.changeVariable("$submittedBackwardCode", TWNValue::boolValue(false));
    flow.setEndGame(false);
    for (const char* name : {"$endGameFinished", "$endScreen", "$hideClockAgain"})
        flow.changeVariable(name, TWNValue::boolValue(false));
}

const platform::Color kBackground = platform::Color::rgb(0x0E1220);
const platform::Color kCaption = platform::Color::rgb(0xC9CFDB);

/// The debug passage cycle.
const char* const kDebugPassages[6] = {"99 Prozent",
                                       "Ok Notifications",
                                       "Probiere das n\u00E4chste Exponat",
                                       "Unwahrscheinlich. Such weiter",
                                       "Ja, ja. Ich habe schon verstanden",
                                       "Last"};

}  // namespace

// --- Creation and layout ------------------------------------------------------------------

std::shared_ptr<QLMMainViewController> QLMMainViewController::create(
    std::shared_ptr<QLMGameFlowController> gameFlow, std::map<Identifier, SheetFactory> sheets,
    std::shared_ptr<QLMDesktopServices> services) {
    return std::shared_ptr<QLMMainViewController>(
        new QLMMainViewController(std::move(gameFlow), std::move(sheets), std::move(services)));
}

QLMMainViewController::QLMMainViewController(std::shared_ptr<QLMGameFlowController> gameFlow,
                                             std::map<Identifier, SheetFactory> sheets,
                                             std::shared_ptr<QLMDesktopServices> services)
    : BaseViewController(std::move(gameFlow)),
      uiState(persistence().uiState()),
      sheetFactories_(std::move(sheets)),
      services_(services ? std::move(services) : std::make_shared<QLMDesktopServices>()) {}

QLMMainViewController::~QLMMainViewController() {
    disconnectSheets();
    if (const auto timer = endGameTimer.lock()) timer->invalidate();
    if (const auto timer = autoPlayTimer.lock()) timer->invalidate();
}

std::shared_ptr<QLMMainViewController> QLMMainViewController::self() {
    return std::static_pointer_cast<QLMMainViewController>(shared_from_this());
}
std::weak_ptr<QLMMainViewController> QLMMainViewController::weakSelf() { return self(); }

void QLMMainViewController::later(double seconds, std::function<void(QLMMainViewController&)> step) {
    // Delayed steps never keep the screen alive; a screen that is gone
    // skips them.
    std::weak_ptr<QLMMainViewController> weak = weakSelf();
    delay(seconds, [weak, step = std::move(step)] {
        if (const auto screen = weak.lock()) step(*screen);
    });
}

void QLMMainViewController::loadView() {
    const auto root = View::make<View>(platform::Rect{0, 0, 375, 812});
    root->setBackgroundColor(kBackground);
    setView(root);

    // One container per sheet, in drawing order. Each fills the screen
    // (the chat under the title bar); its presentation constraint pulls it
    // below the screen while the sheet is hidden.
    const auto addContainer = [&](Identifier identifier, double top, double height) {
        const auto box = View::make<View>(platform::Rect{0, top, 375, height});
        box->setClipsToBounds(true);
        box->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(box);
        containers_[identifier] = box;
        LayoutConstraint::activate({
            LayoutConstraint::equal(box, LayoutAttribute::Left, root, LayoutAttribute::Left),
            LayoutConstraint::fixed(box, LayoutAttribute::Width, 375),
            LayoutConstraint::fixed(box, LayoutAttribute::Height, height),
            LayoutConstraint::equal(box, LayoutAttribute::Top, root, LayoutAttribute::Top, top, 500),
        });
        const auto hidden = LayoutConstraint::equal(box, LayoutAttribute::Top, root, LayoutAttribute::Top, 812,
                                                    hiddenPriority);
        hidden->setActive(true);
        box->setHidden(true);
        return hidden;
    };
    chatConstraint = addContainer(Identifier::Chat, 64, 748);
    // The sheets over the chat hide it while they are up.
    const auto opaque = [&](Identifier identifier) { containers_[identifier]->setBackgroundColor(kBackground); };
    swipeContstraint = addContainer(Identifier::Swipe, 0, 812);
    // The dimming over the chat, under the sheets that come over it.
    fadeView = View::make<View>(platform::Rect{0, 0, 375, 812});
    fadeView->setBackgroundColor(platform::Color::rgb(0x000000, 0.6));
    fadeView->setHidden(true);
    fadeView->setAlpha(0);
    root->addSubview(fadeView);
    archiveConstraint = addContainer(Identifier::Archive, 64, 748);
    cancelTripConstraint = addContainer(Identifier::CancelTrip, 64, 748);
    creditsConstraint = addContainer(Identifier::Credits, 64, 748);
    endConstraint = addContainer(Identifier::End, 0, 812);
    buttonViewControllerHeightConstraint = addContainer(Identifier::Button, 0, 812);
    for (const auto identifier : {Identifier::Archive, Identifier::CancelTrip, Identifier::Credits, Identifier::End})
        opaque(identifier);

    scrollShadowTop = View::make<platform::ImageView>(platform::Image::named("scrollShadowTop"));
    scrollShadowTop->setFrame({0, 64, 375, 24});
    scrollShadowTop->setUserInteractionEnabled(false);
    root->addSubview(scrollShadowTop);
    scrollShadowBottom = View::make<platform::ImageView>(platform::Image::named("scrollShadowBottom"));
    scrollShadowBottom->setFrame({0, 788, 375, 24});
    scrollShadowBottom->setUserInteractionEnabled(false);
    root->addSubview(scrollShadowBottom);

    // The frame: the title bar over the sheets, lifted away on the start and
    // end screens.
    const auto bar = View::make<View>(platform::Rect{0, 0, 375, 64});
    bar->setBackgroundColor(kBackground);
    bar->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(bar);
    // At priority 888 it holds the bar in place; at 1 the bar leaves upwards.
    frameBottomConstraint = LayoutConstraint::equal(bar, LayoutAttribute::Top, root, LayoutAttribute::Top, 0,
                                                    hiddenPriority);
    LayoutConstraint::activate({LayoutConstraint::equal(bar, LayoutAttribute::Top, root, LayoutAttribute::Top, -64, 500),
                                LayoutConstraint::equal(bar, LayoutAttribute::Left, root, LayoutAttribute::Left),
                                LayoutConstraint::fixed(bar, LayoutAttribute::Width, 375),
                                LayoutConstraint::fixed(bar, LayoutAttribute::Height, 64)});
    frameBottomConstraint->setActive(true);
    screenTitleLabel = View::make<platform::Label>(platform::Rect{64, 16, 247, 36});
    screenTitleLabel->setTextColor(kCaption);
    screenTitleLabel->setFontSize(15);
    screenTitleLabel->setTextAlignment(platform::TextAlignment::Center);
    bar->addSubview(screenTitleLabel);
    titleLine = View::make<platform::ImageView>(platform::Image::named("titleLine"));
    titleLine->setFrame({20, 56, 335, 6});
    bar->addSubview(titleLine);
    speedModeLabel = View::make<platform::Label>(platform::Rect{16, 22, 60, 20});
    speedModeLabel->setText("SPEED");
    speedModeLabel->setFontSize(11);
    speedModeLabel->setTextColor(platform::Color::rgb(0xE0303A));
    speedModeLabel->setHidden(true);
    bar->addSubview(speedModeLabel);

    menuShowConstraint = addContainer(Identifier::Menu, 64, 748);
    opaque(Identifier::Menu);

    menuButton = View::make<platform::Button>(platform::Rect{323, 12, 44, 44});
    menuButton->setImage(platform::Image::named("menuButtonOpen"));
    menuButton->setAccessibilityLabel(localized("Menu"));
    menuButton->addTarget(this, "menuButtonPressed", platform::ControlEvent::TouchUpInside,
                          [this](platform::Control&, platform::ControlEvent) { toggleMenu(); });
    root->addSubview(menuButton);

    debugBackButton = View::make<platform::Button>(platform::Rect{8, 770, 60, 32});
    debugBackButton->setTitle("BACK");
    debugBackButton->addTarget(this, "debugBack", platform::ControlEvent::TouchUpInside,
                               [this](platform::Control&, platform::ControlEvent) { performDebugBack(); });
    root->addSubview(debugBackButton);
    debugSubmitBugButton = View::make<platform::Button>(platform::Rect{307, 770, 60, 32});
    debugSubmitBugButton->setTitle("BUG");
    debugSubmitBugButton->addTarget(this, "debugSendBugMail:", platform::ControlEvent::TouchUpInside,
                                    [this](platform::Control&, platform::ControlEvent) {
                                        if (persistence().isDebugMode()) presentBugReportMail("");
                                    });
    root->addSubview(debugSubmitBugButton);
    debugCharacterTraits = View::make<platform::Label>(platform::Rect{76, 770, 223, 32});
    debugCharacterTraits->setFontSize(9);
    debugCharacterTraits->setTextColor(kCaption);
    root->addSubview(debugCharacterTraits);

    popupFadeView = View::make<View>(platform::Rect{0, 0, 375, 812});
    popupFadeView->setBackgroundColor(platform::Color::rgb(0x000000, 0.7));
    popupFadeView->setHidden(true);
    popupFadeView->setAlpha(0);
    root->addSubview(popupFadeView);
    const auto popupBox = View::make<View>(platform::Rect{0, 0, 375, 812});
    popupBox->setHidden(true);
    root->addSubview(popupBox);
    containers_[Identifier::Popup] = popupBox;
    const auto clockBox = View::make<View>(platform::Rect{0, 0, 0, 0});
    clockBox->setHidden(true);
    root->addSubview(clockBox);
    containers_[Identifier::Clock] = clockBox;

    // The embeddings: every sheet the program has, under its identifier.
    for (const auto identifier : QLMSheet::allSheets) {
        const auto factory = sheetFactories_.find(identifier);
        if (factory == sheetFactories_.end() || !factory->second) continue;
        const auto sheet = factory->second();
        if (!sheet) continue;
        if (const auto menu = std::dynamic_pointer_cast<QLMMenuSheetController>(sheet)) {
            std::weak_ptr<QLMDesktopServices> services = services_;
            menu->canOpenNotificationSettings = [services] {
                const auto desktop = services.lock();
                return desktop && desktop->canOpenNotificationSettings();
            };
        }
        sheetControllers[rawString(identifier)] = sheet;
    }
}

void QLMMainViewController::viewDidLoad() {
    for (const auto& [key, sheet] : sheetControllers) {
        const auto identifier = QLMSheet::identifierFromRaw(key);
        if (identifier) embed(sheet, containers_.at(*identifier));
    }
    BaseViewController::viewDidLoad();
    setRemotePlayerDelegate(true);
}

void QLMMainViewController::setupScreen() {
    connectSheets();
    // addPopupObserver
    observe(rawString(AppDelegate::NotificationIdentifier::CheckPopupToSchedule), nullptr,
            [this](const platform::Notification& notification) { checkPopupToSchedule(notification); });
}

// --- Sheets ---------------------------------------------------------------------------------------

std::shared_ptr<QLMRemotePlayer> QLMMainViewController::remotePlayer() const {
    return gameFlowController() ? gameFlowController()->remotePlayer : nullptr;
}

std::shared_ptr<QLMSheet> QLMMainViewController::sheetController(Identifier identifier) const {
    const auto found = sheetControllers.find(rawString(identifier));
    return found == sheetControllers.end() ? nullptr : found->second;
}

std::shared_ptr<QLMSheet> QLMMainViewController::sheetController(const std::string& name) const {
    const auto sameLetter = [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); };
    for (const auto& [key, sheet] : sheetControllers)
        if (std::ranges::equal(key, name, sameLetter)) return sheet;
    return nullptr;
}

std::shared_ptr<platform::View> QLMMainViewController::container(Identifier identifier) const {
    const auto found = containers_.find(identifier);
    return found == containers_.end() ? nullptr : found->second;
}

void QLMMainViewController::connectSheets() {
    const std::map<std::string, std::shared_ptr<LayoutConstraint>> presentation{
        {"Swipe", swipeContstraint},   {"Menu", menuShowConstraint},
        {"CancelTrip", cancelTripConstraint}, {"Chat", chatConstraint},
        {"Button", buttonViewControllerHeightConstraint}, {"Credits", creditsConstraint},
        {"End", endConstraint},        {"Archive", archiveConstraint},
    };
    const auto delegate = std::static_pointer_cast<QLMSheetDelegate>(self());
    for (const auto& [key, sheet] : sheetControllers) {
        sheet->setDelegate(delegate);
        sheet->setDataSource(std::static_pointer_cast<UserActionDataSource>(gameFlowController()));
        if (const auto constraint = presentation.find(key); constraint != presentation.end())
            sheet->setConstraints({constraint->second});
    }
}

void QLMMainViewController::disconnectSheets() {
    for (const auto& [key, sheet] : sheetControllers) {
        sheet->setDelegate({});
        sheet->setDataSource({});
    }
    sheetControllers.clear();
}

void QLMMainViewController::setSheet(Identifier identifier, bool visible, bool animated,
                                     std::function<void()> completion) {
    if (!completion) completion = [] {};
    const auto sheet = sheetController(identifier);
    if (!sheet) {
        completion();
        return;
    }
    if (identifier == Identifier::Popup)
        for (const auto& [key, each] : sheetControllers) each->setPopupVisible(visible);
    const double duration = animated ? screenChangeAnimationDuration : 0;
    const auto view = sheet->view();
    if (const auto box = view->superview()) box->setHidden(false);
    view->setHidden(false);
    animateSheetConstraints(sheet->constraints(), visible, [sheet, visible] {
        if (!visible && !sheet->constraints().empty()) sheet->view()->setHidden(true);
        sheet->view()->setUserInteractionEnabled(visible);
    }, duration);
    switch (identifier) {
        case Identifier::Popup:
            if (visible) {
                later(0.3, [sheet, completion, duration](M& screen) {
                    screen.fadeSheet(sheet, true, completion, duration);
                });
                sheet->showDeferred(animated);
            } else {
                fadeSheet(sheet, false, completion, duration);
                sheet->hide(animated);
            }
            break;
        case Identifier::Button:
            fadeSheet(sheet, visible, completion, visible ? duration : 0.05);
            if (visible)
                sheet->showDeferred(animated);
            else
                sheet->hide(animated);
            break;
        case Identifier::Chat:
            fadeSheet(sheet, visible, completion, duration);
            if (uiState == QLMUIState::chat && visible && !persistence().menuActive())
                sheet->activateDeferred(animated);
            else
                sheet->deactivate(animated);
            break;
        default:
            fadeSheet(sheet, visible, completion, duration);
            if (visible)
                sheet->showDeferred(animated);
            else
                sheet->hide(animated);
    }
}

void QLMMainViewController::fadeSheet(const std::shared_ptr<QLMSheet>& sheet, bool visible,
                                      std::function<void()> completion, double duration) {
    const auto view = sheet->view();
    if (const auto box = view->superview()) {
        box->setUserInteractionEnabled(visible);
        if (visible) box->setHidden(false);
    }
    const double alpha = visible ? 1.0 : 0.0;
    if (!(duration > 0)) {
        view->setAlpha(alpha);
        view->setHidden(!visible);
        if (completion) completion();
        return;
    }
    view->setHidden(false);
    View::animate(duration, 0, platform::AnimationCurve::EaseInOut, [&] { view->setAlpha(alpha); },
                  [view, visible, completion](bool finished) {
                      if (finished) view->setHidden(!visible);
                      if (completion) completion();
                  });
}

void QLMMainViewController::animateSheetConstraints(
    const std::vector<std::shared_ptr<platform::LayoutConstraint>>& constraints, bool active,
    std::function<void()> completion, double duration) {
    const float priority = active ? shownPriority : hiddenPriority;
    if (duration > 0) {
        std::weak_ptr<QLMMainViewController> weak = weakSelf();
        View::animate(screenChangeAnimationDuration, 0, platform::AnimationCurve::EaseInOut, [&] {
            for (const auto& constraint : constraints) constraint->setPriority(priority);
            if (const auto screen = weak.lock()) screen->view()->layoutIfNeeded();
        }, [completion](bool) {
            if (completion) completion();
        });
        return;
    }
    for (const auto& constraint : constraints) constraint->setPriority(priority);
    if (completion) completion();
}

void QLMMainViewController::setRemotePlayerDelegate(bool active) {
    const auto player = remotePlayer();
    if (!player) return;
    if (active && !isInBackground())
        player->setIosDelegate(std::static_pointer_cast<QLMRemotePlayerDelegate>(self()));
    else
        player->setIosDelegate({});
}

void QLMMainViewController::hideContent(bool animated) {
    if (const auto chat = sheetController(Identifier::Chat)) chat->hide(animated);
}

void QLMMainViewController::setDisplayedPopup(std::optional<PopupData> popup) {
    displayedPopup_ = popup;
    GeneralPersistenceArchive::shared().displayedPopup = std::move(popup);
}

// --- Interface states -------------------------------------------------------------------------

void QLMMainViewController::switchToUIState(QLMUIState state, bool animated, bool hidePopupFade,
                                            std::function<void()> completion) {
    if (!completion) completion = [] {};
    auto& flow = gameFlow();
    const bool clockHiddenAgain = flow.stringValue("$hideClockAgain") == "true";
    if (uiState == QLMUIState::chat && clockHiddenAgain && state != QLMUIState::end) {
        uiState = QLMUIState::end;
        switchToUIState(QLMUIState::end, animated, hidePopupFade, completion);
        return;
    }
    if (uiState == QLMUIState::button && state == QLMUIState::chat) {
        later(0.2, [](M& screen) { screen.reloadChat(false); });
    }
    speedModeLabel->setHidden(!persistence().speedMode());
    if (!flow.endGame() && state == QLMUIState::end && !clockHiddenAgain) {
        switchToUIState(QLMUIState::chat, animated, hidePopupFade, completion);
        return;
    }
    if (flow.endGame() && state != QLMUIState::end && flow.endGameFinished()) persistence().setMenuActive(false);
    startEndGameTimer();
    const QLMUIState previous = uiState;
    if (state != previous || persistence().menuActive()) stopSpeech();
    switch (state) {
        case QLMUIState::chat:
            if (flow.endGameFinished() && !flow.endScreen())
                SoundManager::shared().playMood(Mood::MoodStaticNoise);
            else if (!displayedPopup_)
                SoundManager::shared().playMood(Mood::MoodGame);
            break;
        case QLMUIState::end: NotificationManager::shared().cancelAllNotifications(); break;
        case QLMUIState::button:
            if (persistence().menuActive()) switchToUIState(QLMUIState::chat, animated, hidePopupFade, completion);
            break;
        default: break;
    }
    const bool wasMenu = persistence().menuActive();
    const bool sheetAnimated = animated && !wasMenu;
    uiState = state;
    persistence().setUiState(state);
    setScreenTitle(screenTitle());

    const auto plan = mainscreen::screenPlan(state, persistence().menuActive(), persistence().swipeMode(),
                                             flow.endScreen());
    menuButton->setImage(platform::Image::named(plan.menuButtonImage));
    if (state == QLMUIState::chat) {
        setSheet(Identifier::Chat, true, sheetAnimated);
        setSheet(Identifier::Swipe, plan.swipe, sheetAnimated);
    } else {
        setSheet(Identifier::Chat, plan.chat, sheetAnimated);
        setSheet(Identifier::Swipe, false, sheetAnimated);
    }
    setSheet(Identifier::Archive, plan.archive, sheetAnimated);
    setSheet(Identifier::CancelTrip, plan.cancelTrip, sheetAnimated);
    setSheet(Identifier::Credits, plan.credits, sheetAnimated);
    setSheet(Identifier::End, plan.end, sheetAnimated);
    setSheet(Identifier::Button, plan.button, animated);
    const auto chat = sheetController(Identifier::Chat);
    if (state != QLMUIState::button && chat) {
        chat->view()->setHidden(false);
        chat->view()->setUserInteractionEnabled(true);
    }
    setSheet(Identifier::Menu, plan.menu, animated);

    const bool titleVisible = plan.titleVisible;
    if (sheetAnimated) {
        titleLine->setHidden(false);
        screenTitleLabel->setHidden(false);
        const auto line = titleLine;
        const auto label = screenTitleLabel;
        View::animate(0.1, 0, platform::AnimationCurve::EaseInOut, [&] {
            line->setAlpha(titleVisible ? 1 : 0);
            label->setAlpha(titleVisible ? 1 : 0);
        }, [line, label, titleVisible](bool finished) {
            if (finished && !titleVisible) {
                line->setHidden(true);
                label->setHidden(true);
            }
        });
    } else {
        for (const auto& view : {std::static_pointer_cast<View>(titleLine), std::static_pointer_cast<View>(screenTitleLabel)}) {
            view->setAlpha(titleVisible ? 1 : 0);
            view->setHidden(!titleVisible);
        }
    }

    if (!displayedPopup_) {
        setSheet(Identifier::Popup, false, animated);
    } else {
        if (const auto popup = std::dynamic_pointer_cast<QLMPopupSheetController>(sheetController(Identifier::Popup)))
            popup->setPopupData(displayedPopup_);
        setSheet(Identifier::Popup, true, animated);
    }
    const double d = mainscreen::switchDuration(state, previous, animated, displayedPopup_.has_value());
    if (state == QLMUIState::button && chat) {
        chat->view()->setHidden(true);
        chat->view()->setUserInteractionEnabled(false);
    }
    const bool clockRunning = flow.endGameFinished() && !flow.endScreen() && flow.endGame() &&
                              state == QLMUIState::chat && !clockHiddenAgain;
    menuButton->setEnabled(!clockRunning);
    animateSheetConstraints({frameBottomConstraint}, plan.frameConstraintActive, {}, animated ? 0.2 : 0);
    if (state == QLMUIState::button)
        menuButton->setHidden(true);
    else if (previous == QLMUIState::button)
        menuButton->setHidden(false);
    if (displayedPopup_)
        setPopupFadeViewVisible(true, true, d);
    else if (hidePopupFade)
        setPopupFadeViewVisible(false, true, d);
    setFadeViewVisible(plan.fadeView, true, d);
    setScrollShadowsVisible(plan.scrollShadows, animated);
    if (animated)
        delay(d + 0.2, completion);
    else
        completion();
    if (const auto swipe = std::dynamic_pointer_cast<QLMSwipeSheetController>(sheetController(Identifier::Swipe))) {
        if (persistence().swipeMode())
            swipe->attachGestures(view());
        else
            swipe->detachGestures();
    }
    if (animated && state != previous) play(SoundEffect::SheetWoosh);
    updateAccessibilityFocus();
    flow.didPerformAction(true, "switchToUI");
}

void QLMMainViewController::showContent(const std::string& name) {
    if (const auto state = fromRaw<QLMUIState>(name)) switchToUIState(*state, true, true);
}

void QLMMainViewController::startEndGameTimer() {
    if (const auto timer = endGameTimer.lock()) timer->invalidate();
    endGameTimer.reset();
    if (!gameFlow().endGame() || gameFlow().endGameFinished()) return;
    std::weak_ptr<QLMMainViewController> weak = weakSelf();
    endGameTimer = platform::RunLoop::main().scheduleTimer(5.0, true, [weak](platform::Timer&) {
        if (const auto screen = weak.lock()) screen->checkEndGame();
    });
}

void QLMMainViewController::fadeOut(const std::shared_ptr<View>& view, bool popup, bool animated, double delaySeconds,
                                    bool visible) {
    if (!animated) {
        view->setAlpha(visible ? 1 : 0);
        view->setHidden(!visible);
        return;
    }
    if (popup) view->setUserInteractionEnabled(true);
    view->setHidden(false);
    std::function<void(bool)> done;
    if (!visible) {
        std::weak_ptr<M> weak = weakSelf();
        // A fade-out overtaken by a fade-in leaves the view shown.
        done = [weak, view, popup](bool) {
            const auto screen = weak.lock();
            if (popup && screen && !screen->displayedPopup_) view->setAlpha(0);
            if (view->alpha() != 1.0) view->setHidden(true);
        };
    }
    View::animate(0.2, delaySeconds, platform::AnimationCurve::EaseInOut, [&] { view->setAlpha(visible ? 1 : 0); },
                  done);
}

void QLMMainViewController::setFadeViewVisible(bool visible, bool animated, double delaySeconds) {
    fadeOut(fadeView, false, animated, delaySeconds, visible);
}

void QLMMainViewController::setPopupFadeViewVisible(bool visible, bool animated, double delaySeconds) {
    fadeOut(popupFadeView, true, animated, delaySeconds, visible);
}

void QLMMainViewController::setScrollShadowsVisible(bool visible, bool animated) {
    for (const auto& shadow : {scrollShadowTop, scrollShadowBottom}) {
        if (!animated) {
            shadow->setHidden(!visible);
            shadow->setAlpha(visible ? 1 : 0);
            continue;
        }
        shadow->setHidden(false);
        View::animate(0.3, [&] {
            shadow->setAlpha(visible ? 1 : 0);
            if (!visible) shadow->setHidden(true);
        });
    }
}

void QLMMainViewController::handleSwipeLeft() {
    const auto speak = [](const char* key) {
        SpeechManager::shared().speak(localized(key), SpeechManager::VoiceType::App, true, Identifier::Swipe);
    };
    if (displayedPopup_) {
        if (const auto player = remotePlayer())
            player->apply(Action::PopupDismiss{displayedPopup_->key, 0}, Sender::IOS, [](auto) {});
        play(SoundEffect::ButtonTap);
        return;
    }
    if (persistence().debugMode()) {
        tapButton(0);
        return;
    }
    const auto links = gameFlow().links();
    if (links.empty()) {
        if (gameFlow().autoSwitchLink()) {
            play(SoundEffect::ButtonTap);
            later(0.3, [](M& screen) { screen.tapButton(0); });
        } else {
            speak("noNewMessages");
            play(SoundEffect::ChatImpossibleAction);
        }
        return;
    }
    const auto& content = links.front().content.value();
    if (std::holds_alternative<TWNLink::Content::Text>(content)) {
        tapButton(0);
        play(SoundEffect::ChatButtonTap);
    } else if (const auto* wait = std::get_if<TWNLink::Content::WaitMinutes>(&content)) {
        if (!gameFlow().fireDate() || persistence().speedMode()) {
            tapButton(0);
            play(SoundEffect::ChatButtonTap);
        } else {
            play(SoundEffect::ChatImpossibleAction);
            speak(wait->minutes > 1 ? "noNewMessages" : "justAMoment");
        }
    } else {
        play(SoundEffect::ChatImpossibleAction);
    }
}

void QLMMainViewController::handleSwipeRight() {
    if (displayedPopup_) {
        if (const auto player = remotePlayer())
            player->apply(Action::PopupDismiss{displayedPopup_->key, 1}, Sender::IOS, [](auto) {});
        play(SoundEffect::ButtonTap);
        return;
    }
    swipeAnswer(1);
}

void QLMMainViewController::swipeAnswer(int index) {
    if (gameFlow().links().size() <= static_cast<std::size_t>(index)) {
        play(SoundEffect::ChatImpossibleAction);
        return;
    }
    play(SoundEffect::ChatButtonTap);
    later(0.3, [index](M& screen) { screen.tapButton(index); });
}

void QLMMainViewController::handleSwipeDown() {
    if (displayedPopup_)
        play(SoundEffect::ChatImpossibleAction);
    else
        swipeAnswer(2);
}

void QLMMainViewController::handleSwipeUp() {
    if (displayedPopup_)
        play(SoundEffect::ChatImpossibleAction);
    else
        toggleMenu();
}

// --- Remote actions and popups ----------------------------------------------------------------

QLMRemoteAction QLMMainViewController::performRemoteAction(const QLMRemoteAction& action, Sender,
                                                           QLMRemoteAction::Phase phase) {
    if (phase != QLMRemoteAction::Phase::DuringInterface) throw ErrorCode::wrongInterfacePhase;
    // A sheet may change the table (none does today): walk a copy.
    const auto sheets = sheetControllers;
    for (const auto& [key, sheet] : sheets) {
        try {
            sheet->handleRemoteAction(action, Sender::IOS);
        } catch (const ErrorCode& error) {
            if (error != ErrorCode::notImplemented) throw;
        }
    }
    std::visit(
        [this](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Action::PopupDismiss>) {
                dismissPopup(value.passageKey, value.buttonIndex);
            } else if constexpr (std::is_same_v<T, Action::PopupShow>) {
                showPopup(value.passageKey);
            } else if constexpr (std::is_same_v<T, Action::TappedLink>) {
                reloadChat(true);
            } else if constexpr (std::is_same_v<T, Action::ActivateReferenceDate>) {
                scheduleNewMessagesNotification();
            } else if constexpr (std::is_same_v<T, Action::ProcessCommand>) {
                const auto* command = std::get_if<TWNPassage::OutputElement::Command>(&value.element.value());
                const auto kind = command ? fromRaw<TWNCommand>(command->name) : std::nullopt;
                if (!kind) throw ErrorCode::malformedCommand;
                if (*kind == TWNCommand::ScheduleCancelTripNotification) startEndGameTimer();
            } else if constexpr (std::is_same_v<T, Action::CancelTripEnteredCode>) {
                handleEnteredCode(value.code);
            } else if constexpr (std::is_same_v<T, Action::RestartGame>) {
                restartGame();
            } else if constexpr (std::is_same_v<T, Action::ButtonLeaveToChat>) {
                switchToChatLater();
            }
        },
        action.value());
    return action;
}

void QLMMainViewController::showPopupFromIOS(const std::string& passageKey) {
    if (const auto player = remotePlayer()) player->apply(Action::PopupShow{passageKey, std::nullopt}, Sender::IOS, [](auto) {});
}

void QLMMainViewController::showPopup(const std::string& passageKey) {
    const auto sheet = sheetController(Identifier::Popup);
    if (!sheet) throw ErrorCode::viewCouldNotBeLoaded;
    if (displayedPopup_ && displayedPopup_->key == passageKey) {
        debugLog({"Popup is already visible"});
        return;
    }
    if (passageKey == "PopupNewMessagesArrived" && displayedPopup_) {
        delayedPopup = passageKey;
        return;
    }
    const auto data = gameFlow().popupData(passageKey, std::nullopt);
    if (sheet->isShowingDelayed()) {
        later(0.2, [sheet, data](M& screen) { screen.presentPopup(sheet, data); });
    } else {
        presentPopup(sheet, data);
    }
}

void QLMMainViewController::presentPopup(const std::shared_ptr<QLMSheet>& sheet, const PopupData& data) {
    if (!data.showsOnIOS) return;
    play(data.type == QLMButtonType::GreenSmall ? SoundEffect::PopupPositive : SoundEffect::PopupNegative);
    setDisplayedPopup(data);
    if (const auto popup = std::dynamic_pointer_cast<QLMPopupSheetController>(sheet)) popup->setPopupData(data);
    switchToUIState(uiState, true, true);
}

void QLMMainViewController::dismissPopup(const std::string& passageKey, std::int64_t buttonIndex) {
    if (!displayedPopup_ || displayedPopup_->key != passageKey) throw ErrorCode::wrongState;
    // Only the two buttons a popup has: anything else is refused before
    // the popup is touched.
    if (buttonIndex != 0 && buttonIndex != 1) throw ErrorCode::wrongState;
    setDisplayedPopup(std::nullopt);
    menuButton->setEnabled(true);
    if (buttonIndex == 0)
        popupFirstButtonPressed(passageKey);
    else
        popupSecondButtonPressed(passageKey);
    if (const auto chat = sheetController(Identifier::Chat)) chat->show(false);
    std::weak_ptr<QLMMainViewController> weak = weakSelf();
    setSheet(Identifier::Popup, false, true, [weak] {
        const auto screen = weak.lock();
        if (!screen) return;
        screen->later(0.1, [](M& again) {
            if (!again.delayedPopup.empty()) {
                try {
                    again.showPopupFromIOS(again.delayedPopup);
                } catch (const ErrorCode&) {
                }
                again.delayedPopup.clear();
            } else {
                again.switchToUIState(persistence().uiState(), true, true);
            }
        });
    });
}

void QLMMainViewController::popupFirstButtonPressed(const std::string& passageKey) {
    if (passageNameOf(passageKey) == "PopupNewMessagesArrived") persistence().actionIdentifier.reset();
}

void QLMMainViewController::popupSecondButtonPressed(const std::string& passageKey) {
    const auto name = passageNameOf(passageKey);
    if (name == "PopupNewMessagesArrived") {
        if (const auto chat = sheetController(Identifier::Chat)) chat->setControllerWillLeave(true);
        persistence().actionIdentifier = "";
        openChatForNewMessages();
    } else if (name == "PopupResetCancelTrip2") {
        gameFlow().changeVariable("$submittedBackwardCode", TWNValue::boolValue(true));
        if (const auto timer = endGameTimer.lock()) timer->invalidate();
        endGameTimer.reset();
    } else if (name == "PopupBooked" || name == "PopupSubmittedCorrectCode") {
        play(SoundEffect::ClockStart);
        switchToUIState(QLMUIState::chat, true, true);
    } else if (name == "PopupSubmittedCheatNPNPN") {
        play(SoundEffect::Panic);
    }
}

void QLMMainViewController::sheetButtonPressed(Identifier identifier, int index) {
    if (identifier == Identifier::Popup) {
        if (displayedPopup_) dismissPopup(displayedPopup_->key, index);
        return;
    }
    menuButton->setEnabled(true);
    throw ErrorCode::notImplemented;
}

bool QLMMainViewController::scheduleNewMessagesNotification() {
    NotificationManager::shared().delegate = std::static_pointer_cast<NotificationManagerDelegate>(self());
    return gameFlow().scheduleNewMessagesNotification();
}

void QLMMainViewController::openChatForNewMessages() {
    scheduleNewMessages = false;
    persistence().setChatDisplayedElementCount(0);
    const bool wasMenu = persistence().menuActive();
    if (uiState == QLMUIState::chat) {
        persistence().setMenuActive(false);
        if (!wasMenu) {
            uiState = QLMUIState::chat;
            const auto popup = sheetController(Identifier::Popup);
            if (!popup) return;
            std::weak_ptr<QLMMainViewController> weak = weakSelf();
            const auto follow = [weak] {
                if (const auto screen = weak.lock()) screen->followFirstAnswer();
            };
            if (popup->isShowing())
                setSheet(Identifier::Popup, false, true, follow);
            else
                delay(0.3, follow);
            return;
        }
    }
    persistence().setMenuActive(false);
    std::weak_ptr<M> weak = weakSelf();
    switchToUIState(QLMUIState::chat, true, true, [weak] {
        if (const auto screen = weak.lock()) screen->later(0.2, [](M& again) {
            if (persistence().actionIdentifier == std::optional<std::string>("")) again.openChatForNewMessages();
        });
    });
}

void QLMMainViewController::handleEnteredCode(const std::string& code) {
    if (code == QLMGameFlowController::hiddenCode) {
        if (const auto chat = std::dynamic_pointer_cast<QLMChatSheetController>(sheetController(Identifier::Chat)))
            chat->chatShowCoordinator->setDisplayedElementCount(0);
    }
    if (code == gameFlow().stringValue("$AUTOcheatWXWXW") && persistence().playedGames() >= 1 &&
        persistence().soundEffectsVolume() == 1.0) {
        gameFlow().switchToPassage("Ja, ja. Ich habe schon verstanden\u00A7\u00A7\u00A70");
        reloadChat(false);
    }
    storyDidUpdate();
}

void QLMMainViewController::toggleMenu() {
    if (interactionBlocked) {
        play(SoundEffect::ChatImpossibleAction, true);
        return;
    }
    play(SoundEffect::ButtonOpenCloseMenuTap, true);
    if (uiState == QLMUIState::chat || uiState == QLMUIState::end)
        persistence().setMenuActive(!persistence().menuActive());
    if (persistence().menuActive())
        switchToUIState(uiState, true, false);
    else
        switchToUIState(gameFlow().endScreen() ? QLMUIState::end : QLMUIState::chat, true, false);
}

void QLMMainViewController::updateAccessibilityFocus() {
    for (const auto& [key, sheet] : sheetControllers) sheet->view()->setAccessibilityElementsHidden(true);
    const auto announce = [](std::string text) {
        delay(0.1, [text] { platform::Accessibility::post(platform::AccessibilityNotification::ScreenChanged, nullptr, text); });
    };
    if (!displayedPopup_) {
        menuButton->setAccessibilityLabel(localized("Menu"));
        if (persistence().uiState() == QLMUIState::button) {
            if (platform::Accessibility::isVoiceOverRunning() && persistence().playedGames() == 0)
                persistence().setSpeakTextVolume(0.5);
            menuButton->setIsAccessibilityElement(false);
        } else {
            menuButton->setIsAccessibilityElement(!menuButton->isHidden());
        }
        if (persistence().menuActive()) {
            const auto menu = sheetController(Identifier::Menu);
            if (!menu) return;
            menu->view()->setAccessibilityElementsHidden(false);
            announce(localized("Menu"));
        } else {
            const auto sheet = sheetController(rawString(persistence().uiState()));
            if (!sheet) return;
            sheet->view()->setAccessibilityElementsHidden(false);
            announce(localized(rawString(uiState)));
        }
        return;
    }
    const auto popup = sheetController(Identifier::Popup);
    if (!popup) return;
    popup->view()->setAccessibilityElementsHidden(false);
    announce(localized("Popup"));
}

// --- Commands ----------------------------------------------------------------------------------

void QLMMainViewController::reenter() { switchToUIState(persistence().uiState(), true, true); }

void QLMMainViewController::closeAndReenter() {
    persistence().setMenuActive(false);
    reenter();
}

void QLMMainViewController::handleCommand(const QLMSheet::Command& command) {
    using Case = QLMSheet::Command::Case;
    enum class Closing { Nothing, Reenter, CloseAndReenter };
    struct Row {
        std::function<void(QLMMainViewController&, const QLMSheet::Command&)> steps;
        Closing closing;
    };
    using C = QLMSheet::Command;
    const auto nothing = [](M&, const C&) {};
    static const std::map<Case, Row> table = [&] {
        std::map<Case, Row> rows;
        rows[Case::switchToUIState] = {[](M& s, const C& c) {
                                           const auto state = c.uiState().value_or(QLMUIState::chat);
                                           if (state == QLMUIState::end) {
                                               const bool booked = s.gameFlow().currentPassageKey().rfind("EndBooked", 0) == 0;
                                               s.gameFlow().switchToPassage(booked ? "EndCanceled\u00A7\u00A7\u00A70"
                                                                                   : "EndBooked\u00A7\u00A7\u00A70");
                                           }
                                           s.switchToUIState(state, true, true);
                                       },
                                       Closing::CloseAndReenter};
        rows[Case::submittedCode] = {[](M& s, const C& c) {
                                         if (const auto player = s.remotePlayer())
                                             player->apply(Action::CancelTripEnteredCode{c.text()}, Sender::Watch,
                                                           [](auto) {});
                                     },
                                     Closing::Reenter};
        rows[Case::tappedButtonWithIndex] = {[](M& s, const C& c) { s.tapButton(c.index()); }, Closing::Nothing};
        rows[Case::sendMailTo] = {[](M& s, const C& c) { s.sendMail(c.text()); }, Closing::Nothing};
        rows[Case::openURL] = {[](M& s, const C& c) { s.openURL(c.text()); }, Closing::Nothing};
        rows[Case::swipeLeft] = {[](M& s, const C&) { s.handleSwipeLeft(); }, Closing::Reenter};
        rows[Case::swipeRight] = {[](M& s, const C&) { s.handleSwipeRight(); }, Closing::Reenter};
        rows[Case::swipeUp] = {[](M& s, const C&) { s.handleSwipeUp(); }, Closing::Reenter};
        rows[Case::swipeDown] = {[](M& s, const C&) { s.handleSwipeDown(); }, Closing::Reenter};
        rows[Case::back] = {[](M& s, const C&) { s.performDebugBack(); }, Closing::Reenter};
        rows[Case::reportBug] = {[](M& s, const C&) { s.presentBugReportMail(""); }, Closing::Reenter};
        rows[Case::restart] = {[](M& s, const C&) { s.showPopupFromIOS("PopupResetReally?"); }, Closing::Nothing};
        rows[Case::autoplay] = {[](M& s, const C&) {
                                    if (persistence().showMessagesFast()) {
                                        // A restart, then the whole story played in one go.
                                        std::weak_ptr<M> weak = s.weakSelf();
                                        s.gameFlow().performDebugAction(0, [weak] {
                                            if (const auto held = weak.lock()) held->generateTranscript();
                                        });
                                    } else {
                                        s.switchToUIState(QLMUIState::chat, false, false);
                                        s.startAutoplay();
                                    }
                                },
                                Closing::Reenter};
        rows[Case::speakTextVolume] = {[](M& s, const C&) { s.announce("speakTextVolume", persistence().speakTextVolume()); },
                                       Closing::Nothing};
        rows[Case::textSpeed] = {[](M& s, const C&) { s.announce("textSpeed", persistence().textSpeed()); },
                                 Closing::Nothing};
        rows[Case::musicVolume] = {[](M&, const C&) { SoundManager::shared().setMoodVolume(persistence().musicVolume()); },
                                   Closing::Nothing};
        rows[Case::soundEffectsVolume] = {[](M&, const C&) {
                                              SoundManager::shared().effectsVolume = persistence().soundEffectsVolume();
                                              play(SoundEffect::SettingsVolumeChanged);
                                          },
                                          Closing::Nothing};
        rows[Case::swipeMode] = {[](M& s, const C&) { s.toggleSwipeMode(); }, Closing::CloseAndReenter};
        // The desktop's notification settings, 0.2 s later.
        rows[Case::notificationSettings] = {[](M& s, const C&) {
                                                s.later(0.2, [](M& screen) {
                                                    if (!screen.services_->openNotificationSettings())
                                                        platform::console("quillmere: the desktop's notification settings "
                                                                          "could not be opened");
                                                });
                                            },
                                            Closing::Nothing};
        rows[Case::switchLanguage] = {[](M&, const C&) {
                                          LocalizationManager::shared().switchToNextLanguage();
                                          auto& level = persistence().debugModeLevel;
                                          if (level >= 1) level = std::min<std::int64_t>(level + 1, 5);
                                      },
                                      Closing::Nothing};
        rows[Case::bigRedButtonTapped] = {nothing, Closing::Reenter};
        rows[Case::debugJumpStory] = {[](M&, const C&) { debugLog({"removed implementation"}); }, Closing::Reenter};
        rows[Case::blockInteraction] = {[](M& s, const C&) { s.interactionBlocked = true; }, Closing::Reenter};
        rows[Case::unblockInteraction] = {[](M& s, const C&) { s.interactionBlocked = false; }, Closing::Reenter};
        rows[Case::none] = {nothing, Closing::Reenter};
        rows[Case::reloadUIState] = {[](M& s, const C&) { s.switchToUIState(s.uiState, false, true); },
                                     Closing::CloseAndReenter};
        rows[Case::sendTweet] = {[](M& s, const C&) { s.sendTweet(); }, Closing::Reenter};
        rows[Case::fastMode] = {[](M&, const C&) { persistence().setShowMessagesFast(!persistence().showMessagesFast()); },
                                Closing::CloseAndReenter};
        rows[Case::reset] = {[](M& s, const C&) { s.showPopupFromIOS("PopupReset"); }, Closing::Nothing};
        rows[Case::activateEndScreen] = {[](M& s, const C&) {
                                             s.gameFlow().changeVariable("$endScreen",
                                                                         TWNValue::boolValue(s.gameFlow().endGame()));
                                             if (persistence().uiState() != QLMUIState::end) s.reenter();
                                         },
                                         Closing::Nothing};
        rows[Case::transitionToEndScreen] = {[](M& s, const C&) {
                                                 s.gameFlow().setEndGame(true);
                                                 s.gameFlow().changeVariable("$hideClockAgain", TWNValue::boolValue(true));
                                                 s.switchToUIState(QLMUIState::end, false, true);
                                             },
                                             Closing::Reenter};
        rows[Case::revertEnding] = {[](M& s, const C&) { s.revertEnding(); }, Closing::Nothing};
        rows[Case::speedMode] = {[](M& s, const C&) { s.toggleSpeedMode(); }, Closing::Nothing};
        rows[Case::chapterSelect] = {[](M& s, const C&) {
                                         s.chapterSelect();
                                         persistence().setMenuActive(false);
                                     },
                                     Closing::Nothing};
        rows[Case::switchToQLMMessage] = {nothing, Closing::Reenter};
        rows[Case::switchToEpilogue] = {nothing, Closing::Reenter};
        rows[Case::switchToPassagesDebug] = {[](M& s, const C&) {
                                                 const int index = s.debugSwitchToPassageIndex;
                                                 if (index >= 0 && index < 6) s.gameFlow().switchToPassage(kDebugPassages[index]);
                                                 s.reloadChat(false);
                                                 s.debugSwitchToPassageIndex = (index + 1) % 6;
                                             },
                                             Closing::CloseAndReenter};
        return rows;
    }();
    const auto row = table.find(command.kind());
    if (row == table.end()) return;
    row->second.steps(*this, command);
    switch (row->second.closing) {
        case Closing::Nothing: break;
        case Closing::Reenter: reenter(); break;
        case Closing::CloseAndReenter: closeAndReenter(); break;
    }
}

void QLMMainViewController::announce(const std::string& key, double value) {
    if (persistence().speakTextVolume() == 0) {
        stopSpeech();
        return;
    }
    SpeechManager::shared().speak(mainscreen::percentText(localized(key), value), SpeechManager::VoiceType::App, true,
                                  Identifier::None);
}

void QLMMainViewController::toggleSwipeMode() {
    const bool old = persistence().swipeMode();
    if (old) {
        persistence().setSwipeMode(false);
        persistence().setSpeakTextVolume(0);
        stopSpeech();
    } else {
        persistence().setSpeakTextVolume(persistence().speakTextVolumeAfterSwipeModeOn());
    }
    if (!persistence().hasShownSwipeModeInstructions()) {
        persistence().setHasShownSwipeModeInstructions(true);
        showPopupFromIOS("PopupSwipeMode");
    }
    persistence().setSwipeMode(!old);
}

void QLMMainViewController::toggleSpeedMode() {
    persistence().setSpeedMode(!persistence().speedMode());
    const bool now = persistence().speedMode();
    speedModeLabel->setHidden(!now);
    showPopupFromIOS(now ? "PopupSubmittedCheatNoWaitCode\u00A7\u00A7\u00A70" : "PopupSubmittedCheatWaitCode\u00A7\u00A7\u00A70");
    if (const auto menu = std::dynamic_pointer_cast<QLMMenuSheetController>(sheetController(Identifier::Menu)))
        menu->dirtyFlags.manual = true;
    storyDidUpdate();
}

void QLMMainViewController::revertEnding() {
    const auto target = mainscreen::revertTarget(gameFlow().historyText());
    if (!target) return;
    auto& flow = gameFlow();
    flow.changeVariable("$didRevert", TWNValue::boolValue(true));
    flow.changeVariable("$submittedBackwardCode", TWNValue::boolValue(false));
    flow.setEndGame(false);
    flow.changeVariable("$endGameFinished", TWNValue::boolValue(false));
    persistence().setUiState(QLMUIState::chat);
    if (target->passageName == "Start")
        flow.switchToPassage("Dr\u00FCck mich!\u00A7\u00A7\u00A70");
    else
        flow.switchToPassage(target->passageName + "\u00A7\u00A7\u00A7" + target->storyNumber);
    reloadChat(false);
}

void QLMMainViewController::jumpToPassageByName(const std::string& name) {
    gameFlow().switchToPassage(name);
    persistence().setChatDisplayedElementCount(0);
    persistence().setMenuActive(false);
    switchToUIState(QLMUIState::chat, false, true);
    NotificationManager::shared().cancelAllNotifications();
    later(0.1, [](M& screen) {
        screen.reloadChat(true);
        NotificationManager::shared().cancelAllNotifications();
    });
}

void QLMMainViewController::chapterSelect() {
    persistence().setEndscreenState(0);
    leaveEnding(gameFlow());
    persistence().openURLQuery.clear();
    jumpToPassageByName("DebugStart");
}

// --- Time and activation ---------------------------------------------------------------------------

void QLMMainViewController::checkEndGame() {
    auto& flow = gameFlow();
    if (!flow.isReferenceDateActive() || !flow.endGame()) return;
    const double seconds =
        platform::RunLoop::main().clock()->now().secondsSince1970 - flow.referenceDate().secondsSince1970;
    const auto due = mainscreen::dueCountdownIndex(seconds, endgamePopupShown);
    if (!due) return;
    scheduledPopupRestartedFlag = false;
    showPopupFromIOS(mainscreen::countdownMarks[*due].popupKey);
    endgamePopupShown = *due;
}

void QLMMainViewController::notificationTimerDidFire(const std::string&) {
    if (gameFlow().endGame()) {
        gameFlow().followFirstLink([] {});
        switchToUIState(QLMUIState::chat, false, true);
        return;
    }
    later(0.2, [](M& screen) { screen.newMessagesArrived(); });
}

void QLMMainViewController::newMessagesArrived() {
    auto& identifier = persistence().actionIdentifier;
    if (identifier == std::optional<std::string>("Show")) {
        identifier = "";
        later(0.5, [](M& screen) { screen.openChatForNewMessages(); });
        return;
    }
    if (identifier) return;
    gameFlow().updateApplicationBadge();
    identifier = "";
    if (persistence().uiState() == QLMUIState::chat && !persistence().menuActive()) {
        scheduleNewMessages = false;
        identifier.reset();
        setSheet(Identifier::Popup, false, true);
        reloadChat(false);
        play(SoundEffect::PopupPositive);
    } else {
        scheduleNewMessages = true;
        showPopupFromIOS("PopupNewMessagesArrived");
    }
}

void QLMMainViewController::checkPopupToSchedule(const platform::Notification& notification) {
    if (const auto* popup = platform::lookup(notification.userInfo, "popup"); popup && popup->string()) {
        showPopupFromIOS(*popup->string());
        return;
    }
    checkEndGame();
}

void QLMMainViewController::followFirstAnswer() {
    tapButton(0);
    persistence().actionIdentifier.reset();
}

void QLMMainViewController::controllerDidBecomeActive() {
    setDisplayedPopup(GeneralPersistenceArchive::shared().displayedPopup);
    playCurrentMood();
    reloadChatIfLinksChanged();
    const auto screen = self();
    gameFlow().resumeStory([screen] {
        screen->setRemotePlayerDelegate(true);
        const auto s = screen->uiState;
        const auto target = screen->gameFlow().chatStarted() ? (s == QLMUIState::button ? QLMUIState::chat : s)
                                                             : QLMUIState::button;
        screen->switchToUIState(target, true, true);
    });
    const auto query = persistence().openURLQuery;
    if (query.empty()) return;
    // A query is used once, whatever it holds; only a well-formed jump to a
    // passage that exists changes the story.
    persistence().openURLQuery.clear();
    const auto name = mainscreen::passageNameFromQuery(query);
    if (!name || !passageExists(gameFlow(), *name)) return;
    leaveEnding(gameFlow());
    jumpToPassageByName(*name);
    gameFlow().didPerformAction(true, "controllerDidBecomeActive");
}

void QLMMainViewController::controllerWillResignActive() {
    setRemotePlayerDelegate(false);
    persistence().actionIdentifier.reset();
}

// --- Debug tools, links, mail -----------------------------------------------------------------------

void QLMMainViewController::startAutoplay() {
    if (const auto timer = autoPlayTimer.lock()) timer->invalidate();
    std::weak_ptr<QLMMainViewController> weak = weakSelf();
    autoPlayTimer = platform::RunLoop::main().scheduleTimer(3.0, true, [weak](platform::Timer&) {
        if (const auto screen = weak.lock()) screen->autoplaytap();
    });
}

void QLMMainViewController::autoplaytap() {
    const auto chat = std::dynamic_pointer_cast<QLMChatSheetController>(sheetController(Identifier::Chat));
    if (!chat) return;
    const int slot = std::uniform_int_distribution<int>(0, 2)(random);
    if (static_cast<std::size_t>(slot) >= chat->buttons.size()) return;
    const auto& answer = chat->buttons[static_cast<std::size_t>(slot)];
    if (!answer || answer->isHidden() || !answer->button) return;
    // A button on its way in, or already pressed, is left alone.
    if (!answer->button->isEnabled() || answer->button->alpha() != 1.0) return;
    chat->buttonDown(slot);
    chat->buttonPressed(slot);
}

void QLMMainViewController::generateTranscript() {
    std::ostringstream out;
    transcript::generate(gameFlow(), out, random);
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) platform::console(line);
}

void QLMMainViewController::openURL(const std::string& text) {
    const auto link = mainscreen::linkWithScheme(text);
    auto failed = [link] { platform::console("quillmere: the desktop could not open the link " + link); };
    if (!services_->openURL(link, failed) && mainscreen::isOpenableLink(link)) failed();
}

void QLMMainViewController::sendTweet() {
    // There is no social service to post to on the desktop.
    platform::console("error");
}

void QLMMainViewController::sendMail(const std::string& address) {
    if (!services_->canSendMail()) {
        showMailDeliveryFailure();
        return;
    }
    QLMMailDraft draft;
    draft.recipients = {address};
    draft.subject = localized("emailSubject") + " " + mainscreen::supportCode(gameFlow().stringValue("$storyVersion"), random);
    draft.body = localized("emailBody");
    composeMail(draft);
}

void QLMMainViewController::presentBugReportMail(const std::string&) {
    if (!persistence().isDebugMode()) return;
    if (!services_->canSendMail()) {
        showMailDeliveryFailure();
        return;
    }
    auto& flow = gameFlow();
    QLMMailDraft draft;
    draft.recipients = {bugReportAddress};
    draft.subject = mainscreen::bugReportSubject(LocalizationManager::shared().languageCode(), flow.currentPassageKey());
    const auto chat = sheetController(Identifier::Chat);
    draft.body = mainscreen::bugReportBody(chat ? chat->asVoiceOverText() : "", flow.valueDict(), flow.bugReportText(),
                                           flow.historyText());
    composeMail(draft);
}

void QLMMainViewController::composeMail(const QLMMailDraft& draft) {
    // The mail program may start and then find no way to send: it is
    // failed all the same, and the player hears it from the popup.
    std::weak_ptr<QLMMainViewController> weak = weakSelf();
    auto failed = [weak] {
        if (const auto screen = weak.lock()) screen->showMailDeliveryFailure();
    };
    if (!services_->composeMail(draft, failed)) showMailDeliveryFailure();
}

void QLMMainViewController::showMailDeliveryFailure() { showPopupFromIOS("PopupMailDeliveryFailure"); }

void QLMMainViewController::restartGame() {
    if (const auto end = sheetController(Identifier::End)) end->resetScrollPosition();
    if (const auto menu = std::dynamic_pointer_cast<QLMMenuSheetController>(sheetController(Identifier::Menu)))
        menu->scrollToTop(true);
    if (const auto chat = sheetController(Identifier::Chat)) chat->hide(false);
    later(0, [](M& screen) {
        std::weak_ptr<M> weak = screen.weakSelf();
        screen.gameFlow().performDebugAction(0, [weak] {
            if (const auto again = weak.lock()) again->switchToUIState(QLMUIState::button, false, true);
        });
    });
}

// --- Appearance and story hooks ------------------------------------------------------------------------

std::string QLMMainViewController::screenTitle() const {
    if (uiState == QLMUIState::chat && gameFlowController()->endGameFinished())
        return BKFText::uppercased(localized("End"));
    return BKFText::uppercased(localized(rawString(uiState)));
}

void QLMMainViewController::screenWillAppear() {
    setRemotePlayerDelegate(true);
    switchToUIState(uiState, true, true);
}

void QLMMainViewController::handleFirstScreen() {
    auto& flow = gameFlow();
    if (uiState == QLMUIState::archive) uiState = QLMUIState::chat;
    if (uiState == QLMUIState::button && flow.chatStarted()) uiState = QLMUIState::chat;
    if (!flow.chatStarted()) {
        uiState = QLMUIState::button;
        if (flow.currentPassageKey().rfind("Start", 0) != 0) restartGame();
    }
    hideContent(false);
    if (flow.isWaiting() && !persistence().actionIdentifier) notificationTimerDidFire(flow.currentPassageKey());
    if (flow.stringValue("$submittedCheatNoWaitCode") == "true") {
        persistence().setSpeedMode(true);
        speedModeLabel->setHidden(false);
        flow.changeVariable("$submittedCheatNoWaitCode", TWNValue::boolValue(false));
    }
    updateDebugControls();
    SoundManager::shared().preventEffects = false;
    if (uiState == QLMUIState::chat) {
        if (const auto player = remotePlayer())
            player->apply(Action::PassageShow{flow.passageData()}, Sender::IOS, [](auto) {});
    }
    switchToUIState(uiState, false, true);
}

void QLMMainViewController::storyDidUpdate() {
    if (!gameFlow().autoSwitchLink()) return;
    later(0.2, [](M& screen) { screen.checkAutoSwitchIfs(); });
}

void QLMMainViewController::checkAutoSwitchIfs() {
    gameFlow().updateApplicationBadge();
    auto& identifier = persistence().actionIdentifier;
    if (identifier && !scheduleNewMessages) {
        if (*identifier == "Show") {
            identifier = "";
            openChatForNewMessages();
        }
        return;
    }
    gameFlow().didPerformAction(true, "checkAutoSwitchIfs");
    scheduleNewMessages = false;
    identifier = "";
    showPopupFromIOS("PopupNewMessagesArrived");
}

void QLMMainViewController::reloadChat(bool animated) {
    if (uiState != QLMUIState::chat) debugLog({"Should switch to Chat"});
    if (const auto player = remotePlayer())
        player->apply(Action::PassageShow{gameFlow().passageData()}, Sender::IOS, [](auto) {});
    later(0.2, [animated](M& screen) {
        if (animated) {
            screen.hideContent(true);
            screen.later(0.1, [](M& again) {
                stopSpeech();
                again.setSheet(Identifier::Chat, true, true);
                again.refreshDebugLabel();
            });
            return;
        }
        screen.setSheet(Identifier::Chat, false, false);
        stopSpeech();
        screen.setSheet(Identifier::Chat, true, false);
        screen.refreshDebugLabel();
        delay(0.1, [] {
            stopSpeech();
            SpeechManager::shared().speak(localized("newMessages"), SpeechManager::VoiceType::App, true, Identifier::Chat);
        });
    });
}

void QLMMainViewController::refreshDebugLabel() {
    std::string text = gameFlow().characterTraitsDescription();
    if (const auto fire = gameFlow().fireDate()) text += " " + TWNDate::standardDescription(*fire);
    debugCharacterTraits->setText(text);
}

void QLMMainViewController::reloadChatIfLinksChanged() {
    if (persistence().chatFollowedLinkCountWhenFirstDisplayed() != gameFlow().linksFollowedCount() &&
        gameFlow().chatStarted())
        reloadChat(true);
}

void QLMMainViewController::didTapButton(int) { reloadChat(true); }

void QLMMainViewController::didPerformDebugAction(int code) {
    if (code == 0 || code == 1) reloadChat(true);
}

void QLMMainViewController::performDebugBack() {
    std::weak_ptr<QLMMainViewController> weak = weakSelf();
    gameFlow().performDebugAction(1, [weak] {
        if (const auto screen = weak.lock()) screen->didPerformDebugAction(1);
    });
}

int QLMMainViewController::numberOfAnswers() {
    auto& flow = gameFlow();
    if (flow.autoSwitchLink()) return 1;
    const auto links = flow.links();
    if (persistence().debugMode()) return static_cast<int>(links.size());
    if (links.size() != 1) return static_cast<int>(links.size());
    const auto& content = links.front().content.value();
    if (std::holds_alternative<TWNLink::Content::Text>(content)) return 1;
    if (std::holds_alternative<TWNLink::Content::WaitMinutes>(content))
        return !flow.fireDate() || persistence().speedMode() ? 1 : 0;
    return 0;
}

void QLMMainViewController::updateDebugControls() {
    const bool debug = persistence().debugMode();
    debugBackButton->setHidden(!debug);
    debugCharacterTraits->setHidden(!debug);
    debugSubmitBugButton->setHidden(!debug);
    if (debug) debugSubmitBugButton->setAlpha(1.0);
}

void QLMMainViewController::playCurrentMood() {
    const auto music = gameFlow().musicElements();
    if (!music.empty()) {
        if (const auto* element = std::get_if<TWNPassage::OutputElement::Music>(&music.front().value())) {
            if (const auto mood = fromRaw<Mood>(element->fileName)) {
                SoundManager::shared().playMood(*mood);
                return;
            }
        }
    }
    SoundManager::shared().playMood(persistence().mood());
}

void QLMMainViewController::switchToChatLater() {
    later(0.6, [](M& screen) { screen.switchToUIState(QLMUIState::chat, true, false); });
}
