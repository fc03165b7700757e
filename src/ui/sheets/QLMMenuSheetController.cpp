/*
 * Runs the game menu: a scroll view of navigation buttons, volume and speed sliders, settings
 * buttons and a debug block, whose rows layoutMenu places by hand whenever the root view lays out.
 * viewWillAppear calls setupControls, which gathers the outlets into vectors, forces a rebuild
 * through show(false) and wires every control to this controller. show() rebuilds the command
 * lists behind the buttons and sliders only when the dirty flags call for it (a manual change,
 * another language or a debug-mode switch), then refreshes texts and visibility. A press passes
 * through pressDown, pressed and pressUp, which share the selected and current-button state so
 * that one command runs at a time, and it ends in the delegate's handleCommand.
 */
#include "ui/sheets/QLMMenuSheetController.hpp"

#include <algorithm>

#include "audio/SoundManager.hpp"
#include "game/LocalizationManager.hpp"
#include "game/UserActionDataSource.hpp"
#include "platform/ui/Accessibility.hpp"
#include "ui/controls/Kit.hpp"
#include "ui/controls/Look.hpp"
#include "ui/sheets/QLMMenuEntries.hpp"
#include "ui/sheets/QLMSheetCommands.hpp"
#include "ui/sheets/QLMSheetDelegate.hpp"
#include "ui/sheets/QLMSheetRootView.hpp"
#include "utilities/BKFString.hpp"
#include "utilities/BKFText.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

using platform::ControlEvent;
using Command = QLMSheet::Command;

// Menu titles, headings and slider titles are shown uppercased.
std::string upperLocalized(const std::string& key) { return BKFText::uppercased(localized(key)); }

// The four commands whose value is a stored fraction; text speed counts as one of them.
bool isVolumeCommand(const Command& c) {
    return c.kind() == Command::Case::speakTextVolume || c.kind() == Command::Case::textSpeed ||
           c.kind() == Command::Case::musicVolume || c.kind() == Command::Case::soundEffectsVolume;
}

// Only reached for the four slider commands, so any command not matched earlier reads the
// sound-effects volume.
double persistedValue(const GeneralPersistence& persistence, const Command& c) {
    if (c.kind() == Command::Case::speakTextVolume) return persistence.speakTextVolume();
    if (c.kind() == Command::Case::textSpeed) return persistence.textSpeed();
    if (c.kind() == Command::Case::musicVolume) return persistence.musicVolume();
    return persistence.soundEffectsVolume();
}

}  // namespace

// These lists serve only until the first dirty show(): the navigation list starts empty, and
// show() replaces the settings and slider lists. The debug list is set only here, so debug buttons
// 0 to 4 always mean report bug, chapter select, back, autoplay and fast mode.
QLMMenuSheetController::QLMMenuSheetController(QLMMenuServices services)
    : QLMSheet(services.sound),
      services_(std::move(services)),
      navButtonActions{},
      settingsButtonActions{plainCommand(Command::Case::notificationSettings), plainCommand(Command::Case::switchLanguage), plainCommand(Command::Case::none),
                            plainCommand(Command::Case::reset), plainCommand(Command::Case::none), plainCommand(Command::Case::none)},
      debugButtonActions{plainCommand(Command::Case::reportBug), plainCommand(Command::Case::chapterSelect), plainCommand(Command::Case::back), plainCommand(Command::Case::autoplay),
                         plainCommand(Command::Case::fastMode)},
      sliderActions{plainCommand(Command::Case::speakTextVolume), plainCommand(Command::Case::textSpeed), plainCommand(Command::Case::musicVolume),
                    plainCommand(Command::Case::soundEffectsVolume)} {}

std::optional<SoundEffect> QLMMenuSheetController::showSoundEffect() const { return SoundEffect::SheetWoosh; }

// Closing the menu is silent when the stored interface state is button.
std::optional<SoundEffect> QLMMenuSheetController::hideSoundEffect() const {
    if (persistence().uiState() == QLMUIState::button) return std::nullopt;
    return SoundEffect::SheetWoosh;
}

