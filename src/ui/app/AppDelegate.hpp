#pragma once
// The application delegate: it owns the program's one game-flow controller,
// runs the launch sequence and answers the program's life events, opened
// URLs and local notifications. It is also the one sender of the two
// in-process notifications "DidRegisterUserNotificationSettings" and
// "CheckPopupToSchedule".
//
// Launch order (didFinishLaunching): watch session, crash watchdog,
// registered defaults, the start screen's stored state, notification
// settings, the settings observer, withdrawing pending new-messages
// notifications, the audio session, localisation.
//
// Crash watchdog: "DidntCrash" says whether the last run ended cleanly.
// Every launch clears it; entering the background, entering the foreground
// and terminating set it. A run that ends any other way (a crash, or being
// killed while in front before it ever left) leaves it false, and the next
// launch counts a crash (time, count, speech off). Once the program has been
// in the background and come back, a later crash of that run is not
// counted. A launch that finds nothing stored is a clean first launch.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/LocalizationManager.hpp"
#include "platform/NotificationCenter.hpp"
#include "platform/PlistValue.hpp"
#include "utilities/BKFRawEnum.hpp"
#include "watch/ConnectivityManager.hpp"

class GeneralPersistence;
class GeneralPersistenceArchive;
class NotificationManager;
class QLMGameFlowController;
class QLMServices;
class SoundManager;

class AppDelegate : public LocalizationManagerDelegate, public std::enable_shared_from_this<AppDelegate> {
public:
    enum class NotificationIdentifier { DidRegisterUserNotificationSettings, CheckPopupToSchedule };

    /// Create it through create(), on the program's services (it keeps the
    /// ones it uses): the localisation manager holds it weakly.
    static std::shared_ptr<AppDelegate> create(const QLMServices& services,
                                               std::shared_ptr<QLMGameFlowController> gameFlow = nullptr);
    ~AppDelegate() override;

    const std::shared_ptr<QLMGameFlowController> gameFlowController;
    /// The language the delegate's spoken texts are in ("system_language",
    /// "de-DE" or "en-US").
    std::string accessibilityLanguage;

    // --- Life events ------------------------------------------------------------
    bool willFinishLaunching() { return true; }
    bool didFinishLaunching();
    void willResignActive();
    void didEnterBackground();
    void willEnterForeground();
    void didBecomeActive();
    void willTerminate();

    /// Hands the URL's query (without "?") to the game flow, where the main
    /// screen takes it; false for a URL without one.
    bool openURL(const std::string& url);
    /// A local notification that reached the program: one of category
    /// "CancelTimeExpires" with a "PassageName" asks the main screen for
    /// that popup.
    void didReceiveLocalNotification(const platform::PlistDictionary& userInfo);
    void handleLocalNotification(const platform::PlistDictionary& userInfo);
    /// The player chose a notification's action; nothing when it carried none.
    void handleAction(const std::optional<std::string>& identifier, const std::function<void()>& completion);
    void didRegisterUserNotificationSettings();

    void languageDidChange(LocaleIdentifier identifier) override;

    void addNotificationObservers();
    void removeNotificationObservers();

    /// The object the delegate posts its notifications with.
    const void* notificationObject() const { return this; }

    /// The watch link, set by the program before it launches; tests run
    /// without one. It is started at launch and given the current passage
    /// for the watch face whenever the program resigns active.
    std::shared_ptr<ConnectivityManager> watchLink;

protected:
    AppDelegate(const QLMServices& services, std::shared_ptr<QLMGameFlowController> gameFlow);

private:
    void runCrashWatchdog();

    const std::shared_ptr<GeneralPersistence> persistence_;
    const std::shared_ptr<GeneralPersistenceArchive> archive_;
    const std::shared_ptr<LocalizationManager> localization_;
    const std::shared_ptr<NotificationManager> notifications_;
    const std::shared_ptr<SoundManager> sound_;
    platform::ObserverToken settingsObserver_;
};

template <>
struct BKFRawValues<AppDelegate::NotificationIdentifier> {
    using N = AppDelegate::NotificationIdentifier;
    static constexpr std::array<std::pair<N, std::string_view>, 2> table{{
        {N::DidRegisterUserNotificationSettings, "DidRegisterUserNotificationSettings"},
        {N::CheckPopupToSchedule, "CheckPopupToSchedule"},
    }};
};
