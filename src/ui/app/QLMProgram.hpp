#pragma once
// The program as its window shows it: the application delegate with the
// game flow, the application's life, the main screen with every sheet the
// program has, and the view window with the start screen that hands over
// to the main screen. The program's main and the tests that play through
// the whole program build it here, so both run the same composition.

#include <functional>
#include <memory>

#include "platform/ui/Window.hpp"
#include "ui/app/AppDelegate.hpp"
#include "ui/app/QLMApplication.hpp"
#include "ui/app/QLMDesktopServices.hpp"
#include "ui/app/QLMMainViewController.hpp"

struct QLMProgram {
    std::shared_ptr<AppDelegate> delegate;
    std::unique_ptr<QLMApplication> application;
    std::shared_ptr<QLMMainViewController> screen;
    std::shared_ptr<platform::Window> window;
};

/// Creates the delegate, runs `beforeLaunch` on it (the program connects
/// its watch link and notifications there), launches the application,
/// creates the main screen and puts the start screen into the window.
QLMProgram composeProgram(std::shared_ptr<QLMDesktopServices> services,
                          const std::function<void(const std::shared_ptr<AppDelegate>&)>& beforeLaunch = {});