void QLMMenuSheetController::viewWillAppear(bool animated) {
    QLMSheet::viewWillAppear(animated);
    setupControls();
}

QLMMenuSheetController::Controls QLMMenuSheetController::controls() const {
    return {{menuButtonNav0, menuButtonNav1, menuButtonNav2, menuButtonNav3, menuButtonNav4},
            {menuButtonSettings0, menuButtonSettings1, menuButtonSettings2, menuButtonSettings3, menuButtonSettings4,
             menuButtonSettings5, menuButtonSettings6},
            {menuButtonDebug0, menuButtonDebug1, menuButtonDebug2, menuButtonDebug3, menuButtonDebug4},
            {slider0, sliderTextSpeed, slider1, slider2},
            titleLabel,
            navigationSectionLabel,
            settingsSectionLabel,
            volumeSectionLabel,
            otherSectionLabel,
            debugSectionLabel,
            debugSectionSpacer,
            debugSectionView};
}

// Needs the views from loadView. manual is set first so that the show(false) below rebuilds the
// command lists; each slider's tag is its index in sliders and sliderActions, which the slider
// handlers read back.
void QLMMenuSheetController::setupControls() {
    navButtons = {menuButtonNav0, menuButtonNav1, menuButtonNav2, menuButtonNav3, menuButtonNav4};
    settingsButtons = {menuButtonSettings0, menuButtonSettings1, menuButtonSettings2, menuButtonSettings3,
                       menuButtonSettings4, menuButtonSettings5, menuButtonSettings6};
    debugButtons = {menuButtonDebug0, menuButtonDebug1, menuButtonDebug2, menuButtonDebug3, menuButtonDebug4};
    sliders = {slider0, sliderTextSpeed, slider1, slider2};
    dirtyFlags.manual = true;
    show(false);
    // weakSelf needs the controller to be owned by a shared_ptr; every target receives the locked
    // pointer.
    const auto self = weakSelf().lock();
    for (std::size_t i = 0; i < sliders.size(); ++i) {
        auto& control = *sliders[i]->slider;
        control.addTarget(self, "sliderValueChanged:", ControlEvent::ValueChanged,
                          &QLMMenuSheetController::sliderValueChanged);
        control.addTarget(self, "sliderDidChange:", ControlEvent::TouchUpInside | ControlEvent::TouchUpOutside,
                          &QLMMenuSheetController::sliderDidChange);
        control.setTag(static_cast<int>(i));
    }
    for (const auto& view : navButtons) addNavButtonTargets(view);
    for (const auto& view : settingsButtons) addSettingsButtonTargets(view);
    for (const auto& view : debugButtons) addDebugButtonTargets(view);
}

// --- Show, hide, dirty flags ----------------------------------------------------

void QLMMenuSheetController::show(bool animated) {
    // The base show always runs. The rebuild below needs a data source and a dirty state, and
    // storeDirtyFlags first records the current language and debug mode, so the next show is clean
    // unless one of them changes or a slider sets manual.
    QLMSheet::show(animated);
    auto source = dataSource();
    if (!source || !isDirty()) return;
    loadViewIfNeeded();
    storeDirtyFlags();
    // The story variable must read exactly "true" for the end game to count as finished.
    const bool endGameFinished = source->stringValue("$endGameFinished") == "true";
    const bool debugMode = persistence().debugMode();

    // One command per navigation target; without debug mode that is two or four, so updateButton
    // hides the remaining nav buttons for lack of a command.
    navButtonActions.clear();
    for (const auto state : menuentries::navigationTargets(endGameFinished, debugMode))
        navButtonActions.push_back(Command::switchToUIState(state));
    // There are six commands for seven settings buttons: index 6 has no command and is hidden, and
    // the none entries are hidden too (index 5, and index 2 outside debug mode).
    settingsButtonActions = {plainCommand(Command::Case::speedMode),
                             plainCommand(Command::Case::switchLanguage),
                             debugMode ? plainCommand(Command::Case::switchToPassagesDebug) : plainCommand(Command::Case::none),
                             plainCommand(Command::Case::notificationSettings),
                             plainCommand(Command::Case::reset),
                             plainCommand(Command::Case::none)};
    // The text-speed slider gets a real command only while the spoken-text volume is above 0;
    // otherwise its none command hides it in updateSliders.
    sliderActions = {plainCommand(Command::Case::speakTextVolume),
                     persistence().speakTextVolume() > 0 ? plainCommand(Command::Case::textSpeed) : plainCommand(Command::Case::none),
                     plainCommand(Command::Case::musicVolume), plainCommand(Command::Case::soundEffectsVolume)};
    // true also writes the stored values into the sliders, not just into their labels.
    updateSliders(true);
    refreshMenu();
    view()->setNeedsLayout();  // shown and hidden rows move the column
}

