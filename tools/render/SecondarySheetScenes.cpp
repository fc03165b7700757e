// The start, popup, swipe, end and credits sheets and the archive rows, at
// their main states. Scenes that read or write settings do so in a folder
// of their own, never in the player's.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "Scenes.hpp"
#include "game/LocalizationManager.hpp"
#include "game/QLMGameFlowController.hpp"
#include "platform/Files.hpp"
#include "platform/SettingsStore.hpp"
#include "platform/ui/TableView.hpp"
#include "story/state/TWNPrebuiltStory.hpp"
#include "ui/app/QLMServices.hpp"
#include "ui/controls/Look.hpp"
#include "ui/controls/QLMArchiveTableViewCell.hpp"
#include "ui/sheets/QLMButtonSheetController.hpp"
#include "ui/sheets/QLMCreditsSheetController.hpp"
#include "ui/sheets/QLMEndSheetController.hpp"
#include "ui/sheets/QLMPopupSheetController.hpp"
#include "ui/sheets/QLMSheetDelegate.hpp"
#include "ui/sheets/QLMSwipeSheetController.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace render_scenes {

using namespace platform;

// A function-local static, so anything a scene pushes here lives until the process ends, long
// after the scene's builder has returned.
std::vector<std::shared_ptr<void>>& kept() {
    static std::vector<std::shared_ptr<void>> objects;
    return objects;
}

void useSceneSettings() {
    // The lambda runs once per process, when the static is first initialised; later calls return
    // at once, and a failed attempt is not retried because done already holds false.
    static const bool done = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qlm-scenes-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place with a unique name and creates the folder; if it
        // fails, no override is set and settings stay where they were.
        if (!mkdtemp(pattern.data())) return false;
        // Static storage is needed because the captureless lambda passed to std::atexit cannot
        // capture the path but can refer to this static.
        static const std::filesystem::path folder = pattern;
        // The data folder is redirected first, then the settings store is reopened inside it, and
        // only then is the locale written, so the locale lands in the temporary settings.
        Files::setDataDirectoryOverride(folder);
        SettingsStore::standard().reopen(folder / "settings.plist");
        services().persistence->setCurrentLocaleIdentifier(LocaleIdentifier::EnUS);
        // Removes the temporary folder at exit; errors are put in a local error_code and ignored,
        // so removal never throws during shutdown.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        return true;
    }();
    (void)done;
}

namespace {

using Action = QLMRemoteAction;

// Returns a game controller whose story is at passageName when that name is found in any built-in
// story, and at the story's start otherwise.
std::shared_ptr<QLMGameFlowController> gameAt(const std::string& passageName) {
    useSceneSettings();
    auto controller = QLMGameFlowController::create(services().game());
    auto story = TWNPrebuiltStory::story().start();
    if (auto passage = TWNPrebuiltStory::passageForKeyInAnyStory(passageName, 0))
        story = story.switchToPassage(passage->key);
    controller->setStory(story);
    // Kept in the process-wide list so the controller outlives this function, since the sheets
    // built from it use it as their data source.
    kept().push_back(controller);
    return controller;
}

// A delegate that offers a fixed number of answers and does nothing when a button or command
// arrives; it also answers false when asked to schedule a notification.
class SceneOwner : public QLMSheetDelegate {
public:
    explicit SceneOwner(int answers) : answers_(answers) {}
    void sheetButtonPressed(QLMSheet::Identifier, int) override {}
    void handleCommand(const QLMSheet::Command&) override {}
    bool scheduleNewMessagesNotification() override { return false; }
    int numberOfAnswers() override { return answers_; }

private:
    int answers_;
};

std::shared_ptr<QLMButtonSheetController> startSheet(Window& window) {
    useSceneSettings();
    auto sheet = std::make_shared<QLMButtonSheetController>(services().buttonSheet());
    window.setRootViewController(sheet);
    return sheet;
}

// Delivers the action as if it came from the IOS sender, so each scene plays the same remote steps
// that move the sheet into the state it shows.
void handle(QLMSheet& sheet, const QLMRemoteAction& action) { sheet.handleRemoteAction(action, Action::Sender::IOS); }

// Fills a popup with fixed headline, body and key; buttons holds every button label in one string,
// split by the § character, as in the two-button scene.
PopupData popup(const std::string& buttons, QLMButtonType type) {
    PopupData data;
    data.headline = "Chat Request";
    data.body = "Another \u201cQuillmere\u201d user wants to get in touch with you.";
    data.buttonText = buttons;
    data.type = type;
    data.key = "PopupFirstMessageArrived";
    return data;
}

void popupScene(Window& window, const std::string& buttons, QLMButtonType type) {
    useSceneSettings();
    auto sheet = std::make_shared<QLMPopupSheetController>(services().popup());
    window.setRootViewController(sheet);
    sheet->setPopupData(popup(buttons, type));
    sheet->show(false);
}

// state is written to persistence as the end screen state; the scenes pass 1 for the epilogue and
// 2 for the result.
void endScene(Window& window, std::int64_t state) {
    auto controller = gameAt("EndBooked");
    // The controller, UI state and end screen state are all set before the sheet is made and
    // shown, so the sheet reads the end state when it first draws.
    controller->setEndScreen(true);
    GeneralPersistence::shared().setUiState(QLMUIState::end);
    GeneralPersistence::shared().setEndscreenState(state);
    auto sheet = std::make_shared<QLMEndSheetController>(services().end());
    sheet->setDataSource(controller);
    window.setRootViewController(sheet);
    sheet->show(false);
}

}  // namespace

