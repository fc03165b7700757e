/*
 * Runs the application delegate's launch sequence and answers the program's life events, opened
 * URLs, local notifications and notification actions. All of its state lives in the services it
 * holds from construction (persistence, archive, localisation, notifications, sound) and in the
 * game-flow controller. The stored DidntCrash flag ties its events together: each launch first
 * judges the previous run by the flag and then clears it, entering the background or terminating
 * sets it, and becoming active clears it again. Other parts hear from it through two in-process
 * notifications posted with the delegate as object; the one observer it adds at launch forwards
 * settings registrations to the notification manager.
 */
#include "ui/app/AppDelegate.hpp"

#include <cstdint>
#include <limits>

#include "audio/SoundManager.hpp"
#include "game/GeneralPersistenceArchive.hpp"
#include "game/NotificationAction.hpp"
#include "game/NotificationManager.hpp"
#include "game/QLMGameFlowController.hpp"
#include "platform/RunLoop.hpp"
#include "ui/app/QLMServices.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

using Key = GeneralPersistence::PersistanceKey;

// Posts under the identifier's raw name with this delegate as the object, so an observer bound to
// this delegate's notification object receives it; the userInfo is empty unless one is given.
void post(const AppDelegate& delegate, AppDelegate::NotificationIdentifier name, platform::PlistDictionary userInfo = {}) {
    platform::NotificationCenter::defaultCenter().post(rawString(name), delegate.notificationObject(),
                                                       std::move(userInfo));
}

}  // namespace

// With no controller given, one is built from the game services. The delegate is always placed in
// a shared_ptr here because didFinishLaunching hands weak_from_this() to the localisation manager,
// and that would be empty for an object not owned this way.
std::shared_ptr<AppDelegate> AppDelegate::create(const QLMServices& services,
                                                 std::shared_ptr<QLMGameFlowController> gameFlow) {
    if (!gameFlow) gameFlow = QLMGameFlowController::create(services.game());
    return std::shared_ptr<AppDelegate>(new AppDelegate(services, std::move(gameFlow)));
}

AppDelegate::AppDelegate(const QLMServices& services, std::shared_ptr<QLMGameFlowController> gameFlow)
    : gameFlowController(std::move(gameFlow)),
      persistence_(services.persistence),
      archive_(services.archive),
      localization_(services.localization),
      notifications_(services.notifications),
      sound_(services.sound) {}

// Destruction drops the settings observer, whose callback holds the notification manager.
AppDelegate::~AppDelegate() { removeNotificationObservers(); }

// The watchdog runs before the launch defaults are registered and before anything else in this
// launch writes DidntCrash.
bool AppDelegate::didFinishLaunching() {
    auto& persistence = *persistence_;
    if (watchLink) watchLink->startSession();
    runCrashWatchdog();
    persistence.userDefaults().registerDefaults(GeneralPersistence::launchDefaults());
    // A stored start-screen state of -1 is replaced by 0; any other value is kept.
    if (persistence.bigRedButtonScreenState() == -1) persistence.setBigRedButtonScreenState(0);
    auto& notifications = *notifications_;
    if (persistence.askedForNotifications()) notifications.registerUserNotificationSettings();
    addNotificationObservers();
    notifications.cancelNewMessagesNotifications();
    sound_->setupAudioSession();
    auto& localization = *localization_;
    localization.delegate = weak_from_this();
    // Called once here so accessibilityLanguage holds the current locale from launch, before the
    // manager reports any change.
    languageDidChange(localization.currentLocaleIdentifier());
    return true;
}

// Counts a crash only when DidntCrash is stored and false. Example: stored false with count 3
// gives lastCrashTime now, count 4 and speech volume 0. A first launch with nothing stored counts
// none. Either way the flag is then cleared for this run.
void AppDelegate::runCrashWatchdog() {
    auto& persistence = *persistence_;
    const bool stored = persistence.userDefaults().object(rawString(Key::DidntCrash)).has_value();
    if (stored && !persistence.didntCrash()) {
        persistence.lastCrashTime = platform::RunLoop::main().clock()->now();
        // A stored count may already stand at the limit.
        const auto crashes = persistence.crashCount();
        persistence.setCrashCount(crashes < std::numeric_limits<std::int64_t>::max() ? crashes + 1 : crashes);
        persistence.setSpeakTextVolume(0);
    }
    persistence.setDidntCrash(false);
}

