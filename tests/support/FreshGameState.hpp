#pragma once
// The start of a game test: local notifications go to the given recording
// centre, and both in-memory stores (the settings' and the archive's) are
// emptied, so what the last test left there is gone.

#include <memory>

#include "game/GeneralPersistenceArchive.hpp"
#include "platform/LocalNotifications.hpp"
#include "utilities/GeneralPersistence.hpp"

inline void startWithFreshState(const std::shared_ptr<platform::RecordingLocalNotifications>& notifications) {
    platform::LocalNotificationCenter::setShared(notifications);
    GeneralPersistence::shared().resetInMemoryState();
    GeneralPersistenceArchive::shared().resetInMemoryState();
}
