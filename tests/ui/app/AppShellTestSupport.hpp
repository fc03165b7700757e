#pragma once
// Isolated settings and files, a virtual clock, recorded local
// notifications and fresh in-memory state for the application shell.

#include <gtest/gtest.h>

#include <memory>

#include "game/GeneralPersistenceArchive.hpp"
#include "game/NotificationManager.hpp"
#include "platform/LocalNotifications.hpp"
#include "platform/media/OperationQueue.hpp"
#include "support/FreshGameState.hpp"
#include "support/IsolatedSettings.hpp"
#include "support/VirtualTime.hpp"
#include "utilities/GeneralPersistence.hpp"

class AppShellTest : public ::testing::Test {
protected:
    AppShellTest() {
        startWithFreshState(notifications);
        // Music fades wait on the virtual clock.
        platform::media::setSleepFunction(
            [this](double seconds) { time.clock().advance(platform::durationFromSeconds(seconds)); });
    }
    ~AppShellTest() override {
        NotificationManager::shared().cancelNewMessagesNotifications();
        NotificationManager::shared().delegate.reset();
        platform::LocalNotificationCenter::setShared(nullptr);
        platform::media::setSleepFunction(nullptr);
    }
    GeneralPersistence& persistence() { return GeneralPersistence::shared(); }

    VirtualTime time;
    IsolatedSettings settings;
    std::shared_ptr<platform::RecordingLocalNotifications> notifications =
        std::make_shared<platform::RecordingLocalNotifications>();
};
