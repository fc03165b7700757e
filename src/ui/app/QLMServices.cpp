/*
 * Builds the shared services in the member initializer list and installs each one as the shared
 * instance before the next is built. The destructor takes them out again in reverse. Members
 * initialise in the header's declaration order: platformServices first, then persistence and on to
 * watchLink. That order has to stay the same as the install sequence, because later services read
 * earlier ones while they are being constructed. Platform globals are swapped only for the members
 * that were given, and only those are reset when the object is destroyed.
 */
#include "ui/app/QLMServices.hpp"

#include <utility>

#include "audio/SoundManager.hpp"
#include "audio/SpeechManager.hpp"
#include "game/GeneralPersistenceArchive.hpp"
#include "game/LocalizationManager.hpp"
#include "game/NotificationManager.hpp"
#include "game/QLMWatchLink.hpp"
#include "platform/LocalNotifications.hpp"
#include "platform/RunLoop.hpp"
#include "platform/media/AudioPlayer.hpp"
#include "platform/media/SpeechSynthesizer.hpp"
#include "platform/ui/Accessibility.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/TextMeasurer.hpp"
#include "platform/SettingsStore.hpp"
#include "utilities/GeneralPersistence.hpp"
#include "watch/ConnectivityManager.hpp"

namespace {

/// Makes one service and installs it before the next is made: a later
/// service may read an earlier one while it is being built.
template <class T, class Install>
std::shared_ptr<T> installed(std::shared_ptr<T> service, Install install) {
    // The install runs before the pointer is stored in its member, so the next member's
    // constructor can already find this service through the shared lookup.
    install(service);
    return service;
}

/// Puts the given members of the platform set in place.
platform::PlatformServices inPlace(platform::PlatformServices services) {
    // Only the members that are set replace a platform global; any member left empty keeps
    // whatever the platform already had in place.
    if (services.audio) platform::media::setAudioEngine(services.audio);
    if (services.speech) platform::media::setSpeechEngine(services.speech);
    if (services.images) platform::setImageLookup(services.images);
    if (services.text) platform::setTextMeasurer(services.text);
    if (services.screenReaderRunning) platform::Accessibility::setVoiceOverRunning(*services.screenReaderRunning);
    if (services.clock) platform::RunLoop::main().setClock(services.clock);
    return services;
}

}  // namespace

// platformServices has to initialise first: the persistence, sound and speech initialisers read
// it, and inPlace must have put its members in place before any service is made.
QLMServices::QLMServices(Backends backends, platform::PlatformServices given)
    : platformServices(inPlace(std::move(given))),
      persistence(installed(GeneralPersistence::create(platformServices.settings ? *platformServices.settings
                                                                                 : platform::SettingsStore::standard()),
                            &GeneralPersistence::install)),
      archive(installed(std::make_shared<GeneralPersistenceArchive>(), &GeneralPersistenceArchive::install)),
      localization(installed(std::make_shared<LocalizationManager>(persistence),
                             [](const std::shared_ptr<LocalizationManager>& manager) {
                                 // Installing before connecting means that, by the time the
                                 // manager is connected, the shared lookup already returns this
                                 // same manager.
                                 LocalizationManager::install(manager);
                                 LocalizationManager::connect(manager);
                             })),
      localNotifications(installed(backends.localNotifications
                                       ? std::move(backends.localNotifications)
                                       : std::shared_ptr<platform::LocalNotificationCenter>(
                                             std::make_shared<platform::InAppLocalNotifications>()),
                                   &platform::LocalNotificationCenter::setShared)),
      notifications(installed(std::make_shared<NotificationManager>(localNotifications, persistence), &NotificationManager::install)),
      sound(installed(SoundManager::create(platformServices.audio, persistence), &SoundManager::install)),
      speech(installed(SpeechManager::create(platformServices.speech, persistence, localization), &SpeechManager::install)),
      watchLink(backends.watchSessions.defaultSession
                    ? installed(ConnectivityManager::create(std::move(backends.watchSessions), persistence),
                                [](const std::shared_ptr<ConnectivityManager>& manager) {
                                    // One connectivity manager is installed in both slots: as the
                                    // connectivity manager and as the game layer's watch link.
                                    ConnectivityManager::install(manager);
                                    QLMWatchLink::install(manager);
                                })
                    : nullptr) {}

// Uninstalls in the reverse of construction order; the watch pair is cleared only when it was
// created.
QLMServices::~QLMServices() {
    if (watchLink) {
        QLMWatchLink::install(nullptr);
        ConnectivityManager::install(nullptr);
    }
    SpeechManager::install(nullptr);
    SoundManager::install(nullptr);
    NotificationManager::install(nullptr);
    platform::LocalNotificationCenter::setShared(nullptr);
    // The localization manager is disconnected before it is uninstalled, the reverse of how it was
    // set up.
    LocalizationManager::connect(nullptr);
    LocalizationManager::install(nullptr);
    GeneralPersistenceArchive::install(nullptr);
    GeneralPersistence::install(nullptr);
    // The platform's defaults come back for what was put in place; the
    // main loop keeps its clock (changing it drops what is scheduled).
    if (platformServices.screenReaderRunning) platform::Accessibility::setVoiceOverRunning(false);
    if (platformServices.text) platform::setTextMeasurer(nullptr);
    if (platformServices.images) platform::setImageLookup(nullptr);
    if (platformServices.speech) platform::media::setSpeechEngine(nullptr);
    if (platformServices.audio) platform::media::setAudioEngine(nullptr);
}

// The game flow's bundle carries the watch link, which is empty when no sessions were given.
QLMGameServices QLMServices::game() const { return {persistence, archive, localization, notifications, watchLink}; }