void QLMMenuSheetController::hide(bool animated) {
    QLMSheet::hide(animated);
    // Hiding clears the press lock that pressed() leaves set after a navigation or debug button.
    setCurrentButton(nullptr);
    setButtonSelected(false);
}

std::weak_ptr<QLMMenuSheetController> QLMMenuSheetController::weakSelf() {
    return std::static_pointer_cast<QLMMenuSheetController>(shared_from_this());
}

GeneralPersistence& QLMMenuSheetController::persistence() const { return *services_.persistence; }

std::string QLMMenuSheetController::shownLanguage() const {
    return localized(LocalizationManager::displayNameKey(services_.localization->currentLocaleIdentifier()));
}

void QLMMenuSheetController::storeDirtyFlags() {
    // manual becomes true when there is no data source, so the first show that has a source still
    // rebuilds.
    dirtyFlags = DirtyFlags{!dataSource(), shownLanguage(), persistence().debugMode()};
}

bool QLMMenuSheetController::isDirty() const {
    // Example: after the language changes, shownLanguage() differs from the stored name, and the
    // next show rebuilds the lists.
    return dirtyFlags.manual || dirtyFlags.language != shownLanguage() ||
           dirtyFlags.debugMode != persistence().debugMode();
}

// --- Refresh ----------------------------------------------------------------------

void QLMMenuSheetController::setViewHidden(const std::shared_ptr<platform::View>& view, bool hidden) {
    // Writes only when the value differs; setLabelText below does the same for texts.
    if (view->isHidden() != hidden) view->setHidden(hidden);
}

void QLMMenuSheetController::setLabelText(const LabelView& label, const std::string& key) {
    const auto text = upperLocalized(key);
    if (label->text() != text) label->setText(text);
}

void QLMMenuSheetController::refreshMenu() {
    setLabelText(titleLabel, "Menu");
    // settingsSectionLabel is the heading above the sliders and reads Volumes, while
    // volumeSectionLabel keeps its layout text SETTINGS above the first settings buttons.
    setLabelText(settingsSectionLabel, "Volumes");
    setLabelText(navigationSectionLabel, "Navigation");
    setLabelText(otherSectionLabel, "Other");
    setLabelText(debugSectionLabel, "Debug");
    // Outside debug mode the debug block's spacer and view are hidden, and layoutMenu then gives
    // them no room.
    setViewHidden(debugSectionSpacer, !persistence().isDebugMode());
    setViewHidden(debugSectionView, !persistence().isDebugMode());

    const auto refresh = [this](const std::vector<ButtonView>& views, const std::vector<Command>& commands,
                                QLMButtonType type) {
        for (std::size_t i = 0; i < views.size(); ++i) {
            // The tag is the button's position in its own vector; the press handlers use it to
            // find the view and its command.
            views[i]->button->setTag(static_cast<int>(i));
            // Clears any highlight left over from an earlier press.
            views[i]->unhighlight();
            updateButton(views[i], i, commands, type);
        }
    };
    refresh(navButtons, navButtonActions, QLMButtonType::RedWithoutArrow);
    refresh(settingsButtons, settingsButtonActions, QLMButtonType::GreenWithoutArrow);
    refresh(debugButtons, debugButtonActions, QLMButtonType::GreenWithoutArrow);
    updateAccessibility();
}

