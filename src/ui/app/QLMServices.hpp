#pragma once
// The program's shared services, made and installed in one order by the
// composition root (the program's main, the tests that run the whole
// program, the tools that draw it):
//
//   0. the platform set (PlatformServices): what it holds is put in place
//      for the view layer and the media, and handed to the services below
//   1. GeneralPersistence over the given settings store (else the standard one)
//   2. GeneralPersistenceArchive, the message archive beside it
//   3. LocalizationManager, connected as the localisation provider, the
//      story's language and the remote actions' text exchange
//   4. the local notification centre (the given backend, else in-app)
//   5. NotificationManager
//   6. SoundManager and 7. SpeechManager, on the given media engines (else
//      the platform's)
//   8. ConnectivityManager on the given watch sessions, installed as the
//      game layer's watch link (none without sessions)
//
// Each type's shared() returns what is installed here, for as long as this
// object lives (and names the missing service otherwise); its destructor
// takes them out in the reverse order. One object at a time. The game flow,
// the application delegate and the other objects of the program are handed
// what they use from here when they are made.

#include <memory>

#include "game/QLMGameServices.hpp"
#include "platform/PlatformServices.hpp"
#include "platform/watch/WatchSession.hpp"
#include "ui/app/QLMMainScreenServices.hpp"
#include "ui/chat/QLMChatServices.hpp"
#include "ui/sheets/QLMSheetServices.hpp"

class ConnectivityManager;
class GeneralPersistence;
class GeneralPersistenceArchive;
class LocalizationManager;
class NotificationManager;
class SoundManager;
class SpeechManager;
namespace platform {
class LocalNotificationCenter;
}

class QLMServices {
public:
    /// What differs between the program and a headless run.
    struct Backends {
        /// Empty: notifications are kept and delivered in the program.
        std::shared_ptr<platform::LocalNotificationCenter> localNotifications;
        /// Without a default session: no watch link.
        platform::WatchSessionProvider watchSessions;
    };

    explicit QLMServices(Backends backends = {}, platform::PlatformServices platformServices = {});
    ~QLMServices();
    QLMServices(const QLMServices&) = delete;
    QLMServices& operator=(const QLMServices&) = delete;

    /// What the program was handed of the platform.
    const platform::PlatformServices platformServices;
    const std::shared_ptr<GeneralPersistence> persistence;
    const std::shared_ptr<GeneralPersistenceArchive> archive;
    const std::shared_ptr<LocalizationManager> localization;
    const std::shared_ptr<platform::LocalNotificationCenter> localNotifications;
    const std::shared_ptr<NotificationManager> notifications;
    const std::shared_ptr<SoundManager> sound;
    const std::shared_ptr<SpeechManager> speech;
    /// Empty without watch sessions.
    const std::shared_ptr<ConnectivityManager> watchLink;

    /// The ones the game flow is made with.
    QLMGameServices game() const;
    /// The ones the chat screen is made with.
    QLMChatServices chat() const { return {persistence, notifications, sound, speech}; }
    /// The ones the main screen is made with.
    QLMMainScreenServices mainScreen() const { return {persistence, archive, localization, notifications, sound, speech}; }
    /// The ones each of the other sheets is made with.
    QLMButtonSheetServices buttonSheet() const { return {persistence, archive, sound, speech}; }
    QLMMenuServices menu() const { return {persistence, localization, sound}; }
    QLMPopupServices popup() const { return {persistence, sound, speech}; }
    QLMEndServices end() const { return {persistence, sound}; }
    QLMCancelTripServices cancelTrip() const { return {sound}; }
    QLMCreditsServices credits() const { return {sound}; }
    QLMSwipeServices swipe() const { return {persistence}; }
};
