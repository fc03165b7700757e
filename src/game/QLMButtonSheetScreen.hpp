#pragma once
// The steps of the start screen (the big red button and the upload), as the
// settings store keeps them under "BigRedButtonScreenState" (0 to 6). The
// start sheet names this type as its Screen.

#include <cstdint>
#include <optional>

enum class QLMButtonSheetScreen : std::int64_t {
    buttonScreen = 0,
    buttonScreenPush = 1,
    uploadScreen = 2,
    uploadScreenDone = 3,
    uploadScreenWelcome = 4,
    uploadScreenPopup = 5,
    uploadScreenLeaveToChat = 6,
};

/// The screen of a stored value; nothing outside 0 to 6.
inline std::optional<QLMButtonSheetScreen> buttonSheetScreen(std::int64_t rawValue) {
    if (rawValue < 0 || rawValue > 6) return std::nullopt;
    return static_cast<QLMButtonSheetScreen>(rawValue);
}

class QLMRemoteAction;

/// The action that brings the start screen (and the watch) to this step.
QLMRemoteAction buttonSheetAction(QLMButtonSheetScreen screen);
