#include "ui/app/QLMServices.hpp"

#include <utility>

#include "audio/SoundManager.hpp"
#include "audio/SpeechManager.hpp"
#include "game/GeneralPersistenceArchive.hpp"
#include "game/LocalizationManager.hpp"
#include "game/NotificationManager.hpp"
#include "game/QLMWatchLink.hpp"
#include "platform/LocalNotifications.hpp"
#include "platform/SettingsStore.hpp"
#include "utilities/GeneralPersistence.hpp"
#include "watch/ConnectivityManager.hpp"

namespace {

/// Makes one service and installs it before the next is made: a later
/// service may read an earlier one while it is being built.
template <class T, class Install>
std::shared_ptr<T> installed(std::shared_ptr<T> service, Install install) {
    install(service);
    return service;
}

}  // namespace

QLMServices::QLMServices(Backends backends)
    : persistence(installed(GeneralPersistence::create(platform::SettingsStore::standard()),
                            &GeneralPersistence::install)),
      archive(installed(std::make_shared<GeneralPersistenceArchive>(), &GeneralPersistenceArchive::install)),
      localization(installed(std::make_shared<LocalizationManager>(persistence),
                             [](const std::shared_ptr<LocalizationManager>& manager) {
                                 LocalizationManager::install(manager);
                                 LocalizationManager::connect(manager);
                             })),
      localNotifications(installed(backends.localNotifications
                                       ? std::move(backends.localNotifications)
                                       : std::shared_ptr<platform::LocalNotificationCenter>(
                                             std::make_shared<platform::InAppLocalNotifications>()),
                                   &platform::LocalNotificationCenter::setShared)),
      notifications(installed(std::make_shared<NotificationManager>(localNotifications, persistence), &NotificationManager::install)),
      sound(installed(SoundManager::create(nullptr, persistence), &SoundManager::install)),
      speech(installed(SpeechManager::create(nullptr, persistence, localization), &SpeechManager::install)),
      watchLink(backends.watchSessions.defaultSession
                    ? installed(ConnectivityManager::create(std::move(backends.watchSessions)),
                                [](const std::shared_ptr<ConnectivityManager>& manager) {
                                    ConnectivityManager::install(manager);
                                    QLMWatchLink::install(manager);
                                })
                    : nullptr) {}

QLMServices::~QLMServices() {
    if (watchLink) {
        QLMWatchLink::install(nullptr);
        ConnectivityManager::install(nullptr);
    }
    SpeechManager::install(nullptr);
    SoundManager::install(nullptr);
    NotificationManager::install(nullptr);
    platform::LocalNotificationCenter::setShared(nullptr);
    LocalizationManager::connect(nullptr);
    LocalizationManager::install(nullptr);
    GeneralPersistenceArchive::install(nullptr);
    GeneralPersistence::install(nullptr);
}