void QLMMenuSheetController::updateButton(const ButtonView& view, std::size_t index,
                                          const std::vector<Command>& commands, QLMButtonType type) {
    // The type is set on every refresh, so each view takes its section's style.
    if (view->type() != type) view->setType(type);
    // A view past the end of the command list has nothing to do and stays hidden.
    if (index >= commands.size()) {
        setViewHidden(view, true);
        return;
    }
    const auto& command = commands[index];
    bool visible = true;
    using C = Command::Case;
    // Debug commands show only in debug mode; notification settings show only once notifications
    // were asked for and when canOpenNotificationSettings is set and returns true; none never
    // shows.
    if (command.kind() == C::back || command.kind() == C::reportBug || command.kind() == C::autoplay || command.kind() == C::fastMode ||
        command.kind() == C::chapterSelect)
        visible = persistence().debugMode();
    else if (command.kind() == C::notificationSettings)
        visible = persistence().askedForNotifications() && canOpenNotificationSettings && canOpenNotificationSettings();
    else if (command.kind() == C::none)
        visible = false;
    setViewHidden(view, !visible);
    updateButtonText(view, command);
}

void QLMMenuSheetController::updateButtonText(const ButtonView& view, const Command& command) {
    // A hidden button keeps its old text.
    if (view->isHidden()) return;
    std::string text;
    // The language entry reads the uppercased key, a colon and the current language's display
    // name. Speed mode offers the opposite of its current setting, for example deactivate while it
    // is on.
    if (command.kind() == Command::Case::switchLanguage)
        text = upperLocalized("language") + ": " + shownLanguage();
    else if (command.kind() == Command::Case::speedMode)
        text = localized("SpeedMode") + ": " + localized(persistence().speedMode() ? "deactivate" : "activate");
    else
        text = localized(command.localizationKey());
    if (view->text() != text) view->setText(text);
}

// --- Sliders ------------------------------------------------------------------------

void QLMMenuSheetController::updateSliders(bool setValue) {
    // Walks only as far as the shorter of the two vectors, and a none command hides its slider.
    for (std::size_t i = 0; i < sliders.size() && i < sliderActions.size(); ++i) {
        sliders[i]->setHidden(sliderActions[i].kind() == Command::Case::none);
        updateSlider(i, setValue);
    }
}

void QLMMenuSheetController::updateSlider(std::size_t index, bool setValue) {
    if (index >= sliders.size() || index >= sliderActions.size()) return;
    const auto& command = sliderActions[index];
    auto& view = *sliders[index];
    const auto title = upperLocalized(command.localizationKey()) + ": ";
    std::string text;
    // Example: a stored music volume of 0.5 gives 50, sets the slider to 0.5 when setValue is
    // true, and reads title: 50%. A value of 0 reads off, except for text speed, which shows 0%.
    if (isVolumeCommand(command)) {
        const int percent = menuentries::volumePercentage(persistedValue(persistence(), command));
        // Writing percent / 100 snaps the slider to whole percents; during a drag setValue is
        // false, so the thumb stays where the finger put it.
        if (setValue) view.slider->setValue(static_cast<float>(percent) / 100.0f);
        if (percent != 0 || command.kind() == Command::Case::textSpeed)
            text = title + std::to_string(percent) + "%";
        else
            text = title + localized("off");
    } else {
        // A slider without a volume command sits at 0 and reads off.
        if (setValue) view.slider->setValue(0);
        text = title + localized("off");
    }
    view.setText(text);
    updateAccessibility();
}