void addSecondarySheetScenes(desktop::SceneCatalog& catalog) {
    catalog.add({"sheets/start/button", "The start sheet waiting for the push", look::phoneSize, [](Window& window) {
                     auto sheet = startSheet(window);
                     // The start sheet shows the button and then refreshes its texts, so the
                     // captions match the state just set.
                     handle(*sheet, Action::ButtonShowButton{});
                     sheet->updateTexts();
                 }});
    catalog.add({"sheets/start/upload", "The upload (render --at 4): the panel gone, the bar past the fourth hexagon",
                 look::phoneSize, [](Window& window) {
                     auto sheet = startSheet(window);
                     handle(*sheet, Action::ButtonPushButton{"Establishing connection\u2026"});
                     handle(*sheet, Action::ButtonStartUploadPhase{2, "Generating cancellation code\u2026"});
                 }});
    catalog.add({"sheets/start/welcome", "The welcome after the upload (render --at 5)", look::phoneSize,
                 [](Window& window) {
                     auto sheet = startSheet(window);
                     handle(*sheet, Action::ButtonPushButton{"Establishing connection\u2026"});
                     handle(*sheet, Action::ButtonStopUploadPhase{"Sending confirmation\u2026"});
                     handle(*sheet, Action::ButtonShowWelcome{"Congratulations!\u00a7Reservation successful"});
                 }});
    catalog.add({"sheets/popup/one", "A popup with one green button", look::phoneSize,
                 [](Window& window) { popupScene(window, "View messages", QLMButtonType::GreenSmall); }});
    catalog.add({"sheets/popup/two", "A popup with two red buttons", look::phoneSize,
                 [](Window& window) { popupScene(window, "Yes, cancel\u00a7No, keep it", QLMButtonType::RedSmall); }});
    catalog.add({"sheets/swipe", "The swipe captions with two answers offered", look::phoneSize, [](Window& window) {
                     useSceneSettings();
                     // Two answers are offered, and the owner is kept alive because the sheet only
                     // receives it as a delegate.
                     auto owner = std::make_shared<SceneOwner>(2);
                     kept().push_back(owner);
                     auto sheet = std::make_shared<QLMSwipeSheetController>(services().swipe());
                     sheet->setDelegate(owner);
                     window.setRootViewController(sheet);
                     // Paints the sheet's view in the program background.
                     sheet->view()->setBackgroundColor(look::background);
                     sheet->show(false);
                 }});
    catalog.add({"sheets/end/epilogue", "The end sheet's epilogue", look::phoneSize,
                 [](Window& window) { endScene(window, 1); }});
    catalog.add({"sheets/end/result", "The end sheet's result with the eye and the wheels", look::phoneSize,
                 [](Window& window) { endScene(window, 2); }});
    catalog.add({"sheets/credits", "The credits", look::phoneSize, [](Window& window) {
                     useSceneSettings();
                     auto sheet = std::make_shared<QLMCreditsSheetController>(services().credits());
                     window.setRootViewController(sheet);
                     sheet->show(false);
                 }});
    catalog.add({"sheets/archive/cells", "Archive rows: message, answer, waiting answer, separators and a picture",
                 look::phoneSize, [](Window& window) {
                     View& root = *window.rootView();
                     root.setBackgroundColor(look::background);
                     double y = 40;
                     // Stacks cells top to bottom from y = 40: each cell is configured first,
                     // because its height depends on its content, then measured at phone width,
                     // framed at the current y, laid out, added, and y moves down by that height.
                     const auto row = [&](const std::function<void(QLMArchiveTableViewCell&)>& configure) {
                         auto cell = View::make<QLMArchiveTableViewCell>();
                         configure(*cell);
                         const double height = cell->heightForWidth(look::phoneSize.width);
                         cell->setFrame({0, y, look::phoneSize.width, height});
                         cell->layoutIfNeeded();
                         root.addSubview(cell);
                         y += height;
                     };
                     row([](auto& c) { c.configureAsSeparator(false); });
                     row([](auto& c) { c.configureAsText("Hello? Can you hear me? It's me. You, only later."); });
                     row([](auto& c) { c.configureAsLinkText("Who are you?"); });
                     // An empty link text is included to show a waiting answer row.
                     row([](auto& c) { c.configureAsLinkText(""); });
                     row([](auto& c) { c.configureAsImage("unicorn", "Our mascot, on the station wall"); });
                     row([](auto& c) { c.configureAsSeparator(true); });
                 }});
}

}  // namespace render_scenes
