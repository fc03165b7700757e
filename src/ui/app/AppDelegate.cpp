#include "ui/app/AppDelegate.hpp"

#include <cstdint>
#include <limits>

#include "audio/SoundManager.hpp"
#include "game/GeneralPersistenceArchive.hpp"
#include "game/NotificationAction.hpp"
#include "game/NotificationManager.hpp"
#include "game/QLMGameFlowController.hpp"
#include "platform/RunLoop.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

using Key = GeneralPersistence::PersistanceKey;

void post(const AppDelegate& delegate, AppDelegate::NotificationIdentifier name, platform::PlistDictionary userInfo = {}) {
    platform::NotificationCenter::defaultCenter().post(rawString(name), delegate.notificationObject(),
                                                       std::move(userInfo));
}

}  // namespace

std::shared_ptr<AppDelegate> AppDelegate::create(std::shared_ptr<QLMGameFlowController> gameFlow) {
    if (!gameFlow) gameFlow = QLMGameFlowController::create();
    return std::shared_ptr<AppDelegate>(new AppDelegate(std::move(gameFlow)));
}

AppDelegate::AppDelegate(std::shared_ptr<QLMGameFlowController> gameFlow)
    : gameFlowController(std::move(gameFlow)) {}

AppDelegate::~AppDelegate() { removeNotificationObservers(); }

bool AppDelegate::didFinishLaunching() {
    auto& persistence = GeneralPersistence::shared();
    if (watchLink) watchLink->startSession();
    runCrashWatchdog();
    persistence.userDefaults().registerDefaults(GeneralPersistence::launchDefaults());
    if (persistence.bigRedButtonScreenState() == -1) persistence.setBigRedButtonScreenState(0);
    auto& notifications = NotificationManager::shared();
    if (persistence.askedForNotifications()) notifications.registerUserNotificationSettings();
    addNotificationObservers();
    notifications.cancelNewMessagesNotifications();
    SoundManager::shared().setupAudioSession();
    auto& localization = LocalizationManager::shared();
    localization.delegate = weak_from_this();
    languageDidChange(localization.currentLocaleIdentifier());
    return true;
}

void AppDelegate::runCrashWatchdog() {
    auto& persistence = GeneralPersistence::shared();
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

void AppDelegate::didEnterBackground() {
    SoundManager::shared().stopMood(true);
    GeneralPersistence::shared().setDidntCrash(true);
    GeneralPersistenceArchive::shared().displayedPopup.reset();
}

void AppDelegate::willEnterForeground() {
    SoundManager::shared().playMood(GeneralPersistence::shared().mood());
}

void AppDelegate::didBecomeActive() {
    // The crash watchdog: a run in front has not ended cleanly until it
    // enters the background or terminates, also after a stay away.
    GeneralPersistence::shared().setDidntCrash(false);
    post(*this, NotificationIdentifier::CheckPopupToSchedule);
}

void AppDelegate::willTerminate() {
    removeNotificationObservers();
    GeneralPersistence::shared().setDidntCrash(true);
}

bool AppDelegate::openURL(const std::string& url) {
    const auto mark = url.find('?');
    if (mark == std::string::npos) return false;
    auto query = url.substr(mark + 1);
    if (const auto fragment = query.find('#'); fragment != std::string::npos) query.resize(fragment);
    if (query.empty()) return false;
    GeneralPersistence::shared().openURLQuery = query;
    return true;
}

void AppDelegate::didReceiveLocalNotification(const platform::PlistDictionary& userInfo) {
    handleLocalNotification(userInfo);
}

void AppDelegate::handleLocalNotification(const platform::PlistDictionary& userInfo) {
    // The program's own notifications carry texts only.
    for (const auto& [key, value] : userInfo)
        if (!value.string()) return;
    const auto* category = platform::lookup(userInfo, rawString(NotificationActionUserInfoKey::Category));
    if (!category || *category->string() != "CancelTimeExpires") return;
    const auto* passage = platform::lookup(userInfo, rawString(NotificationActionUserInfoKey::PassageName));
    if (!passage) return;
    post(*this, NotificationIdentifier::CheckPopupToSchedule, {{"popup", *passage}});
}

void AppDelegate::handleAction(const std::optional<std::string>& identifier, const std::function<void()>& completion) {
    GeneralPersistence::shared().actionIdentifier = identifier;
    if (completion) completion();
}

void AppDelegate::didRegisterUserNotificationSettings() {
    GeneralPersistence::shared().setAskedForNotifications(true);
    post(*this, NotificationIdentifier::DidRegisterUserNotificationSettings);
}

void AppDelegate::languageDidChange(LocaleIdentifier identifier) { accessibilityLanguage = rawString(identifier); }

void AppDelegate::addNotificationObservers() {
    if (settingsObserver_.isRegistered()) return;
    settingsObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        rawString(NotificationIdentifier::DidRegisterUserNotificationSettings), notificationObject(),
        [](const platform::Notification& notification) {
            NotificationManager::shared().didRegisterUserNotificationSettings(notification);
        });
}

void AppDelegate::removeNotificationObservers() {
    settingsObserver_.reset();
}
