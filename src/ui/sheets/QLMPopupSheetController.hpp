#pragma once
// One popup over the other sheets: headline, body, a message background and
// one or two buttons, from the PopupData the main screen hands over. A
// press sends popupDismiss with the popup's key and the button's index;
// what the answer does, and when the popup goes away, is the game flow's
// and the main screen's decision. At most one answer is sent per showing.

#include <memory>
#include <optional>
#include <vector>

#include "audio/SoundEffect.hpp"
#include "game/PopupData.hpp"
#include "platform/ui/ImageView.hpp"
#include "platform/ui/Label.hpp"
#include "platform/ui/Window.hpp"
#include "ui/controls/Look.hpp"
#include "ui/controls/QLMButtonView.hpp"
#include "ui/sheets/QLMSheet.hpp"
#include "ui/sheets/QLMSheetServices.hpp"
#include "utilities/BKFRawEnum.hpp"

/// The program's two in-process notifications (the application delegate
/// posts and observes them as its NotificationIdentifier).
enum class AppDelegateNotificationIdentifier { DidRegisterUserNotificationSettings, CheckPopupToSchedule };

template <>
struct BKFRawValues<AppDelegateNotificationIdentifier> {
    using I = AppDelegateNotificationIdentifier;
    static constexpr std::array<std::pair<I, std::string_view>, 2> table{{
        {I::DidRegisterUserNotificationSettings, "DidRegisterUserNotificationSettings"},
        {I::CheckPopupToSchedule, "CheckPopupToSchedule"},
    }};
};

/// Whether the program's first window keeps a safe area at its bottom.
/// Decided once, at the first call, from the window passed then (false
/// without one); later calls give the same answer. Any thread.
bool hasBottomSafeAreaInset(const platform::Window* firstWindow = nullptr);

/// Declared for the popup's owner; nothing adopts it or calls it.
class QLMPopupSheetControllerDelegate {
public:
    virtual ~QLMPopupSheetControllerDelegate() = default;
    virtual void popupSheetDidDismiss(std::int64_t buttonIndex) = 0;
};

class QLMPopupSheetController : public QLMSheet {
public:
    /// Works with `services`, laid out for a screen of that size (the
    /// phone's by default).
    explicit QLMPopupSheetController(QLMPopupServices services, platform::Size screenSize = look::phoneSize);

    const std::optional<PopupData>& popupData() const { return popupData_; }
    /// Also rebuilds the text read aloud.
    void setPopupData(std::optional<PopupData> data);

    /// The controls, for tests and tools to find and look at; the sheet
    /// keeps them. Empty until the view has loaded.
    struct Controls {
        std::shared_ptr<platform::Label> headline, label;
        std::shared_ptr<platform::ImageView> messageBg;
        /// The first and the second button.
        std::vector<std::shared_ptr<QLMButtonView>> buttons;
    };
    Controls controls() const { return {headline, label, messageBg, {button0, button1}}; }

    bool isPopup() const override { return true; }
    QLMSheetIdentifier identifier() const override { return QLMSheetIdentifier::Popup; }
    std::optional<SoundEffect> showSoundEffect() const override;
    std::optional<SoundEffect> hideSoundEffect() const override { return std::nullopt; }
    void show(bool animated) override;
    void hide(bool animated) override { QLMSheet::hide(animated); }
    void setupSheet() override;

    /// Runs at the end of every show that found a popup.
    virtual void didShowPopup() {}
    virtual void dismissPopup(std::int64_t index);
    virtual void pressButton(std::int64_t index);
    virtual void buttonDown(platform::Control& sender);
    virtual void buttonUp(platform::Control& sender);
    virtual void buttonPressed(platform::Control& sender);

protected:
    void loadView() override;

private:
    void rebuildVoiceOverText();
    void layoutCard();

    const QLMPopupServices services_;
    std::shared_ptr<platform::Label> headline;
    std::shared_ptr<platform::Label> label;
    std::shared_ptr<platform::ImageView> messageBg;
    std::shared_ptr<QLMButtonView> button0, button1;
    std::vector<std::shared_ptr<QLMButtonView>> buttons;
    bool locked = true;
    std::optional<PopupData> popupData_;
    platform::Size screenSize_;
    std::shared_ptr<platform::View> card_;
    std::shared_ptr<platform::View> secondButtonGap_;
};
