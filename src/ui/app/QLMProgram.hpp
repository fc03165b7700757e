#pragma once
// The program as its window shows it: the shared services, the application
// delegate with the game flow, the application's life, the main screen with
// every sheet the program has, and the view window with the start screen
// that hands over to the main screen. The desktop program
// (QLMDesktopProgram) builds it here, with the real desktop parts in the
// program's main and with fakes in the tests that play through the whole
// program, so both run the same composition.

#include <functional>
#include <memory>

#include "platform/ui/Window.hpp"
#include "ui/app/AppDelegate.hpp"
#include "ui/app/QLMApplication.hpp"
#include "ui/app/QLMDesktopServices.hpp"
#include "ui/app/QLMMainViewController.hpp"
#include "ui/app/QLMServices.hpp"

/// Its parts go in the reverse order of their making: the services last.
struct QLMProgram {
    std::unique_ptr<QLMServices> services;
    std::shared_ptr<AppDelegate> delegate;
    std::unique_ptr<QLMApplication> application;
    std::shared_ptr<QLMMainViewController> screen;
    std::shared_ptr<platform::Window> window;
};

/// On the services made before (see QLMServices for their order): creates
/// the delegate with the game flow, hands the watch link the delegate and
/// the game flow's remote player, runs `beforeLaunch` on the delegate (the
/// program connects its notifications there), launches the application,
/// creates the main screen and puts the start screen into the window.
QLMProgram composeProgram(std::unique_ptr<QLMServices> services, std::shared_ptr<QLMDesktopServices> desktop,
                          const std::function<void(const std::shared_ptr<AppDelegate>&)>& beforeLaunch = {});