void QLMMenuSheetController::persistSliderValue(const Command& command, double value) const {
    // Any command other than the four slider kinds is ignored.
    if (command.kind() == Command::Case::speakTextVolume) persistence().setSpeakTextVolume(value);
    else if (command.kind() == Command::Case::textSpeed) persistence().setTextSpeed(value);
    else if (command.kind() == Command::Case::musicVolume) persistence().setMusicVolume(value);
    else if (command.kind() == Command::Case::soundEffectsVolume) persistence().setSoundEffectsVolume(value);
}

void QLMMenuSheetController::sliderValueChanged(platform::Control& control) {
    // Fires repeatedly while dragging; the tag set in setupControls is the slider's index.
    const auto index = static_cast<std::size_t>(control.tag());
    if (index >= sliderActions.size()) return;
    const auto command = sliderActions[index];
    const double value = static_cast<platform::Slider&>(control).value();
    // Changing the spoken-text volume can show or hide the text-speed slider, so the next show
    // must rebuild the slider list.
    if (command.kind() == Command::Case::speakTextVolume) dirtyFlags.manual = true;
    persistSliderValue(command, value);
    // The music volume reaches the playing mood at once, not only on release.
    if (command.kind() == Command::Case::musicVolume) services_.sound->setMoodVolume(value);
    updateSlider(index, false);
}

// On release, inside or outside the slider, the value is stored again; show(false) then rebuilds
// if the drag marked the menu dirty, and the delegate gets the slider's command.
void QLMMenuSheetController::sliderDidChange(platform::Control& control) {
    const auto index = static_cast<std::size_t>(control.tag());
    if (index >= sliderActions.size()) return;
    persistSliderValue(sliderActions[index], static_cast<platform::Slider&>(control).value());
    updateSlider(index, false);
    show(false);
    if (auto d = delegate()) d->handleCommand(sliderActions[index]);
}

// --- Buttons --------------------------------------------------------------------------

std::vector<QLMMenuSheetController::ButtonView>& QLMMenuSheetController::buttonsOf(Kind kind) {
    // Debug, and any value not matched above, selects the debug buttons.
    switch (kind) {
    case Kind::Navigation: return navButtons;
    case Kind::Settings: return settingsButtons;
    case Kind::Debug: break;
    }
    return debugButtons;
}

void QLMMenuSheetController::addButtonTargets(Kind kind, const ButtonView& view) {
    // The row is picked by kind's integer value, and each row names the targets for release
    // inside, for touch down or drag in, and for release outside, cancel or drag out.
    static const char* const names[3][3] = {{"navButtonPressed:", "navButtonDown:", "navButtonUp:"},
                                            {"settingsButtonPressed:", "settingsButtonDown:", "settingsButtonUp:"},
                                            {"debugButtonPressed:", "debugButtonDown:", "debugButtonUp:"}};
    const auto& name = names[static_cast<int>(kind)];
    auto& inner = *view->button;
    const auto self = weakSelf().lock();
    // Each target calls the shared handler with its kind fixed by the capture.
    inner.addTarget(self, name[0], ControlEvent::TouchUpInside,
                    [kind](QLMMenuSheetController& sheet, platform::Control& c) { sheet.pressed(kind, c); });
    inner.addTarget(self, name[1], ControlEvent::TouchDown | ControlEvent::TouchDragEnter,
                    [kind](QLMMenuSheetController& sheet, platform::Control& c) { sheet.pressDown(kind, c); });
    inner.addTarget(self, name[2],
                    ControlEvent::TouchUpOutside | ControlEvent::TouchCancel | ControlEvent::TouchDragExit,
                    [kind](QLMMenuSheetController& sheet, platform::Control& c) { sheet.pressUp(kind, c); });
}

void QLMMenuSheetController::addNavButtonTargets(const ButtonView& view) { addButtonTargets(Kind::Navigation, view); }
void QLMMenuSheetController::addSettingsButtonTargets(const ButtonView& view) {
    addButtonTargets(Kind::Settings, view);
}
void QLMMenuSheetController::addDebugButtonTargets(const ButtonView& view) { addButtonTargets(Kind::Debug, view); }

