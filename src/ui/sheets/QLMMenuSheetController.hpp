#pragma once
// The menu: navigation to the other screens, the volume and text-speed
// sliders, speed mode, language, notification settings, reset and, in debug
// mode, the debug tools. Every choice goes to the delegate as a command;
// the menu changes only the four slider values itself. It rebuilds its
// content only when something it shows may have changed (dirtyFlags).
//
// Press lock: a touch-down takes it (buttonSelected), the press carries it
// out (currentButton). Navigation and debug presses keep it until the menu
// is hidden; settings presses give it back after their command, a reset
// 0.4 s later.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Label.hpp"
#include "platform/ui/ScrollView.hpp"
#include "ui/controls/QLMInterfaceButtonView.hpp"
#include "ui/controls/QLMSliderView.hpp"
#include "ui/sheets/QLMSheet.hpp"
#include "ui/sheets/QLMSheetServices.hpp"

class QLMMenuSheetController : public QLMSheet {
public:
    using ButtonView = std::shared_ptr<QLMInterfaceButtonView>;
    using SliderView = std::shared_ptr<QLMSliderView>;
    using LabelView = std::shared_ptr<platform::Label>;

    explicit QLMMenuSheetController(QLMMenuServices services);

    /// The controls, for tests and tools to find and look at; the sheet
    /// keeps them. Empty until the view has loaded.
    struct Controls {
        /// Chat, archive, code entry, credits, end.
        std::vector<ButtonView> navButtons;
        /// Speed mode, language, passages debug, notification settings,
        /// reset and two spare rows.
        std::vector<ButtonView> settingsButtons;
        std::vector<ButtonView> debugButtons;
        /// Speech volume, text speed, music volume, sound-effects volume.
        std::vector<SliderView> sliders;
        LabelView titleLabel, navigationSectionLabel, settingsSectionLabel, volumeSectionLabel, otherSectionLabel,
            debugSectionLabel;
        std::shared_ptr<platform::View> debugSectionSpacer, debugSectionView;
    };
    Controls controls() const;

    /// Whether the desktop has a notification-settings page to open; the
    /// entry is hidden without one, as entries that do not apply are.
    std::function<bool()> canOpenNotificationSettings = [] { return true; };

    /// Something the menu shows changed in a way it cannot see by itself
    /// (speed mode): the next show rebuilds it.
    void setNeedsRefresh() { dirtyFlags.manual = true; }
    /// The next show rebuilds the menu.
    bool isDirty() const;

    Identifier identifier() const override { return Identifier::Menu; }
    std::optional<SoundEffect> showSoundEffect() const override;
    std::optional<SoundEffect> hideSoundEffect() const override;
    void show(bool animated) override;
    void hide(bool animated) override;

    void scrollToBottom(bool animated);
    void scrollToTop(bool animated);
    void updateAccessibility();

protected:
    void loadView() override;
    void viewWillAppear(bool animated) override;

private:
    enum class Kind { Navigation, Settings, Debug };
    /// The handlers hold the sheet weakly: its views may outlive it.
    std::weak_ptr<QLMMenuSheetController> weakSelf();
    std::vector<ButtonView>& buttonsOf(Kind kind);
    void pressDown(Kind kind, platform::Control& control);
    void pressUp(Kind kind, platform::Control& control);
    void pressed(Kind kind, platform::Control& control);
    void addButtonTargets(Kind kind, const ButtonView& view);
    GeneralPersistence& persistence() const;
    /// The language the menu shows, as its localized name.
    std::string shownLanguage() const;
    /// Stores a slider's value for its command.
    void persistSliderValue(const Command& command, double value) const;
    /// Places the rows in one column for the sheet's size.
    void layoutMenu(platform::Size size);

    void setViewHidden(const std::shared_ptr<platform::View>& view, bool hidden);
    void setLabelText(const LabelView& label, const std::string& key);
    void updateButton(const ButtonView& view, std::size_t index, const std::vector<Command>& commands,
                      QLMButtonType type);
    void updateButtonText(const ButtonView& view, const Command& command);
    void addNavButtonTargets(const ButtonView& view);
    void addSettingsButtonTargets(const ButtonView& view);
    void addDebugButtonTargets(const ButtonView& view);
    void refreshMenu();
    void storeDirtyFlags();
    void sliderDidChange(platform::Control& control);
    void sliderValueChanged(platform::Control& control);
    void updateSlider(std::size_t index, bool setValue);
    void updateSliders(bool setValue);
    void setupControls();

    void navButtonDown(platform::Control& control);
    void navButtonUp(platform::Control& control);
    void navButtonPressed(platform::Control& control);
    void debugButtonDown(platform::Control& control);
    void debugButtonUp(platform::Control& control);
    void debugButtonPressed(platform::Control& control);
    void settingsButtonDown(platform::Control& control);
    void settingsButtonUp(platform::Control& control);
    void settingsButtonPressed(platform::Control& control);

    const QLMMenuServices services_;

    // Layout outlets, connected when the view loads.
    ButtonView menuButtonNav0, menuButtonNav1, menuButtonNav2, menuButtonNav3, menuButtonNav4;
    ButtonView menuButtonSettings0, menuButtonSettings1, menuButtonSettings2;
    SliderView slider0, slider1, slider2, sliderTextSpeed;
    ButtonView menuButtonSettings3, menuButtonSettings4, menuButtonSettings5, menuButtonSettings6;
    ButtonView menuButtonDebug0, menuButtonDebug1, menuButtonDebug2, menuButtonDebug3, menuButtonDebug4;
    LabelView titleLabel, navigationSectionLabel, settingsSectionLabel, volumeSectionLabel, otherSectionLabel,
        debugSectionLabel;
    std::shared_ptr<platform::View> debugSectionSpacer, debugSectionView;
    std::shared_ptr<platform::ScrollView> scrollView;

    std::vector<ButtonView> navButtons;
    std::vector<Command> navButtonActions;
    std::vector<ButtonView> settingsButtons;
    std::vector<Command> settingsButtonActions;
    std::vector<ButtonView> debugButtons;
    const std::vector<Command> debugButtonActions;
    std::vector<SliderView> sliders;
    std::vector<Command> sliderActions;

    /// What the menu showed when it last rebuilt.
    struct DirtyFlags {
        bool manual = false;
        std::string language;
        bool debugMode = false;
    };
    DirtyFlags dirtyFlags;
};
