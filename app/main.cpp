// quillmere: the game in its window. The composition root: it installs the
// desktop's services (drawing, sound and speech, notifications), creates
// the application delegate with the game flow, the main screen with every
// sheet the program has, and runs the window's loop.

#include <cstdio>
#include <memory>
#include <functional>
#include <string>

#include "game/GeneralPersistenceArchive.hpp"
#include "platform/DispatchQueue.hpp"
#include "platform/Files.hpp"
#include "platform/NotificationCenter.hpp"
#include "platform/RunLoop.hpp"
#include "platform/SettingsStore.hpp"
#include "platform/desktop/DesktopWindow.hpp"
#include "platform/desktop/SceneCatalog.hpp"
#include "platform/desktop/ViewTreeScene.hpp"
#include "platform/media/backends/DesktopMedia.hpp"
#include "story/state/TWNStory.hpp"
#include "ui/app/AppDelegate.hpp"
#include "ui/app/QLMApplication.hpp"
#include "ui/app/QLMDesktopNotifications.hpp"
#include "ui/app/QLMMainViewController.hpp"
#include "ui/app/QLMProgramSheets.hpp"
#include "ui/app/QLMStartScreenController.hpp"
#include "utilities/BKFString.hpp"
#include "watch/ConnectivityManager.hpp"

namespace {

using platform::desktop::WindowEvent;

/// The window's scene, with its life events going to the application.
class ProgramScene final : public platform::desktop::Scene {
public:
    ProgramScene(platform::desktop::ViewTreeScene& tree, QLMApplication& application)
        : tree_(tree), application_(application) {}
    void collect(std::vector<platform::desktop::DrawItem>& items, platform::Nanoseconds now) override {
        // A layout pass before every frame, as the platform does.
        tree_.window()->layoutIfNeeded();
        tree_.collect(items, now);
    }
    bool isAnimating(platform::Nanoseconds now) const override { return tree_.isAnimating(now); }
    bool needsRedraw() const override { return tree_.needsRedraw(); }
    void pointer(const platform::desktop::PointerEvent& event) override { tree_.pointer(event); }
    void windowEvent(WindowEvent event) override {
        switch (event) {
            case WindowEvent::DidBecomeActive: application_.handle(QLMApplication::Event::focusGained); break;
            case WindowEvent::WillResignActive: application_.handle(QLMApplication::Event::focusLost); break;
            case WindowEvent::DidEnterBackground: application_.handle(QLMApplication::Event::minimised); break;
            case WindowEvent::WillEnterForeground: application_.handle(QLMApplication::Event::restored); break;
            case WindowEvent::WillTerminate:
                application_.handle(QLMApplication::Event::closing);
                if (closing) closing();
                break;
        }
    }

    std::function<void()> closing;

private:
    platform::desktop::ViewTreeScene& tree_;
    QLMApplication& application_;
};

}  // namespace

int main(int argc, char** argv) {
    if (QLMDesktopNotifications::runHelper(argc, argv)) return 0;
    // The program's settings. Only here does the store open the player's
    // file (tools and tests keep their own); it is written off the main
    // thread and flushed whenever the program goes away.
    // A saved story the game cannot go on from makes the file as unreadable
    // as a broken one: it is kept aside with the archive, and a new game starts.
    platform::SettingsStore::standard().setContentCheck(&TWNStory::unreadableSavedStory);
    auto& settings = platform::SettingsStore::openStandard(platform::Files::dataDirectory() / "settings.plist");
    settings.followApplicationLife(platform::NotificationCenter::defaultCenter());
    // What the first answers need from files (the message archive, both
    // hyphenation dictionaries) loads on a background queue while the window
    // opens; the main thread waits only if it needs them before they are in.
    platform::globalQueue(platform::QualityOfService::Utility).async([] {
        GeneralPersistenceArchive::shared().preload();
        softHyphenated("Silbentrennung", "de-DE");
        softHyphenated("hyphenation", "en-US");
    });
    std::string error;
    auto desktopWindow = platform::desktop::DesktopWindow::open("Quillmere", error);
    if (!desktopWindow) {
        std::fprintf(stderr, "quillmere: %s\n", error.c_str());
        return 1;
    }
    const auto drawing = platform::desktop::DrawingServices::install();
    platform::media::installDesktopMedia();
    const auto notifications = QLMDesktopNotifications::install();

    const auto delegate = AppDelegate::create();
    delegate->watchLink = ConnectivityManager::shared();
    QLMApplication application(delegate);
    notifications->connect(delegate, argc, argv);
    application.launch();

    const auto screen = QLMMainViewController::create(delegate->gameFlowController, programSheets(),
                                                      std::make_shared<QLMDesktopServices>());
    screen->isInBackground = [&application] { return application.isInBackground(); };
    SDL_Window* sdlWindow = desktopWindow->sdlWindow();
    // The badge is set again after every action of the game: the title is
    // only touched when it changes.
    notifications->badgeChanged = [sdlWindow, shown = std::string("Quillmere")](std::int64_t badge) mutable {
        const std::string title = badge > 0 ? "Quillmere (" + std::to_string(badge) + ")" : "Quillmere";
        if (title == shown) return;
        shown = title;
        SDL_SetWindowTitle(sdlWindow, title.c_str());
    };
    const auto window = std::make_shared<platform::Window>(platform::Window::kPhoneSize);
    std::weak_ptr<platform::Window> weakWindow = window;
    window->setRootViewController(std::make_shared<QLMStartScreenController>([weakWindow, screen] {
        if (const auto shown = weakWindow.lock()) shown->setRootViewController(screen);
    }));

    platform::desktop::ViewTreeScene tree(window, drawing.images, drawing.text);
    ProgramScene scene(tree, application);
    scene.closing = [notifications] { notifications->handOver(); };
    desktopWindow->run(platform::RunLoop::main(), scene);
    return settings.flush() ? 0 : 1;
}
