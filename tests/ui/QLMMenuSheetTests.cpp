// The menu: what each button and slider reports, which entries show in
// which state, the press lock, and rebuilding only when something changed.

#include <string>
#include <vector>

#include "game/LocalizationManager.hpp"
#include "ui/CodeEntryAndMenuBench.hpp"
#include "ui/sheets/QLMMenuSheetController.hpp"
#include "utilities/BKFString.hpp"
#include "utilities/BKFText.hpp"

namespace {

using Views = std::vector<std::shared_ptr<QLMInterfaceButtonView>>;

// The localized text for key, uppercased as the menu's captions show it.
std::string upper(const std::string& key) { return BKFText::uppercased(localized(key)); }

class MenuSheetTest : public SheetBench {
protected:
    using SheetBench::SheetBench;
    // Replaces flow and menu on every call: a flow at passage Code 1 becomes the new menu's data
    // source, and the menu is mounted and shown with animation.
    void openMenu() {
        flow = gameFlowAt(passageKey("Code", 1));
        menu = std::make_shared<QLMMenuSheetController>(programServices->menu());
        menu->setDataSource(flow);
        mount(menu);
        menu->show(true);
    }
    /// The texts of the visible buttons, in order.
    static std::vector<std::string> shown(const Views& views) {
        std::vector<std::string> texts;
        for (const auto& view : views)
            if (!view->isHidden()) texts.push_back(view->text());
        return texts;
    }
    std::shared_ptr<QLMGameFlowController> flow;
    std::shared_ptr<QLMMenuSheetController> menu;
};

// With debug mode on and notifications asked about, all five buttons of each row are visible, and
// speech at 0.5 keeps the text-speed slider shown. Each accepted press or slider release must
// report exactly one command.
TEST_F(MenuSheetTest, EachPressAndSliderReleaseReportsItsCommand) {
    auto& store = GeneralPersistence::shared();
    store.setDebugMode(true);
    store.setAskedForNotifications(true);
    store.setSpeakTextVolume(0.5);
    openMenu();
    struct Case {
        std::string control;  // "nav 0", "slider 2 0.7"
        std::string command;
    };
    const std::vector<Case> cases = {
        {"nav 0", "switchToUIState(chat)"},
        {"nav 1", "switchToUIState(archive)"},
        {"nav 2", "switchToUIState(cancelTrip)"},
        {"nav 3", "switchToUIState(credits)"},
        {"nav 4", "switchToUIState(end)"},
        {"settings 0", "speedMode"},
        {"settings 1", "switchLanguage"},
        {"settings 2", "switchToPassagesDebug"},
        {"settings 3", "notificationSettings"},
        {"settings 4", "reset"},
        {"debug 0", "reportBug"},
        {"debug 1", "chapterSelect"},
        {"debug 2", "back"},
        {"debug 3", "autoplay"},
        {"debug 4", "fastMode"},
        {"slider 0", "speakTextVolume"},
        {"slider 1", "textSpeed"},
        {"slider 2", "musicVolume"},
        {"slider 3", "soundEffectsVolume"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        delegate->commands.clear();
        // The kind is the word before the first space and the index its last character read as a
        // digit, so only indices 0–9 work.
        const auto kind = c.control.substr(0, c.control.find(' '));
        const auto index = static_cast<std::size_t>(c.control.back() - '0');
        if (kind == "slider") {
            auto& slider = *menu->controls().sliders[index]->slider;
            // Moving reports nothing; the release, here outside the slider, sends the command.
            slider.setValue(0.42f);
            slider.sendActions(platform::ControlEvent::ValueChanged);
            EXPECT_TRUE(delegate->commands.empty());  // nothing while it moves
            slider.sendActions(platform::ControlEvent::TouchUpOutside);
        } else {
            const auto controls = menu->controls();
            // views binds to one of the three button rows of the copied controls.
            const auto& views = kind == "nav"        ? controls.navButtons
                                : kind == "settings" ? controls.settingsButtons
                                                     : controls.debugButtons;
            ASSERT_FALSE(views[index]->isHidden());
            press(*views[index]->button);
            // Half a second lets the press's delayed command go out.
            run(0.5);
        }
        EXPECT_EQ(delegate->commands, std::vector<std::string>{c.command});
        menu->hide(false);  // releases the press lock
    }
    // Each slider stored 0.42 from its move.
    EXPECT_FLOAT_EQ(static_cast<float>(store.speakTextVolume()), 0.42f);
    EXPECT_FLOAT_EQ(static_cast<float>(store.textSpeed()), 0.42f);
    EXPECT_FLOAT_EQ(static_cast<float>(store.musicVolume()), 0.42f);
    EXPECT_FLOAT_EQ(static_cast<float>(store.soundEffectsVolume()), 0.42f);
}

// Each case sets one stored value and 0.5 for the others, which keeps speech on and so the
// text-speed slider visible. Volumes of 0 read the localized "off"; text speed 0 reads 0%.
TEST_F(MenuSheetTest, SlidersShowTruncatedPercentagesAndFollowTheStore) {
    struct Case {
        std::size_t slider;
        double stored;
        std::string caption;
        float control;
    };
    const std::vector<Case> cases = {
        {0, 0.7, upper("SpeakTextVolume") + ": 69%", 0.69f},  // 0.7 as a 32-bit float is 0.69999…
        {0, 0.0, upper("SpeakTextVolume") + ": " + localized("off"), 0.0f},
        {1, 0.0, upper("TextSpeed") + ": 0%", 0.0f},           // a text speed of 0 is a number, not "off"
        {2, 0.15, upper("MusicVolume") + ": 15%", 0.15f},
        {3, 0.0, upper("SoundEffectsVolume") + ": " + localized("off"), 0.0f},
        {3, 1.0, upper("SoundEffectsVolume") + ": 100%", 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        auto& store = GeneralPersistence::shared();
        store.setSpeakTextVolume(c.slider == 0 ? c.stored : 0.5);
        store.setTextSpeed(c.slider == 1 ? c.stored : 0.5);
        store.setMusicVolume(c.slider == 2 ? c.stored : 0.5);
        store.setSoundEffectsVolume(c.slider == 3 ? c.stored : 0.5);
        openMenu();
        EXPECT_EQ(menu->controls().sliders[c.slider]->text(), c.caption);
        EXPECT_FLOAT_EQ(menu->controls().sliders[c.slider]->slider->value(), c.control);
    }
}

TEST_F(MenuSheetTest, MovingSlidersStoresAtOnceButReportsOnRelease) {
    GeneralPersistence::shared().setSpeakTextVolume(0);
    openMenu();
    // Speech at 0 hides the text-speed slider.
    auto& speech = *menu->controls().sliders[0]->slider;
    EXPECT_TRUE(menu->controls().sliders[1]->isHidden());
    EXPECT_EQ(menu->controls().sliders[0]->text(), upper("SpeakTextVolume") + ": " + localized("off"));

    // Speech on: the text-speed slider appears with the release.
    speech.setValue(0.3f);
    speech.sendActions(platform::ControlEvent::ValueChanged);
    // The move is stored at once, but the text-speed slider waits for the release.
    EXPECT_FLOAT_EQ(static_cast<float>(GeneralPersistence::shared().speakTextVolume()), 0.3f);
    EXPECT_TRUE(menu->controls().sliders[1]->isHidden());
    speech.sendActions(platform::ControlEvent::TouchUpInside);
    EXPECT_FALSE(menu->controls().sliders[1]->isHidden());
    // And off again hides it.
    speech.setValue(0);
    speech.sendActions(platform::ControlEvent::ValueChanged);
    speech.sendActions(platform::ControlEvent::TouchUpInside);
    EXPECT_TRUE(menu->controls().sliders[1]->isHidden());
    // Two releases, two commands; the moves alone sent none.
    EXPECT_EQ(delegate->commands, (std::vector<std::string>{"speakTextVolume", "speakTextVolume"}));

    // The music follows the finger; the effects volume waits for the release.
    auto& music = *menu->controls().sliders[2]->slider;
    music.setValue(0.6f);
    music.sendActions(platform::ControlEvent::ValueChanged);
    // The music volume follows each move without a release.
    EXPECT_NEAR(SoundManager::shared().moodVolume(), 0.6, 1e-6);
    auto& effects = *menu->controls().sliders[3]->slider;
    effects.setValue(0.25f);
    effects.sendActions(platform::ControlEvent::ValueChanged);
    EXPECT_FLOAT_EQ(static_cast<float>(GeneralPersistence::shared().soundEffectsVolume()), 0.25f);
    // Still only the two speech commands: the effects move was stored but not reported.
    EXPECT_EQ(delegate->commands.size(), 2u);
    effects.sendActions(platform::ControlEvent::TouchUpInside);
    EXPECT_EQ(delegate->commands.back(), "soundEffectsVolume");
}

// Notification settings show only when the player has been asked and the desktop can open its
// settings program. Debug mode adds the passage debug entry and end, and settings slots 5 and 6
// are always hidden.
TEST_F(MenuSheetTest, EntriesByEndGameDebugModeAndNotificationPermission) {
    struct Case {
        bool endGameFinished, debugMode, asked;
        std::vector<std::string> navigation;
        std::vector<std::string> settings;
        bool settingsProgram = true;  // the desktop has notification settings to open
    };
    const std::string speed = localized("SpeedMode") + ": " + localized("activate");
    const std::string language = upper("language") + ": " + localized("English");  // the bench plays in English
    const auto L = [](const char* key) { return localized(key); };
    const std::vector<Case> cases = {
        {false, false, false, {L("chat"), L("archive"), L("cancelTrip"), L("credits")}, {speed, language, L("reset")}},
        {false, false, true,
         {L("chat"), L("archive"), L("cancelTrip"), L("credits")},
         {speed, language, L("NotificationSettings"), L("reset")}},
        {false, false, true, {L("chat"), L("archive"), L("cancelTrip"), L("credits")}, {speed, language, L("reset")},
         false},
        {false, true, false,
         {L("chat"), L("archive"), L("cancelTrip"), L("credits"), L("end")},
         {speed, language, L("Debug significant Passages"), L("reset")}},
        {true, false, false, {L("archive"), L("credits")}, {speed, language, L("reset")}},
        {true, true, false,
         {L("archive"), L("credits"), L("cancelTrip"), L("end")},
         {speed, language, L("Debug significant Passages"), L("reset")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.endGameFinished << c.debugMode << c.asked << c.settingsProgram);
        GeneralPersistence::shared().setDebugMode(c.debugMode);
        GeneralPersistence::shared().setAskedForNotifications(c.asked);
        flow = gameFlowAt(passageKey("Code", 1));
        menu = std::make_shared<QLMMenuSheetController>(programServices->menu());
        // The stub captures c by reference; c lives through the whole pass of the loop.
        menu->canOpenNotificationSettings = [&c] { return c.settingsProgram; };
        menu->setDataSource(flow);
        mount(menu);
        menu->show(true);
        // The flag is set after the menu was shown, so only a new appearance picks it up.
        if (c.endGameFinished) {
            flow->changeVariable("$endGameFinished", TWNValue::boolValue(true));
            // Opened again, as the player does.
            menu->beginAppearanceTransition(true, false);
            menu->endAppearanceTransition(true, false);
        }
        EXPECT_EQ(shown(menu->controls().navButtons), c.navigation);
        EXPECT_EQ(shown(menu->controls().settingsButtons), c.settings);
        // The debug row shows five buttons or none.
        EXPECT_EQ(shown(menu->controls().debugButtons).size(), c.debugMode ? 5u : 0u);
        EXPECT_EQ(menu->controls().debugSectionView->isHidden(), !c.debugMode);
        EXPECT_EQ(menu->controls().debugSectionSpacer->isHidden(), !c.debugMode);
        EXPECT_TRUE(menu->controls().settingsButtons[5]->isHidden());
        EXPECT_TRUE(menu->controls().settingsButtons[6]->isHidden());
    }
}

TEST_F(MenuSheetTest, ThePressLockHoldsUntilHiddenAndResetLetsGoLate) {
    GeneralPersistence::shared().setDebugMode(true);
    openMenu();
    // Two extra appearances, yet the press below yields a single command.
    for (int again = 0; again < 2; ++again) {  // appearing again registers no second handler
        menu->beginAppearanceTransition(true, false);
        menu->endAppearanceTransition(true, false);
    }
    auto& chat = *menu->controls().navButtons[0];
    auto& archive = *menu->controls().navButtons[1];

    // A finger down dims the button and keeps other buttons out.
    chat.button->sendActions(platform::ControlEvent::TouchDown);
    EXPECT_EQ(chat.button->alpha(), 0.5);
    archive.button->sendActions(platform::ControlEvent::TouchDown);
    EXPECT_EQ(archive.button->alpha(), 1.0);
    // Dragged off and back: released and taken again.
    chat.button->sendActions(platform::ControlEvent::TouchDragExit);
    EXPECT_FALSE(menu->buttonSelected());
    chat.button->sendActions(platform::ControlEvent::TouchDragEnter);
    chat.button->sendActions(platform::ControlEvent::TouchUpInside);
    run(0.2);
    EXPECT_EQ(delegate->commands, std::vector<std::string>{"switchToUIState(chat)"});
    // Carried out: every other press is ignored until the menu is hidden.
    press(*archive.button);
    press(*menu->controls().debugButtons[0]->button);
    run(0.5);
    EXPECT_EQ(delegate->commands.size(), 1u);
    // Hiding clears both the current button and the selection.
    menu->hide(true);
    EXPECT_FALSE(menu->currentButton());
    EXPECT_FALSE(menu->buttonSelected());
    menu->show(false);
    press(*archive.button);
    run(0.2);
    EXPECT_EQ(delegate->commands.back(), "switchToUIState(archive)");
    menu->hide(false);

    // Settings give the lock back after their command, a reset 0.4 s later.
    menu->show(false);
    // The speed mode entry frees the lock within 0.1 s of its command.
    press(*menu->controls().settingsButtons[0]->button);
    run(0.1);
    EXPECT_FALSE(menu->currentButton());
    press(*menu->controls().settingsButtons[4]->button);  // reset
    run(0.1);
    EXPECT_EQ(delegate->commands.back(), "reset");
    EXPECT_TRUE(menu->currentButton());
    // The reset keeps the lock until between 0.49 and 0.51 s after the press.
    run(0.39);
    EXPECT_TRUE(menu->currentButton());
    run(0.02);
    EXPECT_FALSE(menu->currentButton());
    // Four accepted presses (chat, archive, speed mode, reset) made a tap sound; ignored ones made
    // none.
    EXPECT_EQ(count(SoundEffect::ButtonTap), 4u);
}

TEST_F(MenuSheetTest, RebuildsOnlyWhenSomethingItShowsMayHaveChanged) {
    openMenu();
    EXPECT_EQ(menu->controls().titleLabel->text(), upper("Menu"));
    const auto speedButton = menu->controls().settingsButtons[0];
    const auto before = speedButton->text();

    // Nothing changed: a show touches no label.
    menu->controls().titleLabel->setText("untouched");
    menu->show(false);
    EXPECT_EQ(menu->controls().titleLabel->text(), "untouched");

    // Speed mode shows after the main screen asks for a refresh.
    GeneralPersistence::shared().setSpeedMode(true);
    // Speed mode alone does not mark the menu for a rebuild; only setNeedsRefresh does, and then
    // the whole menu is rebuilt, title included.
    menu->show(false);
    EXPECT_EQ(speedButton->text(), before);
    menu->setNeedsRefresh();
    menu->show(false);
    EXPECT_EQ(speedButton->text(), localized("SpeedMode") + ": " + localized("deactivate"));
    EXPECT_EQ(menu->controls().titleLabel->text(), upper("Menu"));

    // Debug mode and the language count by themselves.
    menu->controls().titleLabel->setText("untouched");
    // Debug mode and a language switch each cause a rebuild on the next show without a refresh
    // request.
    GeneralPersistence::shared().setDebugMode(true);
    menu->show(false);
    EXPECT_FALSE(menu->controls().debugSectionView->isHidden());
    EXPECT_EQ(menu->controls().titleLabel->text(), upper("Menu"));
    LocalizationManager::shared().switchToNextLanguage();
    menu->controls().titleLabel->setText("untouched");
    menu->show(false);
    EXPECT_EQ(menu->controls().titleLabel->text(), upper("Menu"));

    // Without a data source nothing is rebuilt and the menu stays dirty.
    auto orphan = std::make_shared<QLMMenuSheetController>(programServices->menu());
    mount(orphan);
    orphan->show(false);
    EXPECT_TRUE(orphan->isDirty());
    EXPECT_EQ(orphan->controls().titleLabel->text(), "");
}

class MenuWithScreenReaderTest : public MenuSheetTest {
protected:
    MenuWithScreenReaderTest() : MenuSheetTest(ScreenReader::On) {}
};

// With the reader on, section headings are not accessibility elements, each slider is heard by its
// plain localized name rather than the uppercase caption with its percentage, and the caption
// label is skipped.
TEST_F(MenuWithScreenReaderTest, SlidersAreHeardByNameAndHeadingsSkipped) {
    GeneralPersistence::shared().setSpeakTextVolume(0.5);
    openMenu();
    EXPECT_FALSE(menu->controls().navigationSectionLabel->isAccessibilityElement());
    EXPECT_FALSE(menu->controls().volumeSectionLabel->isAccessibilityElement());
    EXPECT_EQ(menu->controls().sliders[0]->slider->accessibilityLabel(), localized("SpeakTextVolume"));
    EXPECT_EQ(menu->controls().sliders[1]->slider->accessibilityLabel(), localized("TextSpeed"));
    EXPECT_FALSE(menu->controls().sliders[0]->label->isAccessibilityElement());
}

// In the start-screen state hiding plays no woosh. The later show still plays one, and the hide in
// the chat one more: two in all.
TEST_F(MenuSheetTest, HidingMakesNoSoundOnTheStartScreen) {
    openMenu();
    GeneralPersistence::shared().setUiState(QLMUIState::button);
    const auto before = count(SoundEffect::SheetWoosh);
    menu->hide(true);
    EXPECT_EQ(count(SoundEffect::SheetWoosh), before);
    menu->show(true);
    // One second lets the show's woosh end, so the hide can start it again.
    run(1.0);  // the same sound does not start again while it plays
    GeneralPersistence::shared().setUiState(QLMUIState::chat);
    menu->hide(true);
    EXPECT_EQ(count(SoundEffect::SheetWoosh), before + 2);
}

}  // namespace