void QLMMenuSheetController::pressDown(Kind kind, platform::Control& control) {
    // A press can begin only while no other button is held and no command is running.
    if (buttonSelected() || currentButton()) return;
    auto& views = buttonsOf(kind);
    const auto index = static_cast<std::size_t>(control.tag());
    if (index >= views.size()) return;
    setButtonSelected(true);
    views[index]->highlight();
}

void QLMMenuSheetController::pressUp(Kind kind, platform::Control& control) {
    // Only ends a press that pressDown began; the view is unhighlighted when its tag is in range.
    if (!buttonSelected()) return;
    auto& views = buttonsOf(kind);
    const auto index = static_cast<std::size_t>(control.tag());
    setButtonSelected(false);
    if (index < views.size()) views[index]->unhighlight();
}

void QLMMenuSheetController::pressed(Kind kind, platform::Control& control) {
    // A release counts only after a matching pressDown and while no command is running;
    // currentButton then blocks further presses.
    if (currentButton() || !buttonSelected()) return;
    auto& views = buttonsOf(kind);
    const auto index = static_cast<std::size_t>(control.tag());
    if (index >= views.size()) return;
    setCurrentButton(std::static_pointer_cast<platform::Button>(control.shared_from_this()));
    // Debug buttons drop the selection at once.
    if (kind == Kind::Debug) setButtonSelected(false);
    // The command runs after the tap feedback, through a weak pointer, so a menu that is gone by
    // then does nothing.
    views[index]->playTapFeedback(*services_.sound, [weak = weakSelf(), kind, index] {
        const auto self = weak.lock();
        if (!self) return;
        switch (kind) {
        // Navigation sends the command first and refreshes the menu after; nothing here clears
        // currentButton, and hide() does that.
        case Kind::Navigation:
            if (index < self->navButtonActions.size())
                if (auto d = self->delegate()) d->handleCommand(self->navButtonActions[index]);
            self->show(false);
            break;
        // Debug refreshes the menu before its command runs.
        case Kind::Debug:
            self->show(false);
            if (index < self->debugButtonActions.size())
                if (auto d = self->delegate()) d->handleCommand(self->debugButtonActions[index]);
            break;
        case Kind::Settings: {
            if (index < self->settingsButtonActions.size())
                if (auto d = self->delegate()) d->handleCommand(self->settingsButtonActions[index]);
            self->show(false);
            // Settings buttons clear the lock themselves: after reset the release waits 0.4
            // seconds and is scheduled only until the sheet hides, while every other settings
            // command releases at once.
            const auto release = [menu = self.get()] {
                menu->setCurrentButton(nullptr);
                menu->setButtonSelected(false);
            };
            // Hiding releases the button itself.
            if (index < self->settingsButtonActions.size() &&
                self->settingsButtonActions[index].kind() == Command::Case::reset)
                self->later(0.4, Until::Hidden, release);
            else
                release();
            break;
        }
        }
    });
}

void QLMMenuSheetController::navButtonDown(platform::Control& c) { pressDown(Kind::Navigation, c); }
void QLMMenuSheetController::navButtonUp(platform::Control& c) { pressUp(Kind::Navigation, c); }
void QLMMenuSheetController::navButtonPressed(platform::Control& c) { pressed(Kind::Navigation, c); }
void QLMMenuSheetController::debugButtonDown(platform::Control& c) { pressDown(Kind::Debug, c); }
void QLMMenuSheetController::debugButtonUp(platform::Control& c) { pressUp(Kind::Debug, c); }
void QLMMenuSheetController::debugButtonPressed(platform::Control& c) { pressed(Kind::Debug, c); }
void QLMMenuSheetController::settingsButtonDown(platform::Control& c) { pressDown(Kind::Settings, c); }
void QLMMenuSheetController::settingsButtonUp(platform::Control& c) { pressUp(Kind::Settings, c); }
void QLMMenuSheetController::settingsButtonPressed(platform::Control& c) { pressed(Kind::Settings, c); }

