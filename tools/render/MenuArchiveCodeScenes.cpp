// Scenes of the menu, the archive and the code entry, each as the main
// screen would show it: the sheet's view over the app's background, with
// the scenes' own settings (useSceneSettings), never the player's.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Scenes.hpp"
#include "game/GeneralPersistenceArchive.hpp"
#include "game/QLMGameFlowController.hpp"
#include "story/state/TWNStory.hpp"
#include "ui/app/QLMServices.hpp"
#include "ui/controls/Look.hpp"
#include "ui/sheets/QLMArchiveSheetController.hpp"
#include "ui/sheets/QLMCancelTripSheetController.hpp"
#include "ui/sheets/QLMMenuSheetController.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace render_scenes {

namespace {

using namespace platform;
using Element = TWNPassage::OutputElement;

// Registers sheet scenes: the menu in two modes, the archive and the code wheels. Each scene
// applies useSceneSettings, writes the persistence values the sheet reads and creates the sheet
// controller. putOnBackground sizes the sheet's view to the window's root, adds it, runs a
// complete appearance transition and keeps the sheet alive in kept(). gameFlow likewise keeps the
// game flow that serves as the data source for the menu and the archive. After show, each scene
// lays out and, where it needs the end of the content, scrolls to the bottom.
void putOnBackground(Window& window, const std::shared_ptr<ViewController>& sheet) {
    window.rootView()->setBackgroundColor(look::background);
    sheet->view()->setFrame(window.rootView()->bounds());
    window.rootView()->addSubview(sheet->view());
    sheet->beginAppearanceTransition(true, false);
    sheet->endAppearanceTransition(true, false);
    kept().push_back(sheet);
}

std::shared_ptr<QLMGameFlowController> gameFlow(const std::string& storySource) {
    auto flow = QLMGameFlowController::create(services().game());
    // An empty source leaves the flow with its own story; any other source is parsed as English
    // and started.
    if (!storySource.empty()) flow->setStory(TWNStory::fromSource(storySource, "EN").start());
    kept().push_back(flow);
    return flow;
}

void addMenu(desktop::SceneCatalog& catalog, const std::string& name, const std::string& summary, bool debug) {
    // The debug flag is copied into the lambda. It drives debug mode, the notifications flag and
    // the speech volume (0.7 in debug, 0.0 otherwise); all the other volumes and the text speed
    // are fixed.
    catalog.add({name, summary, look::phoneSize, [debug](Window& window) {
                     useSceneSettings();
                     auto& store = GeneralPersistence::shared();
                     store.setDebugMode(debug);
                     store.setAskedForNotifications(debug);
                     store.setSpeakTextVolume(debug ? 0.7 : 0.0);
                     store.setTextSpeed(0.5);
                     store.setMusicVolume(0.15);
                     store.setSoundEffectsVolume(0.2);
                     auto menu = std::make_shared<QLMMenuSheetController>(services().menu());
                     auto flow = gameFlow("");
                     // The flow comes from gameFlow with no story, so it is kept alive in kept()
                     // while the menu reads from it.
                     menu->setDataSource(flow);
                     putOnBackground(window, menu);
                     menu->show(false);
                     window.layoutIfNeeded();
                     // Only the debug menu scrolls, and only after layout, so the scroll sees the
                     // final content height.
                     if (debug) menu->scrollToBottom(false);
                 }});
}

// A one-passage story that only gives the archive a data source; the shown entries come from the
// archive store filled in the scene.
const char* const kArchiveStory =
    R"(<tw-storydata name="Archive" startnode="1" format="Harlowe" options hidden>)"
    R"(<tw-passagedata pid="1" name="Now" tags="" position="0,0" size="100,100">Still there?</tw-passagedata>)"
    R"(</tw-storydata>)";

}  // namespace

void addMenuArchiveCodeScenes(desktop::SceneCatalog& catalog) {
    addMenu(catalog, "sheets/menu", "The menu of a new game: navigation, volumes (speech off), settings", false);
    addMenu(catalog, "sheets/menu/debug",
            "The menu in debug mode, scrolled to its end: the debug section and the text-speed slider", true);

    catalog.add({"sheets/archive", "The archive: bubbles, answers, a picture, a sat-out wait and separators",
                 look::phoneSize, [](Window& window) {
                     useSceneSettings();
                     const auto answer = [](const std::string& text) {
                         return Element::linkAnswer(TWNLink(TWNLink::Content::text(text), "Next\u00a7\u00a7\u00a71"));
                     };
                     // Cleared before the entries are set, so only the listed elements appear in
                     // the scene.
                     GeneralPersistenceArchive::shared().resetInMemoryState();
                     // All entries sit under "EN". The link with waitMinutes(5) is the waited-out
                     // pause; the other answers go through the answer helper, which links to Next.
                     GeneralPersistenceArchive::shared().setArchiveForLanguage(
                         {{"EN",
                           {Element::text("Hello? Is anyone there?"),
                            Element::text("I found this app on a phone that isn't mine. Nothing else on it works."),
                            answer("Who are you?"), Element::text("Call me Mia. I'll explain when I can."),
                            Element::image("unicorn", "Somebody left this on my pillow"),
                            Element::linkAnswer(TWNLink(TWNLink::Content::waitMinutes(5), "Later\u00a7\u00a7\u00a71")),
                            Element::text("Back again. Did you sleep at all?"), answer("Not really."),
                            Element::text("Me neither.")}}});
                     auto archive = std::make_shared<QLMArchiveSheetController>();
                     archive->setDataSource(gameFlow(kArchiveStory));
                     putOnBackground(window, archive);
                     archive->show(false);
                     window.layoutIfNeeded();
                     // Scrolls after layout, so the newest entries are in view.
                     archive->scrollToBottom(false);
                 }});

    catalog.add({"sheets/cancelTrip", "The code wheels: the third position selected, the wheel on its letter",
                 look::phoneSize, [](Window& window) {
                     useSceneSettings();
                     // The entered code is stored before the sheet is created and shown.
                     GeneralPersistence::shared().setEnteredCode("C\u2013A\u2013F\u2013E\u2013B");
                     auto sheet = std::make_shared<QLMCancelTripSheetController>(services().cancelTrip());
                     putOnBackground(window, sheet);
                     sheet->show(false);
                     // The index is zero-based, so 2 selects the third position; updateDisplay
                     // then redraws the sheet with it.
                     sheet->setCurrentLetterIndex(2);
                     sheet->updateDisplay();
                 }});
}

}  // namespace render_scenes
