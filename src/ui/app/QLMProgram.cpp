/*
 * Builds the running program from services that already exist, keeping each part in one QLMProgram
 * so they share one lifetime. The delegate exists before the application, and the hook runs on the
 * delegate before launch. The main screen is created only after launch, and the window starts on
 * the start screen until that screen's callback swaps in the main screen.
 */
#include "ui/app/QLMProgram.hpp"

#include "game/QLMGameFlowController.hpp"
#include "game/QLMWatchLink.hpp"
#include "ui/app/QLMProgramSheets.hpp"
#include "ui/app/QLMStartScreenController.hpp"
#include "ui/controls/Look.hpp"

QLMProgram composeProgram(std::unique_ptr<QLMServices> services, std::shared_ptr<QLMDesktopServices> desktop,
                          const std::function<void(const std::shared_ptr<AppDelegate>&)>& beforeLaunch) {
    QLMProgram program;
    program.services = std::move(services);
    // The delegate is made on the services and then handed their watch link, which is empty when
    // no watch sessions were given.
    program.delegate = AppDelegate::create(*program.services);
    program.delegate->watchLink = program.services->watchLink;
    QLMWatchLink::announceRemotePlayer(program.delegate->gameFlowController->remotePlayer);
    program.application = std::make_unique<QLMApplication>(program.delegate, program.services->sound);
    if (beforeLaunch) beforeLaunch(program.delegate);
    program.application->launch();

    program.screen = QLMMainViewController::create(program.delegate->gameFlowController, program.services->mainScreen(),
                                                   programSheets(*program.services), std::move(desktop));
    // The screen reaches the application through a raw pointer, which stays valid because both are
    // owned by the same program object.
    program.screen->isInBackground = [application = program.application.get()] { return application->isInBackground(); };
    program.window = std::make_shared<platform::Window>(look::phoneSize);
    // The callback captures the window weakly, so it does nothing once the window is gone, and it
    // holds the main screen strongly until it swaps it in.
    std::weak_ptr<platform::Window> weakWindow = program.window;
    program.window->setRootViewController(
        std::make_shared<QLMStartScreenController>([weakWindow, screen = program.screen] {
            if (const auto shown = weakWindow.lock()) shown->setRootViewController(screen);
        }));
    return program;
}
