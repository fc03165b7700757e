// The main screen's popups: showing, dismissing and the buttons' effects.

#include "ui/app/QLMMainScreenPopups.hpp"

#include "game/GeneralPersistenceArchive.hpp"
#include "game/QLMRemotePlayer.hpp"
#include "ui/app/QLMMainViewControllerCommon.hpp"
#include "ui/sheets/QLMPopupSheetController.hpp"
#include "utilities/BKFDebugLog.hpp"

using namespace mainscreen::common;

namespace {

using Action = QLMRemoteAction;
using ErrorCode = QLMRemoteAction::ErrorCode;

// The passage name of a key is everything before its first "§", or the whole key when it has none,
// so "PopupBooked§§§0" gives "PopupBooked".
std::string passageNameOf(const std::string& key) { return key.substr(0, key.find("\u00A7")); }

}  // namespace

// The member and the archive's displayedPopup are set together, so a restart finds the same popup;
// the archive gets the moved value.
void QLMMainScreenPopups::setDisplayed(std::optional<PopupData> popup) {
    displayed_ = popup;
    screen_.archive().displayedPopup = std::move(popup);
}

// Without a remote player nothing happens. With one, the show goes out as an action from the iOS
// side with no popup data, and its result is ignored.
void QLMMainScreenPopups::showFromIOS(const std::string& passageKey) {
    if (const auto player = screen_.remotePlayer())
        player->apply(Action::PopupShow{passageKey, std::nullopt}, Sender::IOS, [](auto) {});
}

void QLMMainScreenPopups::show(const std::string& passageKey) {
    const auto sheet = screen_.sheetController(Identifier::Popup);
    if (!sheet) throw ErrorCode::viewCouldNotBeLoaded;
    // Showing the key that is already displayed changes nothing, so a repeated action neither
    // replays the sound nor presents the sheet again.
    if (displayed_ && displayed_->key == passageKey) {
        debugLog({"Popup is already visible"});
        return;
    }
    // Only this exact key is held back while another popup is up, and a second arrival overwrites
    // the same waiting key. Dismiss asks for it once the current popup has gone.
    if (passageKey == "PopupNewMessagesArrived" && displayed_) {
        delayed_ = passageKey;
        return;
    }
    const auto data = screen_.gameFlow().popupData(passageKey, std::nullopt);
    // A sheet that is still in a deferred showing gets the popup 0.2 s later instead of at once.
    if (sheet->isShowingDelayed()) {
        timers_.after(0.2, [this, sheet, data] { present(sheet, data); });
    } else {
        present(sheet, data);
    }
}

void QLMMainScreenPopups::present(const std::shared_ptr<QLMSheet>& sheet, const PopupData& data) {
    // Popups not meant for this screen stop here, with no sound, and displayed_ and the archive
    // stay as they were.
    if (!data.showsOnIOS) return;
    screen_.play(data.type == QLMButtonType::GreenSmall ? SoundEffect::PopupPositive : SoundEffect::PopupNegative);
    setDisplayed(data);
    if (const auto popup = std::dynamic_pointer_cast<QLMPopupSheetController>(sheet)) popup->setPopupData(data);
    // Entering the current state again lets the screen lay itself out with the popup now recorded
    // as displayed.
    screen_.switchToUIState(screen_.uiState(), true, true);
}

void QLMMainScreenPopups::dismiss(const std::string& passageKey, std::int64_t buttonIndex) {
    // Only the displayed popup can be dismissed; a stale or different key throws before any state
    // changes.
    if (!displayed_ || displayed_->key != passageKey) throw ErrorCode::wrongState;
    // Only the two buttons a popup has: anything else is refused before
    // the popup is touched.
    if (buttonIndex != 0 && buttonIndex != 1) throw ErrorCode::wrongState;
    // The popup is cleared before the button's effect runs, so any state switch made by that
    // effect sees no popup displayed.
    setDisplayed(std::nullopt);
    screen_.stage().menuButton()->setEnabled(true);
    if (buttonIndex == 0)
        firstButtonPressed(passageKey);
    else
        secondButtonPressed(passageKey);
    if (const auto chat = screen_.sheetController(Identifier::Chat)) chat->show(false);
    // The hiding ends in an animation's completion, which may come after
    // the screen has gone.
    std::weak_ptr<const bool> alive = alive_;
    screen_.stage().setSheet(Identifier::Popup, false, true, [this, alive] {
        if (alive.expired()) return;
        // 0.1 s after the hide, the held-back new-messages popup is asked for through the remote
        // player, any error code it throws is dropped and the wait is cleared. With nothing
        // waiting, the screen goes back to the persisted interface state.
        timers_.after(0.1, [this] {
            if (!delayed_.empty()) {
                try {
                    showFromIOS(delayed_);
                } catch (const ErrorCode&) {
                }
                delayed_.clear();
            } else {
                screen_.switchToUIState(screen_.persistence().uiState(), true, true);
            }
        });
    });
}

void QLMMainScreenPopups::firstButtonPressed(const std::string& passageKey) {
    if (passageNameOf(passageKey) == "PopupNewMessagesArrived") screen_.persistence().actionIdentifier.reset();
}

void QLMMainScreenPopups::secondButtonPressed(const std::string& passageKey) {
    const auto name = passageNameOf(passageKey);
    if (name == "PopupNewMessagesArrived") {
        if (const auto chat = screen_.sheetController(Identifier::Chat)) chat->setControllerWillLeave(true);
        // Here the identifier is set to an empty string, where the first button resets it.
        screen_.persistence().actionIdentifier = "";
        screen_.openChatForNewMessages();
    } else if (name == "PopupResetCancelTrip2") {
        screen_.gameFlow().changeVariable("$submittedBackwardCode", TWNValue::boolValue(true));
        screen_.stopEndGameTimer();
    } else if (name == "PopupBooked" || name == "PopupSubmittedCorrectCode") {
        screen_.play(SoundEffect::ClockStart);
        screen_.switchToUIState(QLMUIState::chat, true, true);
    } else if (name == "PopupSubmittedCheatNPNPN") {
        screen_.play(SoundEffect::Panic);
    }
}