void AppDelegate::willResignActive() {
    // The watch face shows the current passage while the program is away.
    if (watchLink && gameFlowController && gameFlowController->story())
        watchLink->transferComplicationUserInfo(gameFlowController->passageData().dictionary());
}

// Stops the mood, marks the run as ended cleanly so a kill while in the background is not counted
// as a crash, and forgets the popup on display.
void AppDelegate::didEnterBackground() {
    sound_->stopMood(true);
    persistence_->setDidntCrash(true);
    archive_->displayedPopup.reset();
}

// Resumes the mood kept in persistence, which didEnterBackground stopped.
void AppDelegate::willEnterForeground() {
    sound_->playMood(persistence_->mood());
}

void AppDelegate::didBecomeActive() {
    // The crash watchdog: a run in front has not ended cleanly until it
    // enters the background or terminates, also after a stay away.
    persistence_->setDidntCrash(false);
    // Posts with no userInfo, unlike handleLocalNotification, which names a popup under "popup".
    post(*this, NotificationIdentifier::CheckPopupToSchedule);
}

// Marks the run clean, as entering the background does.
void AppDelegate::willTerminate() {
    removeNotificationObservers();
    persistence_->setDidntCrash(true);
}

bool AppDelegate::openURL(const std::string& url) {
    const auto mark = url.find('?');
    if (mark == std::string::npos) return false;
    auto query = url.substr(mark + 1);
    if (const auto fragment = query.find('#'); fragment != std::string::npos) query.resize(fragment);
    if (query.empty()) return false;
    gameFlowController->setPendingLinkQuery(std::move(query));
    return true;
}

void AppDelegate::didReceiveLocalNotification(const platform::PlistDictionary& userInfo) {
    handleLocalNotification(userInfo);
}

// Any non-text value makes it ignore the whole notification; this also guarantees the category
// found below has a string to compare.
void AppDelegate::handleLocalNotification(const platform::PlistDictionary& userInfo) {
    // The program's own notifications carry texts only.
    for (const auto& [key, value] : userInfo)
        if (!value.string()) return;
    const auto* category = platform::lookup(userInfo, rawString(NotificationActionUserInfoKey::Category));
    if (!category || *category->string() != "CancelTimeExpires") return;
    const auto* passage = platform::lookup(userInfo, rawString(NotificationActionUserInfoKey::PassageName));
    if (!passage) return;
    // Passes the passage value on under "popup"; a notification without a passage name posts
    // nothing.
    post(*this, NotificationIdentifier::CheckPopupToSchedule, {{"popup", *passage}});
}

// The identifier, nullopt included, is stored before the completion runs, so the completion
// already sees it; an empty completion is skipped.
void AppDelegate::handleAction(const std::optional<std::string>& identifier, const std::function<void()>& completion) {
    persistence_->actionIdentifier = identifier;
    if (completion) completion();
}

// The flag is set before posting, so anything answering the post already finds it set.
void AppDelegate::didRegisterUserNotificationSettings() {
    persistence_->setAskedForNotifications(true);
    post(*this, NotificationIdentifier::DidRegisterUserNotificationSettings);
}

void AppDelegate::languageDidChange(LocaleIdentifier identifier) { accessibilityLanguage = rawString(identifier); }

// Registers at most one observer: a call while one is registered does nothing. The callback holds
// the notification manager by shared pointer, so the manager stays alive as long as the observer
// does, and it is filtered to this delegate's notification object.
void AppDelegate::addNotificationObservers() {
    if (settingsObserver_.isRegistered()) return;
    settingsObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        rawString(NotificationIdentifier::DidRegisterUserNotificationSettings), notificationObject(),
        [notifications = notifications_](const platform::Notification& notification) {
            notifications->didRegisterUserNotificationSettings(notification);
        });
}

// Resetting the token ends the observation.
void AppDelegate::removeNotificationObservers() {
    settingsObserver_.reset();
}
