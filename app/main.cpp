// quillmere: the game in its window. The composition root: it opens the
// settings, makes the program's shared services (QLMServices, in their
// order), installs the desktop's (drawing, sound and speech, notifications),
// creates the application delegate with the game flow, the main screen with
// every sheet the program has, and runs the window's loop.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <functional>
#include <future>
#include <string>

#include "audio/SoundManager.hpp"
#include "audio/SpeechManager.hpp"
#include "game/GeneralPersistenceArchive.hpp"
#include "platform/watch/WatchSession.hpp"
#include "platform/DispatchQueue.hpp"
#include "platform/Files.hpp"
#include "platform/NotificationCenter.hpp"
#include "platform/RunLoop.hpp"
#include "platform/SettingsStore.hpp"
#include "platform/Console.hpp"
#include "platform/desktop/DesktopNotifier.hpp"
#include "platform/desktop/DesktopWindow.hpp"
#include "platform/desktop/GLibLoop.hpp"
#include "platform/desktop/SingleInstance.hpp"
#include "platform/desktop/SceneCatalog.hpp"
#include "platform/desktop/ScreenReaderStatus.hpp"
#include "platform/desktop/ViewTreeScene.hpp"
#include "platform/media/SpeechSynthesizer.hpp"
#include "platform/media/backends/DesktopMedia.hpp"
#include "platform/ui/Accessibility.hpp"
#include "story/state/TWNStory.hpp"
#include "ui/app/AppDelegate.hpp"
#include "ui/app/QLMApplication.hpp"
#include "ui/app/QLMDesktopNotifications.hpp"
#include "ui/app/QLMMainViewController.hpp"
#include "ui/app/QLMProgram.hpp"
#include "ui/app/QLMServices.hpp"
#include "ui/app/QLMStartArguments.hpp"
#include "ui/controls/Look.hpp"
#include "ui/controls/QLMScreenReaderSpeech.hpp"
#include "ui/sheets/QLMMenuSheetController.hpp"
#include "utilities/Hyphenation.hpp"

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
    platform::Color background() const override { return tree_.background(); }
    bool isAnimating(platform::Nanoseconds now) const override { return tree_.isAnimating(now); }
    bool needsRedraw() const override { return tree_.needsRedraw(); }
    void pointer(const platform::desktop::PointerEvent& event) override { tree_.pointer(event); }
    void key(const platform::desktop::KeyEvent& event) override { tree_.key(event); }
    void wheel(const platform::desktop::WheelEvent& event) override { tree_.wheel(event); }
    void scrollKey(platform::desktop::ScrollKey key, bool inside, double x, double y) override {
        tree_.scrollKey(key, inside, x, y);
    }
    void windowEvent(WindowEvent event) override {
        tree_.windowEvent(event);
        using E = QLMApplication::Event;
        switch (event) {
            case WindowEvent::Shown: application_.handle(E::shown); break;
            case WindowEvent::Hidden:
            case WindowEvent::Minimised: application_.handle(E::minimised); break;
            case WindowEvent::Restored: application_.handle(E::restored); break;
            case WindowEvent::FocusGained: application_.handle(E::focusGained); break;
            case WindowEvent::FocusLost: application_.handle(E::focusLost); break;
            case WindowEvent::Closing:
                application_.handle(E::closing);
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
    const auto dataFolder = platform::Files::dataDirectory();
    if (QLMDesktopNotifications::runHelper(argc, argv, [&] { return platform::desktop::SingleInstance::isRunning(dataFolder); }))
        return 0;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // One copy per data folder: a later start hands its arguments to the
    // copy that runs and ends.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    platform::desktop::SingleInstance::Outcome outcome{};
    std::string instanceError;
    auto instance = platform::desktop::SingleInstance::start(
        dataFolder, runtime && *runtime == '/' ? runtime : "", arguments, outcome, instanceError);
    if (outcome == platform::desktop::SingleInstance::Outcome::handedOver) {
        std::printf("quillmere: the game already runs on this data folder; handed over to it\n");
        if (!instanceError.empty()) std::fprintf(stderr, "quillmere: %s\n", instanceError.c_str());
        return 0;
    }
    if (outcome == platform::desktop::SingleInstance::Outcome::failed) {
        std::fprintf(stderr, "quillmere: %s\n", instanceError.c_str());
        return 1;
    }
    if (!instanceError.empty()) platform::console("quillmere: " + instanceError);

    // The program's settings. Only here does the store open the player's
    // file (tools and tests keep their own); it is written off the main
    // thread and flushed whenever the program goes away.
    // A saved story the game cannot go on from makes the file as unreadable
    // as a broken one: it is kept aside with the archive, and a new game starts.
    platform::SettingsStore::standard().setContentCheck(&TWNStory::unreadableSavedStory);
    auto& settings = platform::SettingsStore::openStandard(dataFolder / "settings.plist");
    if (instance && instance->dataFolderReadOnly()) {
        settings.setReadOnly();  // and with it the archive
        platform::console("quillmere: the data folder " + dataFolder.string() +
                          " cannot be written (read-only); the game plays without saving");
    }
    settings.followApplicationLife(platform::NotificationCenter::defaultCenter());
    // The program's shared services, made and installed in one order (see
    // QLMServices); notifications go to the desktop, the watch link to the
    // local socket.
    const auto notifications = QLMDesktopNotifications::create();
    auto services = std::make_unique<QLMServices>(
        QLMServices::Backends{notifications, platform::socketWatchSessionProvider()});
    // What the first answers need from files: the message archive loads on
    // a background queue while the window opens; the main thread waits only
    // if it needs it before it is in.
    platform::globalQueue(platform::QualityOfService::Utility).async([archive = services->archive] { archive->preload(); });
    std::string error;
    auto desktopWindow = platform::desktop::DesktopWindow::open("Quillmere", error);
    if (!desktopWindow) {
        std::fprintf(stderr, "quillmere: %s\n", error.c_str());
        return 1;
    }
    const auto drawing = platform::desktop::DrawingServices::install();
    // Sound and speech: stand-ins now, the device after the first frame.
    const auto media = platform::media::DeferredMedia::install(platform::media::openDesktopMedia);
    // The screen reader mode: the program's switch now, the desktop's
    // reader as soon as the bus answers and whenever it changes.
    const auto screenReaderSwitch = platform::desktop::ScreenReaderStatus::fromEnvironment();
    platform::Accessibility::setVoiceOverRunning(platform::desktop::ScreenReaderStatus::modeFor(screenReaderSwitch, false));
    // The screens take the reader's branches again when it comes or goes.
    std::function<void()> screenReaderChanged;
    const auto screenReaderStatus =
        platform::desktop::ScreenReaderStatus::follow([screenReaderSwitch, &screenReaderChanged](bool desktop) {
            const bool was = platform::Accessibility::isVoiceOverRunning();
            platform::Accessibility::setVoiceOverRunning(
                platform::desktop::ScreenReaderStatus::modeFor(screenReaderSwitch, desktop));
            if (was != platform::Accessibility::isVoiceOverRunning() && screenReaderChanged) screenReaderChanged();
        });

    // Once the first frame is shown, the sound device and the speech
    // voices open on a thread of their own (what asks for them earlier
    // waits for them), and the mood music, which the screens ask for while
    // they are being built, is read and started when they are in.
    services->sound->holdMoods();
    // The hyphenation dictionary of the language in use, too, loads (off
    // the main thread) only then; the other language's loads if the player
    // switches to it.
    desktopWindow->afterFirstFrame = [&media, sound = services->sound] {
        media->openInBackground([sound] { sound->releaseMoods(); });
        hyphenation::preloadForCurrentLocale();
    };
    QLMProgram program = composeProgram(std::move(services), std::make_shared<QLMDesktopServices>(),
                                        [&](const std::shared_ptr<AppDelegate>& delegate) {
                                            notifications->connect(delegate, argc, argv);
                                        });
    QLMApplication& application = *program.application;
    const auto& delegate = program.delegate;
    // A link the program was started with is read when it becomes active.
    QLMStartArguments::deliver(QLMStartArguments::parse(arguments), *delegate);

    // The desktop's notification service, in process. While the player is
    // not looking, notifications also go there; a click or "Show" brings
    // the game forward.
    platform::desktop::DesktopWindow* shownWindow = desktopWindow.get();
    notifications->playerIsLooking = [&application] { return application.isPlayerLooking(); };
    notifications->bringToFront = [shownWindow] { shownWindow->bringToFront(); };
    const auto notifier = platform::desktop::DesktopNotifier::create(platform::desktop::GLibLoop::shared(),
                                                                     platform::RunLoop::main());
    notifier->unavailable = [](const std::string& why) {
        platform::console("quillmere: " + why + "; notifications show only in the game");
    };
    std::weak_ptr<QLMDesktopNotifications> weakNotifications = notifications;
    notifier->actionInvoked = [weakNotifications](std::uint64_t, const std::string& action) {
        if (const auto centre = weakNotifications.lock()) centre->desktopActionChosen(action);
    };
    notifications->showOnDesktop = [notifier](const platform::LocalNotification& notification,
                                              const QLMDesktopNotifications::Actions& actions) {
        notifier->show({notification.title.empty() ? "Quillmere" : notification.title, notification.body, actions,
                        "quillmere", "quillmere"});
    };
    // What later starts hand over: the game comes forward and, when they
    // asked for something, comes back through inactive to read it.
    if (instance)
        instance->listen(platform::RunLoop::main(), [&application, delegate, shownWindow](std::vector<std::string> handed) {
            if (QLMStartArguments::deliver(QLMStartArguments::parse(handed), *delegate))
                application.handle(QLMApplication::Event::reopened);
            shownWindow->bringToFront();
        });

    screenReaderChanged = [weakScreen = std::weak_ptr<QLMMainViewController>(program.screen)] {
        const auto shown = weakScreen.lock();
        if (!shown || !shown->isViewLoaded()) return;
        if (auto menu = std::dynamic_pointer_cast<QLMMenuSheetController>(shown->sheetController(QLMSheet::Identifier::Menu)))
            menu->updateAccessibility();
        shown->updateAccessibilityFocus();
    };
    SDL_Window* sdlWindow = desktopWindow->sdlWindow();
    // The badge is set again after every action of the game: the title is
    // only touched when it changes.
    notifications->badgeChanged = [sdlWindow, shown = std::string("Quillmere")](std::int64_t badge) mutable {
        const std::string title = badge > 0 ? "Quillmere (" + std::to_string(badge) + ")" : "Quillmere";
        if (title == shown) return;
        shown = title;
        SDL_SetWindowTitle(sdlWindow, title.c_str());
    };
    const auto& window = program.window;

    // The game's own voice for the screen reader mode.
    const auto screenReaderSpeech = QLMScreenReaderSpeech::create(platform::media::speechEngine(),
                                                                  program.services->persistence,
                                                                  program.services->localization,
                                                                  [speech = program.services->speech] {
        const auto& synthesizer = speech->synthesizer();
        return synthesizer && synthesizer->isSpeaking();
    });
    screenReaderSpeech->attach(window);

    platform::desktop::ViewTreeScene tree(window, drawing.images, drawing.text);
    tree.setColors({look::background, look::brandRed, look::onColour});
    ProgramScene scene(tree, application);
    desktopWindow->run(platform::RunLoop::main(), scene);
    // No hand-over reaches a program on its way out; the lock goes with the process.
    if (instance) instance->stopListening();
    // The saves on the serial queue (the story's, the archive's) end before
    // the program does, not while its statics go away.
    std::promise<void> saved;
    platform::serialQueue().async([&saved] { saved.set_value(); });
    saved.get_future().wait();
    return settings.flush() ? 0 : 1;
}
