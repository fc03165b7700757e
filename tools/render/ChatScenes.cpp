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
#include "platform/Clock.hpp"
#include "platform/Files.hpp"
#include "platform/RunLoop.hpp"
#include "platform/SettingsStore.hpp"
#include "platform/ui/Window.hpp"
#include "story/state/TWNPrebuiltStory.hpp"
#include "ui/app/QLMServices.hpp"
#include "ui/chat/QLMChatSheetController.hpp"
#include "ui/controls/Look.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace render_scenes {

namespace {

/// Made at the first scene, removed when the tool ends.
std::filesystem::path sceneFolder() {
    struct TemporaryFolder {
        std::filesystem::path path;
        TemporaryFolder() {
            std::string pattern = (std::filesystem::temp_directory_path() / "qlm-render-chat-XXXXXX").string();
            if (::mkdtemp(pattern.data())) path = pattern;
        }
        ~TemporaryFolder() {
            std::error_code ignored;
            if (!path.empty()) std::filesystem::remove_all(path, ignored);
        }
    };
    static const TemporaryFolder folder;
    return folder.path.empty() ? std::filesystem::temp_directory_path() : folder.path;
}

/// What a scene keeps alive while it is drawn (the sheet reads its data
/// source weakly).
std::shared_ptr<QLMGameFlowController>& sceneController() {
    static std::shared_ptr<QLMGameFlowController> controller;
    return controller;
}

struct ChatScene {
    std::string passageKey;
    /// A story of the scene's own; the built-in story when empty.
    std::string source;
    LocaleIdentifier locale = LocaleIdentifier::EnUS;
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
    persistence.setCurrentLocaleIdentifier(scene.locale);
    persistence.setUiState(QLMUIState::chat);
    persistence.setShowMessagesFast(!scene.paced);
    persistence.setChatDisplayedElementCount(0);

    auto controller = QLMGameFlowController::create(services().game());
    sceneController() = controller;
    const TWNStory base =
        scene.source.empty() ? TWNPrebuiltStory::story() : TWNStory::fromSource(scene.source, "DE");
    TWNStory story = base.start().switchToPassage(scene.passageKey);
    for (auto index : scene.answers) story = story.followLink(index);
    controller->setStory(story);
    controller->setChatStarted(true);

    auto sheet = QLMChatSheetController::create(services().chat());
    sheet->setDataSource(std::static_pointer_cast<UserActionDataSource>(controller));
    window.setRootViewController(sheet);
    sheet->activateDeferred(true);
    platform::RunLoop::main().runUntilIdle();
    // Drawn into a file, the scene's instant is reached on the virtual
    // clock; in a window the passage plays on in real time.
    auto& loop = platform::RunLoop::main();
    if (scene.secondsBeforeDrawing > 0 && std::dynamic_pointer_cast<platform::VirtualClock>(loop.clock()))
        loop.advance(scene.secondsBeforeDrawing);
    window.layoutIfNeeded();
}

/// A German passage whose messages are longer than the screen, with long
/// compound words and a picture that does not exist.
std::string longPassageSource() {
    std::string passage;
    for (int i = 0; i < 3; ++i)
        passage += "Die Donaudampfschifffahrtsgesellschaftskapitänsmütze liegt noch immer auf dem "
                   "Fensterbrett, neben der Straßenbahnhaltestellenbeschilderung, die jemand "
                   "abgeschraubt hat. Niemand weiß, warum.\n";
    passage += "(image: \"noSuchPicture\"\u00a7\u00a7\u00a7\"Ein Bild, das es nicht gibt\")\n";
    passage += "Und jetzt?\n[[Weiter-&gt;Ende]]\n[[Zurück-&gt;Ende]]";
    return "<tw-storydata name=\"System\" startnode=\"1\"><tw-passagedata pid=\"1\" name=\"Note\" tags=\"\">-"
           "</tw-passagedata></tw-storydata><tw-storydata name=\"Kapitel\" startnode=\"1\">"
           "<tw-passagedata pid=\"1\" name=\"Lang\" tags=\"\">" +
           passage + "</tw-passagedata><tw-passagedata pid=\"2\" name=\"Ende\" tags=\"\">Ende.</tw-passagedata>"
                     "</tw-storydata>";
}

/// A passage of eight messages, as many as one holds, for watching them arrive one by one
/// at the game's pace.
std::string arrivingPassageSource() {
    std::string passage;
    for (int i = 1; i <= 8; ++i)
        passage += "Message " + std::to_string(i) + ": are you still there? I can see the lights from here.\n";
    passage += "[[Yes-&gt;End]]\n[[No-&gt;End]]";
    return "<tw-storydata name=\"System\" startnode=\"1\"><tw-passagedata pid=\"1\" name=\"Note\" tags=\"\">-"
           "</tw-passagedata></tw-storydata><tw-storydata name=\"Chapter\" startnode=\"1\">"
           "<tw-passagedata pid=\"1\" name=\"Arriving\" tags=\"\">" +
           passage + "</tw-passagedata><tw-passagedata pid=\"2\" name=\"End\" tags=\"\">The end.</tw-passagedata>"
                     "</tw-storydata>";
}

}  // namespace

void addChatScenes(platform::desktop::SceneCatalog& catalog) {
    catalog.add({"chat/passage", "A built-in passage: four messages, a picture and three answers",
                 look::phoneSize,
                 [](platform::Window& window) { buildChat(window, {"WAIT_Einhorn\u00a7\u00a7\u00a71", {}, LocaleIdentifier::EnUS, {}, false, 1}); }});
    catalog.add({"chat/answered", "The passage after an answer: the answer line on the right, then the messages",
                 look::phoneSize,
                 [](platform::Window& window) { buildChat(window, {"Zeig mehr\u00a7\u00a7\u00a71", {}, LocaleIdentifier::EnUS, {0}, false, 1}); }});
    catalog.add({"chat/typing", "Mid-passage: two messages shown, the next one being typed",
                 look::phoneSize,
                 [](platform::Window& window) { buildChat(window, {"WAIT_Einhorn\u00a7\u00a7\u00a71", {}, LocaleIdentifier::EnUS, {}, true, 4.0}); }});
    catalog.add({"chat/long", "Long German messages: wrapped, hyphenated, scrolled to the newest; a missing picture",
                 look::phoneSize, [](platform::Window& window) {
                     buildChat(window, {"Lang\u00a7\u00a7\u00a71", longPassageSource(), LocaleIdentifier::DeDE, {}, true, 30});
                 }});
    catalog.add({"chat/arriving", "Eight messages arriving one after another at the game's pace (--window)",
                 platform::Window::kPhoneSize, [](platform::Window& window) {
                     buildChat(window, {"Arriving\u00a7\u00a7\u00a71", arrivingPassageSource(), LocaleIdentifier::EnUS, {}, true, 6});
                 }});
    catalog.add({"chat/clock", "The end of the game: the clock over the chat, the closing quote and the typing bubble",
                 look::phoneSize,
                 [](platform::Window& window) { buildChat(window, {"EndBooked\u00a7\u00a7\u00a70", {}, LocaleIdentifier::EnUS, {}, true, 5.0}); }});
}

}  // namespace render_scenes