// --- Scrolling and the screen reader ------------------------------------------------

void QLMMenuSheetController::scrollToTop(bool animated) { scrollView->setContentOffset({0, 0}, animated); }

void QLMMenuSheetController::scrollToBottom(bool animated) {
    // Never scrolls above the top when the content is shorter than the view; example: content 1000
    // points high in an 812-point view gives 188.
    const double y = scrollView->contentSize().height - scrollView->bounds().size.height;
    scrollView->setContentOffset({0, std::max(0.0, y)}, animated);
}

void QLMMenuSheetController::updateAccessibility() {
    // Nothing changes unless VoiceOver is running.
    if (!platform::Accessibility::isVoiceOverRunning()) return;
    // Section headings are taken out of the accessibility order, and each slider is spoken by its
    // command's localized name instead of by its visible label.
    for (const auto& label :
         {navigationSectionLabel, settingsSectionLabel, volumeSectionLabel, otherSectionLabel, debugSectionLabel})
        label->setIsAccessibilityElement(false);
    for (std::size_t i = 0; i < sliders.size() && i < sliderActions.size(); ++i) {
        sliders[i]->label->setIsAccessibilityElement(false);
        sliders[i]->slider->setAccessibilityLabel(localized(sliderActions[i].localizationKey()));
    }
}

// --- Layout ---------------------------------------------------------------------------

namespace {

// All measures are in points: 24 at each side, 76 above the title, 40 below the last row, 10
// between rows and 24 before a section heading.
constexpr double kMargin = 24, kTop = 76, kBottom = 40, kRowGap = 10, kSectionGap = 24;
constexpr double kTitleHeight = 40, kHeadingHeight = 24, kButtonHeight = 52, kSliderHeight = 64;

std::shared_ptr<platform::Label> makeLabel(const look::TextRole& role, platform::TextAlignment alignment) {
    auto label = kit::label(role, alignment);
    label->setUserInteractionEnabled(false);
    return label;
}

/// Rows placed one under another from `y` on; hidden rows take no room.
struct Column {
    double x;
    double width;
    double y;
    bool first = true;

    // The first placed row gets no gap. Example: a Column at y 76 places a 40-high title at 76 and
    // moves to 116; a heading with gap 24 then lands at 140, and y becomes 164.
    void place(const std::shared_ptr<platform::View>& view, double height, double gapBefore) {
        if (view->isHidden()) return;
        if (!first) y += gapBefore;
        first = false;
        view->setFrame({{x, y}, {width, height}});
        y += height;
    }
};

}  // namespace

