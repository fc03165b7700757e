// The main screen's keys: what the keyboard does besides moving the focus
// and pressing the focused control (platform::KeyboardFocus).

#include "platform/ui/KeyboardFocus.hpp"
#include "ui/app/QLMMainScreenRules.hpp"
#include "ui/app/QLMMainViewController.hpp"
#include "ui/chat/QLMChatSheetController.hpp"
#include "ui/sheets/QLMCancelTripSheetController.hpp"
#include "ui/sheets/QLMSwipeSheetController.hpp"
#include "utilities/GeneralPersistence.hpp"

bool QLMMainViewController::keyCommand(const platform::KeyPress& press) {
    using platform::Key;
    const bool menuActive = persistence().menuActive();
    switch (press.key) {
        case Key::Digit1:
        case Key::Digit2:
        case Key::Digit3: {
            // The answer shown in that place, as a finger would press it.
            if (press.repeat || displayedPopup() || menuActive || uiState_ != QLMUIState::chat) return false;
            const auto chat = std::dynamic_pointer_cast<QLMChatSheetController>(sheetController(Identifier::Chat));
            const auto button = chat ? chat->shownAnswerButton(static_cast<int>(press.key) - static_cast<int>(Key::Digit1))
                                     : nullptr;
            return button && platform::pressWithKeyboard(*button);
        }
        case Key::Escape: {
            // The menu button closes the menu and leads back from the
            // archive, the code entry and the credits; in the chat it would
            // open the menu, which Escape does not.
            const auto& menuButton = stage_.menuButton();
            if (press.repeat || displayedPopup() || !menuButton) return false;
            const bool opensMenu = !menuActive && (uiState_ == QLMUIState::chat || uiState_ == QLMUIState::end);
            if (opensMenu) return false;
            return platform::pressWithKeyboard(*menuButton);
        }
        case Key::Left:
        case Key::Right:
        case Key::Up:
        case Key::Down: {
            if (interactionBlocked_) return false;
            const auto sheet =
                std::dynamic_pointer_cast<QLMCancelTripSheetController>(sheetController(Identifier::CancelTrip));
            if (displayedPopup() || menuActive || uiState_ != QLMUIState::cancelTrip || !sheet || !sheet->isViewLoaded() ||
                sheet->view()->isEffectivelyHidden())
                return swipeByKey(press);
            if (press.key == Key::Left || press.key == Key::Right) {
                sheet->stepWheelLetter(press.key == Key::Right ? 1 : -1);
            } else {
                // Up selects the previous position, Down the next, as the
                // arrow buttons do.
                sheet->buttonTapped(press.key == Key::Up ? 1 : 2);
            }
            return true;
        }
        default: return false;
    }
}

bool QLMMainViewController::swipeByKey(const platform::KeyPress& press) {
    // In swipe mode the arrows are the four swipes, wherever the screen
    // takes a finger's swipe; the commands decide what each does then.
    if (press.repeat || !persistence().swipeMode()) return false;
    const auto swipe = std::dynamic_pointer_cast<QLMSwipeSheetController>(sheetController(Identifier::Swipe));
    if (!swipe || !swipe->gesturesAttached()) return false;
    switch (press.key) {
        case platform::Key::Left: swipe->left(); return true;
        case platform::Key::Right: swipe->right(); return true;
        case platform::Key::Up: swipe->up(); return true;
        case platform::Key::Down: swipe->down(); return true;
        default: return false;
    }
}
