// The chat sheet on built-in story passages, for looking at: a passage with
// a picture and three answers, a very long message, the typing indicator
// mid-passage, and the clock phase.
//
// Each scene plays the game flow in a folder of its own under the system's
// temporary folder, so rendering never touches the player's settings or
// saved story.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Scenes.hpp"
#include "game/GeneralPersistenceArchive.hpp"
#include "game/QLMGameFlowController.hpp"
#include "platform/Files.hpp"
#include "platform/RunLoop.hpp"
#include "platform/SettingsStore.hpp"
#include "platform/ui/Window.hpp"
#include "story/state/TWNPrebuiltStory.hpp"
#include "ui/chat/QLMChatSheetController.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace render_scenes {

namespace {

std::filesystem::path sceneFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qlm-render-chat-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        return std::filesystem::path(made ? made : std::filesystem::temp_directory_path().string());
    }();
    return folder;
}

/// What a scene keeps alive while it is drawn (the sheet reads its data
/// source weakly).
std::shared_ptr<QLMGameFlowController>& sceneController() {
    static std::shared_ptr<QLMGameFlowController> controller;
    return controller;
}

struct ChatScene {
    std::string passageKey;
    /// Passages followed first, by answer index, so the answer line shows.
    std::vector<std::int64_t> answers;
    bool paced = false;
    double secondsBeforeDrawing = 0;
};

void buildChat(platform::Window& window, const ChatScene& scene) {
    const auto folder = sceneFolder() / scene.passageKey;
    std::filesystem::create_directories(folder);
    platform::Files::setDataDirectoryOverride(folder);
    platform::SettingsStore::standard().reopen(folder / "settings.plist");
    auto& persistence = GeneralPersistence::shared();
    persistence.resetInMemoryState();
    GeneralPersistenceArchive::shared().resetInMemoryState();
    persistence.setCurrentLocaleIdentifier(LocaleIdentifier::EnUS);
    persistence.setUiState(QLMUIState::chat);
    persistence.setShowMessagesFast(!scene.paced);
    persistence.setChatDisplayedElementCount(0);

    auto controller = QLMGameFlowController::create();
    sceneController() = controller;
    TWNStory story = TWNPrebuiltStory::story().start().switchToPassage(scene.passageKey);
    for (auto index : scene.answers) story = story.followLink(index);
    controller->setStory(story);
    controller->setChatStarted(true);

    auto sheet = QLMChatSheetController::create();
    sheet->setDataSource(std::static_pointer_cast<UserActionDataSource>(controller));
    window.setRootViewController(sheet);
    sheet->activateDeferred(true);
    platform::RunLoop::main().runUntilIdle();
    if (scene.secondsBeforeDrawing > 0) platform::RunLoop::main().advance(scene.secondsBeforeDrawing);
    window.layoutIfNeeded();
}

}  // namespace

void addChatScenes(platform::desktop::SceneCatalog& catalog) {
    catalog.add({"chat/passage", "A built-in passage: four messages, a picture and three answers",
                 platform::Window::kPhoneSize,
                 [](platform::Window& window) { buildChat(window, {"WAIT_Einhorn\u00a7\u00a7\u00a71", {}, false, 1}); }});
    catalog.add({"chat/answered", "The passage after an answer: the answer line on the right, then the messages",
                 platform::Window::kPhoneSize,
                 [](platform::Window& window) { buildChat(window, {"Zeig mehr\u00a7\u00a7\u00a71", {0}, false, 1}); }});
    catalog.add({"chat/typing", "Mid-passage: two messages shown, the next one being typed",
                 platform::Window::kPhoneSize,
                 [](platform::Window& window) { buildChat(window, {"WAIT_Einhorn\u00a7\u00a7\u00a71", {}, true, 4.0}); }});
    catalog.add({"chat/clock", "The end of the game: the clock over the chat, the closing quote and the typing bubble",
                 platform::Window::kPhoneSize,
                 [](platform::Window& window) { buildChat(window, {"EndBooked\u00a7\u00a7\u00a70", {}, true, 5.0}); }});
}

}  // namespace render_scenes