// Creates every view without a frame, and layoutMenu positions them on each layout of the root.
// Headings start with layout text that refreshMenu replaces, except volumeSectionLabel's.
void QLMMenuSheetController::loadView() {
    auto root = platform::View::make<QLMSheetRootView>();
    root->setFrame({{0, 0}, look::phoneSize});
    scrollView = platform::View::make<platform::ScrollView>();
    root->addSubview(scrollView);
    const auto add = [this](auto view) {
        scrollView->addSubview(view);
        return view;
    };
    const auto heading = [&](const char* layoutText) {
        auto label = add(makeLabel(look::text::sectionHeading, platform::TextAlignment::Left));
        label->setText(layoutText);
        return label;
    };
    const auto buttonView = [&] { return add(QLMInterfaceButtonView::fromLayout()); };
    const auto sliderView = [&] { return add(QLMSliderView::fromLayout()); };

    titleLabel = add(makeLabel(look::text::title, platform::TextAlignment::Center));
    navigationSectionLabel = heading("");
    for (auto* view : {&menuButtonNav0, &menuButtonNav1, &menuButtonNav2, &menuButtonNav3, &menuButtonNav4})
        *view = buttonView();
    settingsSectionLabel = heading("");
    slider0 = sliderView();
    sliderTextSpeed = sliderView();
    slider1 = sliderView();
    slider2 = sliderView();
    volumeSectionLabel = heading("SETTINGS");
    for (auto* view : {&menuButtonSettings0, &menuButtonSettings1, &menuButtonSettings2}) *view = buttonView();
    otherSectionLabel = heading("");
    for (auto* view : {&menuButtonSettings3, &menuButtonSettings4, &menuButtonSettings5, &menuButtonSettings6})
        *view = buttonView();
    // The debug label and buttons live inside debugSectionView, so hiding that one view hides the
    // whole block, and their frames are relative to it.
    debugSectionSpacer = add(platform::View::make<platform::View>());
    debugSectionView = add(platform::View::make<platform::View>());
    debugSectionLabel = makeLabel(look::text::sectionHeading, platform::TextAlignment::Left);
    debugSectionView->addSubview(debugSectionLabel);
    for (auto* view : {&menuButtonDebug0, &menuButtonDebug1, &menuButtonDebug2, &menuButtonDebug3, &menuButtonDebug4}) {
        *view = QLMInterfaceButtonView::fromLayout();
        debugSectionView->addSubview(*view);
    }

    const auto weak = weakSelf();
    // The callback holds the controller weakly, so the root view does not keep it alive.
    root->onLayout = [weak](platform::View& view) {
        if (auto self = weak.lock()) self->layoutMenu(view.bounds().size);
    };
    setView(root);
}

void QLMMenuSheetController::layoutMenu(platform::Size size) {
    scrollView->setFrame({{0, 0}, size});
    const double width = size.width - 2 * kMargin;
    // The column starts 76 points down, and each call below skips hidden rows, so the page closes
    // up around whatever refreshMenu hid.
    Column page{kMargin, width, kTop};
    page.place(titleLabel, kTitleHeight, 0);
    page.place(navigationSectionLabel, kHeadingHeight, kSectionGap);
    for (const auto& view : {menuButtonNav0, menuButtonNav1, menuButtonNav2, menuButtonNav3, menuButtonNav4})
        page.place(view, kButtonHeight, kRowGap);
    page.place(settingsSectionLabel, kHeadingHeight, kSectionGap);
    for (const auto& view : {slider0, sliderTextSpeed, slider1, slider2}) page.place(view, kSliderHeight, kRowGap);
    page.place(volumeSectionLabel, kHeadingHeight, kSectionGap);
    for (const auto& view : {menuButtonSettings0, menuButtonSettings1, menuButtonSettings2})
        page.place(view, kButtonHeight, kRowGap);
    page.place(otherSectionLabel, kHeadingHeight, kSectionGap);
    for (const auto& view : {menuButtonSettings3, menuButtonSettings4, menuButtonSettings5, menuButtonSettings6})
        page.place(view, kButtonHeight, kRowGap);
    // In debug mode the spacer adds 10 points before the debug block; with gap 0 it follows the
    // last settings button directly.
    page.place(debugSectionSpacer, kRowGap, 0);

    // The debug section lays out its own column.
    Column debug{0, width, 0};
    // The debug column starts at 0 inside its own view, so its final y is the height the block
    // needs: a 24-point heading plus five 52-point buttons with 10-point gaps gives 24 + 5 × 62 =
    // 334.
    debug.place(debugSectionLabel, kHeadingHeight, 0);
    for (const auto& view : {menuButtonDebug0, menuButtonDebug1, menuButtonDebug2, menuButtonDebug3, menuButtonDebug4})
        debug.place(view, kButtonHeight, kRowGap);
    // The block is then placed on the page at that height, 24 points below the spacer; when hidden
    // it adds nothing.
    page.place(debugSectionView, debug.y, kSectionGap);

    // The content height is the bottom of the last shown row plus 40 points, which scrollToBottom
    // uses to reach the end.
    scrollView->setContentSize({size.width, page.y + kBottom});
}
