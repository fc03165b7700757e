// The main screen's part in every remote action.

#include "ui/app/QLMMainScreenRemoteActions.hpp"

#include <variant>

#include "story/engine/TWNCommand.hpp"
#include "ui/app/QLMMainViewControllerCommon.hpp"
#include "utilities/BKFString.hpp"

using namespace mainscreen::common;

namespace {

using Action = QLMRemoteAction;
using ErrorCode = QLMRemoteAction::ErrorCode;

}  // namespace

// Actions are answered only in the interface phase, and the sender argument is not used. Each
// sheet sees the action first, as sent from iOS, then the screen part for its kind runs, and the
// same action is returned. Error codes thrown by those parts (wrong state, malformed command)
// reach the caller.
QLMRemoteAction QLMMainScreenRemoteActions::performRemoteAction(const QLMRemoteAction& action, Sender,
                                                                QLMRemoteAction::Phase phase) {
    if (phase != QLMRemoteAction::Phase::DuringInterface) throw ErrorCode::wrongInterfacePhase;
    // Every sheet sees the action; one that has no part in it says so and
    // the next is asked. A sheet may change the table (none does today):
    // walk a copy.
    const auto sheets = screen_.stage().sheets();
    for (const auto& [key, sheet] : sheets) sheet->handleRemoteAction(action, Sender::IOS);
    auto& screen = screen_;
    std::visit(
        [&screen](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            // Kinds not listed here pass through, and only the sheets have seen them.
            if constexpr (std::is_same_v<T, Action::PopupDismiss>) {
                screen.popups().dismiss(value.passageKey, value.buttonIndex);
            } else if constexpr (std::is_same_v<T, Action::PopupShow>) {
                screen.popups().show(value.passageKey);
            } else if constexpr (std::is_same_v<T, Action::TappedLink>) {
                screen.reloadChat(true);
            } else if constexpr (std::is_same_v<T, Action::ActivateReferenceDate>) {
                screen.scheduleNewMessagesNotification();
            } else if constexpr (std::is_same_v<T, Action::ProcessCommand>) {
                // A command action must hold a Command whose name is a known TWNCommand, or it
                // counts as malformed. Of the known commands, only ScheduleCancelTripNotification
                // does anything here.
                const auto* command = std::get_if<TWNOutputElement::Command>(&value.element.value());
                const auto kind = command ? fromRaw<TWNCommand>(command->name) : std::nullopt;
                if (!kind) throw ErrorCode::malformedCommand;
                if (*kind == TWNCommand::ScheduleCancelTripNotification) screen.startEndGameTimer();
            } else if constexpr (std::is_same_v<T, Action::CancelTripEnteredCode>) {
                screen.handleEnteredCode(value.code);
            } else if constexpr (std::is_same_v<T, Action::RestartGame>) {
                screen.restartGame();
            } else if constexpr (std::is_same_v<T, Action::ButtonLeaveToChat>) {
                screen.switchToChatLater();
            }
        },
        action.value());
    return action;
}
