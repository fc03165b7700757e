// quillmere: the game in its window. The composition root: it takes the
// data folder (one copy per folder), opens the settings, makes the program's
// shared services (QLMServices, in their order), opens the window and
// installs the desktop's drawing, sound and speech, hands the desktop
// program (QLMDesktopProgram) its real parts and runs the window's loop.

#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "DesktopParts.hpp"
#include "audio/SoundManager.hpp"
#include "game/GeneralPersistenceArchive.hpp"
#include "platform/Console.hpp"
#include "platform/DispatchQueue.hpp"
#include "platform/Files.hpp"
#include "platform/NotificationCenter.hpp"
#include "platform/RunLoop.hpp"
#include "platform/SettingsStore.hpp"
#include "platform/desktop/DesktopWindow.hpp"
#include "platform/desktop/SceneCatalog.hpp"
#include "platform/desktop/SingleInstance.hpp"
#include "platform/desktop/ViewTreeScene.hpp"
#include "platform/media/SpeechSynthesizer.hpp"
#include "platform/media/backends/DesktopMedia.hpp"
#include "platform/watch/WatchSession.hpp"
#include "story/state/TWNStory.hpp"
#include "ui/app/QLMDesktopNotifications.hpp"
#include "ui/app/QLMDesktopProgram.hpp"
#include "ui/app/QLMServices.hpp"
#include "ui/controls/Look.hpp"
#include "utilities/Hyphenation.hpp"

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
    QLMDesktopProgram program({std::move(services), std::make_shared<QLMDesktopServices>(), argc, argv,
                               desktop_parts::window(*desktopWindow), desktop_parts::notifier(),
                               desktop_parts::handOver(instance.get()), desktop_parts::screenReader(),
                               platform::media::speechEngine()});

    platform::desktop::ViewTreeScene tree(program.window(), drawing.images, drawing.text);
    tree.setColors({look::background, look::brandRed, look::onColour});
    desktop_parts::ProgramScene scene(tree, program);
    desktopWindow->run(platform::RunLoop::main(), scene);
    // No hand-over reaches a program on its way out; the lock goes with the process.
    program.stopTakingHandOvers();
    // The saves on the serial queue (the story's, the archive's) end before
    // the program does, not while its statics go away.
    std::promise<void> saved;
    platform::serialQueue().async([&saved] { saved.set_value(); });
    saved.get_future().wait();
    return settings.flush() ? 0 : 1;
}
