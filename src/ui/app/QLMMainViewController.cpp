// The main screen: its creation, the composition of its parts and its tie
// to the remote player. The rest of the class is spread over files of its
// own:
//   QLMMainViewControllerStates.cpp    the interface states, the menu and the swipes
//   QLMMainViewControllerCommands.cpp  the sheets' commands, links, mail
//   QLMMainViewControllerStory.cpp     time, activation and the story's hooks
//   QLMMainScreenKeys.cpp              the keyboard

#include "ui/app/AppDelegate.hpp"
#include "game/QLMRemotePlayer.hpp"
#include "ui/app/QLMMainScreenRemoteActions.hpp"
#include "ui/app/QLMMainViewControllerCommon.hpp"
#include "ui/controls/Look.hpp"
#include "utilities/BKFString.hpp"

using namespace mainscreen::common;

// --- Creation and layout ------------------------------------------------------------------

std::shared_ptr<QLMMainViewController> QLMMainViewController::create(
    std::shared_ptr<QLMGameFlowController> gameFlow, QLMMainScreenServices programServices,
    std::map<Identifier, SheetFactory> sheets, std::shared_ptr<QLMDesktopServices> services) {
    // The constructor is protected, so make_shared cannot reach it and create() wraps a plain new;
    // the result must live in a shared_ptr because self() and weakSelf() rely on shared_from_this.
    return std::shared_ptr<QLMMainViewController>(new QLMMainViewController(
        std::move(gameFlow), std::move(programServices), std::move(sheets), std::move(services)));
}

// A null `services` is replaced by a default QLMDesktopServices before stage_ is built, because
// services_ is declared before stage_ and the stage receives the same object; uiState_ starts from
// the persisted state.
QLMMainViewController::QLMMainViewController(std::shared_ptr<QLMGameFlowController> gameFlow,
                                             QLMMainScreenServices programServices,
                                             std::map<Identifier, SheetFactory> sheets,
                                             std::shared_ptr<QLMDesktopServices> services)
    : BaseViewController(std::move(gameFlow)),
      services_(services ? std::move(services) : std::make_shared<QLMDesktopServices>()),
      programServices_(std::move(programServices)),
      uiState_(persistence().uiState()),
      stage_(std::move(sheets), services_),
      remoteActions_(std::make_shared<QLMMainScreenRemoteActions>(*this)) {}

// Detaches the sheets from this screen as their delegate before its members go.
QLMMainViewController::~QLMMainViewController() { stage_.disconnect(); }

void QLMMainViewController::play(SoundEffect effect, bool allowRepeat) const {
    sound().playEffect(effect, allowRepeat);
}

void QLMMainViewController::stopSpeech() const {
    speech().stopSpeaking(platform::media::SpeechBoundary::Immediate, true);
}

std::shared_ptr<QLMMainViewController> QLMMainViewController::self() {
    return std::static_pointer_cast<QLMMainViewController>(shared_from_this());
}
std::weak_ptr<QLMMainViewController> QLMMainViewController::weakSelf() { return self(); }

// The timer holds the screen only weakly, so a step whose screen has gone by the time it fires
// does nothing.
void QLMMainViewController::later(double seconds, std::function<void(QLMMainViewController&)> step,
                                  platform::Origin origin) {
    std::weak_ptr<QLMMainViewController> weak = weakSelf();
    timers_.after(seconds, [weak, step = std::move(step)] {
        if (const auto screen = weak.lock()) step(*screen);
    }, origin);
}

// The order sets the layering: buildLower lays the containers, title bar and menu button, the dev
// tools come next, and buildUpper puts the popup layers above both.
void QLMMainViewController::loadView() {
    const auto root = platform::View::make<platform::View>(
        platform::Rect{0, 0, look::phoneSize.width, look::phoneSize.height});
    root->setBackgroundColor(look::background);
    setView(root);

    std::weak_ptr<QLMMainViewController> weak = weakSelf();
    // The chat counts as the active sheet only while the screen exists, its state is chat and the
    // persisted menu is closed.
    stage_.buildLower(
        root,
        [weak] {
            const auto screen = weak.lock();
            return screen && screen->uiState_ == QLMUIState::chat && !screen->persistence().menuActive();
        },
        // A screen that has gone leaves the dimming as it is.
        [weak] {
            const auto screen = weak.lock();
            return !screen || screen->displayedPopup().has_value();
        });
    screenTitleLabel = std::static_pointer_cast<platform::Label>(stage_.view(QLMMainScreenStage::Part::TitleLabel));
    stage_.menuButton()->addTarget(self(), "menuButtonPressed", platform::ControlEvent::TouchUpInside,
                                   &QLMMainViewController::toggleMenu);
    devTools_.build(root, self());
    stage_.buildUpper(root);
}

// Sheets are keyed by raw name, so any key that does not map back to an identifier is skipped;
// embedding comes before the base class's viewDidLoad.
void QLMMainViewController::viewDidLoad() {
    for (const auto& [key, sheet] : stage_.sheets()) {
        const auto identifier = QLMSheet::identifierFromRaw(key);
        if (identifier) embed(sheet, stage_.container(*identifier));
    }
    BaseViewController::viewDidLoad();
    setRemotePlayerDelegate(true);
}

void QLMMainViewController::setupScreen() {
    stage_.connect(std::static_pointer_cast<QLMSheetDelegate>(self()),
                   std::static_pointer_cast<UserActionDataSource>(gameFlowController()));
    // addPopupObserver
    observe(rawString(AppDelegate::NotificationIdentifier::CheckPopupToSchedule), nullptr,
            [this](const platform::Notification& notification) { checkPopupToSchedule(notification); });
}

// --- The remote player ---------------------------------------------------------------------------

std::shared_ptr<QLMRemotePlayer> QLMMainViewController::remotePlayer() const {
    return gameFlowController() ? gameFlowController()->remotePlayer : nullptr;
}

// Hooks the remote actions as the player's delegate only in the foreground; in the background, or
// when switched off, the delegate is cleared.
void QLMMainViewController::setRemotePlayerDelegate(bool active) {
    const auto player = remotePlayer();
    if (!player) return;
    if (active && !isInBackground()) {
        const auto answer = std::static_pointer_cast<QLMRemotePlayerDelegate>(remoteActions_);
        // Compared before the assignment, so catchUp runs only when the delegate was not already
        // hooked, not on every repeat call.
        const bool hooked = player->iosDelegate() == answer;
        player->setIosDelegate(answer);
        // Steps sent while the screen was away reached no sheet.
        if (!hooked) stage_.catchUp();
    } else {
        player->setIosDelegate({});
    }
}

void QLMMainViewController::hideContent(bool animated) {
    if (const auto chat = sheetController(Identifier::Chat)) chat->hide(animated);
}
