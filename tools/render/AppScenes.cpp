// The main screen with every sheet of the program, in its interface
// states: the start screen, the chat, a popup, the menu, the code wheels,
// the archive and the end screen.
//
// The scenes play in the scenes' own settings (useSceneSettings), never the
// player's.

#include <functional>
#include <memory>
#include <string>

#include "Scenes.hpp"
#include "game/GeneralPersistenceArchive.hpp"
#include "game/QLMGameFlowController.hpp"
#include "platform/Clock.hpp"
#include "platform/RunLoop.hpp"
#include "platform/ui/Window.hpp"
#include "story/state/TWNPrebuiltStory.hpp"
#include "ui/app/QLMMainViewController.hpp"
#include "ui/app/QLMProgramSheets.hpp"
#include "ui/app/QLMServices.hpp"
#include "ui/controls/Look.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace render_scenes {

namespace {

// Registers main-screen scenes in a scene catalog. Each AppScene names a passage and an optional
// step. buildApp resets the shared persistence to the scenes' settings and starts the prebuilt
// story, at the given passage if there is one. It then builds a QLMMainViewController around a
// fresh game flow, lets time pass, applies the step and lets more time pass before layout. The
// screen is pushed to kept() so it outlives buildApp.
struct AppScene {
    std::string name;
    // An empty key selects the button UI state, leaves the story at its start and skips
    // $chatStarted.
    std::string passageKey;  // "" for the start screen
    // Runs after the first second has passed and before the last two, so its effect has time to
    // play before layout.
    std::function<void(QLMMainViewController&, QLMGameFlowController&)> then;
};

/// Lets the scene's time pass: on the virtual clock for pictures, at once in
/// a real window.
void pass(double seconds) {
    // With a VirtualClock the loop is advanced by exactly seconds; with any other clock seconds is
    // ignored and the loop only runs until idle.
    auto& loop = platform::RunLoop::main();
    if (std::dynamic_pointer_cast<platform::VirtualClock>(loop.clock()))
        loop.advance(seconds);
    else
        loop.runUntilIdle();
}

void buildApp(platform::Window& window, const AppScene& scene) {
    useSceneSettings();
    auto& persistence = GeneralPersistence::shared();
    persistence.setMenuActive(false);
    persistence.resetInMemoryState();
    GeneralPersistenceArchive::shared().resetInMemoryState();
    persistence.setCurrentLocaleIdentifier(LocaleIdentifier::EnUS);
    persistence.setShowMessagesFast(true);
    // A scene with a passage opens in the chat state; the start scene opens on the button state.
    persistence.setUiState(scene.passageKey.empty() ? QLMUIState::button : QLMUIState::chat);

    auto controller = QLMGameFlowController::create(services().game());
    auto story = TWNPrebuiltStory::story().start();
    if (!scene.passageKey.empty()) {
        story = story.switchToPassage(scene.passageKey);
        // The flag is written into the story's own dictionary, so a scene that starts mid-story
        // counts the chat as started.
        story.dict["$chatStarted"] = TWNValue::boolValue(true);
    }
    controller->setStory(story);
    controller->saveStory();
    auto screen = QLMMainViewController::create(controller, services().mainScreen(), programSheets(services()), nullptr);
    kept().push_back(screen);
    window.setRootViewController(screen);
    // On a virtual clock a scene sees 1 s, then its step, then 2 s more: 3 s in all before the
    // window is laid out.
    pass(1.0);
    if (scene.then) scene.then(*screen, *controller);
    pass(2.0);
    window.layoutIfNeeded();
}

void popup(QLMMainViewController& screen, const std::string& key) {
    // Shows the popup as if the iOS sender had asked for it; the completion result is dropped.
    screen.remotePlayer()->apply(QLMRemoteAction::PopupShow{key, std::nullopt}, QLMRemoteAction::Sender::IOS,
                                 [](auto) {});
}

}  // namespace

void addAppScenes(platform::desktop::SceneCatalog& catalog) {
    // The lambda copies the scene, because the catalog builds it long after addAppScenes returns.
    // Every name gets the "app/" prefix, and every scene uses the phone size.
    const auto add = [&](AppScene scene, std::string summary) {
        catalog.add({"app/" + scene.name, std::move(summary), look::phoneSize,
                     [scene](platform::Window& window) { buildApp(window, scene); }});
    };
    add({"start", "", {}}, "The start screen with the big red button");
    add({"chat", "WAIT_Einhorn\u00a7\u00a7\u00a71", {}}, "The chat with messages, a picture and answers");
    add({"popup", "WAIT_Einhorn\u00a7\u00a7\u00a71",
         [](QLMMainViewController& screen, QLMGameFlowController&) { popup(screen, "PopupNewMessagesArrived"); }},
        "A popup over the chat");
    add({"menu", "WAIT_Einhorn\u00a7\u00a7\u00a71", [](QLMMainViewController& screen, QLMGameFlowController&) { screen.toggleMenu(); }},
        "The menu over the chat");
    add({"codes", "WAIT_Einhorn\u00a7\u00a7\u00a71",
         [](QLMMainViewController& screen, QLMGameFlowController&) {
             screen.handleCommand(QLMSheet::Command::switchToUIState(QLMUIState::cancelTrip));
         }},
        "The code wheels");
    add({"archive", "WAIT_Einhorn\u00a7\u00a7\u00a71",
         [](QLMMainViewController& screen, QLMGameFlowController&) {
             screen.handleCommand(QLMSheet::Command::switchToUIState(QLMUIState::archive));
         }},
        "The chat history");
    // The end flags are set on the flow before the screen switches to the end state.
    add({"end", "EndBooked\u00a7\u00a7\u00a70",
         [](QLMMainViewController& screen, QLMGameFlowController& flow) {
             flow.setEndGame(true);
             flow.setEndScreen(true);
             screen.switchToUIState(QLMUIState::end, false, true);
         }},
        "The end screen");
}

}  // namespace render_scenes
