// Any bytes as the settings file of a saved game: the game launches from
// it, continues the saved story and takes a few steps in it (answers, a
// wait run out, an automatic switch, undo), as a player would after a
// relaunch. Nothing may crash, hang or be read out of bounds; the file is
// outside input.
//
// The first bytes pick the steps; the rest is the file.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "game/GeneralPersistenceArchive.hpp"
#include "game/LocalizationManager.hpp"
#include "game/NotificationManager.hpp"
#include "game/QLMGameFlowController.hpp"
#include "platform/Clock.hpp"
#include "platform/Console.hpp"
#include "platform/DispatchQueue.hpp"
#include "platform/Files.hpp"
#include "platform/LocalNotifications.hpp"
#include "platform/RunLoop.hpp"
#include "platform/SettingsStore.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

struct Setup {
    std::filesystem::path directory;
    std::shared_ptr<platform::VirtualClock> clock = std::make_shared<platform::VirtualClock>();
    /// The game's services, installed for the process as a root would.
    QLMGameServices services;
    Setup() {
        directory = std::filesystem::temp_directory_path() / ("qlm-saved-game-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory);
        platform::Files::setDataDirectoryOverride(directory);
        platform::RunLoop::main().setClock(clock);
        platform::setBackgroundExecution(platform::BackgroundExecution::Manual);
        const auto notifications = std::make_shared<platform::RecordingLocalNotifications>();
        platform::LocalNotificationCenter::setShared(notifications);
        const auto persistence = GeneralPersistence::create(platform::SettingsStore::standard());
        services = {persistence, std::make_shared<GeneralPersistenceArchive>(),
                    std::make_shared<LocalizationManager>(persistence),
                    std::make_shared<NotificationManager>(notifications, persistence), nullptr};
        GeneralPersistence::install(services.persistence);
        GeneralPersistenceArchive::install(services.archive);
        LocalizationManager::install(services.localization);
        NotificationManager::install(services.notifications);
    }
    std::filesystem::path settingsFile() const { return directory / "settings.plist"; }
};

void settle() {
    for (int i = 0; i < 4; ++i) {
        platform::runPendingBackgroundWork();
        platform::RunLoop::main().runUntilIdle();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup* setup = new Setup();
    static platform::ConsoleCapture* quiet = new platform::ConsoleCapture();
    quiet->clear();
    platform::RunLoop::main().clear();

    FuzzedDataProvider in(data, size);
    const auto steps = in.ConsumeBytes<std::uint8_t>(4);
    const std::string file = in.ConsumeRemainingBytesAsString();
    {
        std::ofstream out(setup->settingsFile(), std::ios::binary | std::ios::trunc);
        out << file;
    }
    std::error_code ec;
    std::filesystem::remove_all(platform::Files::documentsDirectory(), ec);
    platform::SettingsStore::standard().reopen(setup->settingsFile());
    setup->services.persistence->resetInMemoryState();
    setup->services.archive->resetInMemoryState();

    auto controller = QLMGameFlowController::create(setup->services);
    controller->remotePlayer->setIosDelegate({});
    controller->remotePlayer->setWatchDelegate({});
    controller->continueStory([] {});
    settle();

    const auto apply = [&](const QLMRemoteAction& action) {
        controller->remotePlayer->apply(action, QLMRemoteAction::Sender::IOS, [](auto) {});
        settle();
    };
    for (const std::uint8_t step : steps) {
        if (!controller->story()) break;
        const auto links = controller->links();
        switch (step % 4) {
            case 0:  // an answer, by its index among the offered links
                if (!links.empty()) {
                    const auto index = static_cast<std::int64_t>((step / 4) % links.size());
                    apply(QLMRemoteAction::TappedLink{links[static_cast<std::size_t>(index)].linkedPassageKey, index});
                }
                break;
            case 1:  // the wait runs out
                apply(QLMRemoteAction::ActivateReferenceDate{controller->currentPassageKey(),
                                                             controller->linksFollowedCount(),
                                                             platform::RunLoop::main().clock()->now()});
                platform::RunLoop::main().advance(60.0 * 60 * 24);
                settle();
                break;
            case 2:  // the automatic switch
                if (const auto link = controller->autoSwitchLink())
                    apply(QLMRemoteAction::TappedLink{link->linkedPassageKey, 0});
                break;
            default:
                controller->undo();
                settle();
        }
        (void)controller->messages();
        (void)controller->archiveContent();
        (void)controller->isWaiting();
        (void)controller->newMessagesText();
    }
    controller.reset();
    settle();
    return 0;
}
