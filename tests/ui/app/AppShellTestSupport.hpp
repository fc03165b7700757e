#pragma once
// Isolated settings and files, a virtual clock, and the program's shared
// services made afresh for each test (headless: recorded local
// notifications) for the application shell.

#include <gtest/gtest.h>

#include <memory>

#include "game/GeneralPersistenceArchive.hpp"
#include "game/NotificationManager.hpp"
#include "platform/LocalNotifications.hpp"
#include "platform/media/OperationQueue.hpp"
#include "support/HeadlessServices.hpp"
#include "support/IsolatedSettings.hpp"
#include "support/VirtualTime.hpp"
#include "utilities/GeneralPersistence.hpp"

class AppShellTest : public ::testing::Test {
protected:
    AppShellTest() {
        // Music fades wait on the virtual clock.
        platform::media::setSleepFunction(
            [this](double seconds) { time.clock().advance(platform::durationFromSeconds(seconds)); });
    }
    ~AppShellTest() override {
        if (programServices) NotificationManager::shared().cancelNewMessagesNotifications();
        platform::media::setSleepFunction(nullptr);
    }
    /// A new launch's services over the same settings and files: the last
    /// ones go first, then the new ones are made on `localNotifications`.
    void relaunchServices(std::shared_ptr<platform::LocalNotificationCenter> localNotifications) {
        programServices.reset();
        programServices = headlessServices(std::move(localNotifications));
    }
    GeneralPersistence& persistence() { return GeneralPersistence::shared(); }

    VirtualTime time;
    IsolatedSettings settings;
    std::shared_ptr<platform::RecordingLocalNotifications> notifications =
        std::make_shared<platform::RecordingLocalNotifications>();
    std::unique_ptr<QLMServices> programServices = headlessServices(notifications);
};
