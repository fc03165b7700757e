#pragma once
// The program's shared services as its composition root makes them
// (QLMServices, in its order), with headless backends: local notifications
// recorded (or kept by the given centre) and no watch link, on the given
// platform set (the screen reader off unless it says otherwise). A test holds
// one for its life instead of emptying globals by hand; a new one is a new
// launch's in-memory state over the same settings and files.

#include <memory>
#include <utility>

#include "platform/LocalNotifications.hpp"
#include "ui/app/QLMServices.hpp"

inline std::unique_ptr<QLMServices> headlessServices(
    std::shared_ptr<platform::LocalNotificationCenter> notifications =
        std::make_shared<platform::RecordingLocalNotifications>(),
    platform::PlatformServices platformServices = {}) {
    if (!platformServices.screenReaderRunning) platformServices.screenReaderRunning = false;
    return std::make_unique<QLMServices>(QLMServices::Backends{std::move(notifications), {}},
                                         std::move(platformServices));
}
