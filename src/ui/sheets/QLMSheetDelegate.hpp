#pragma once
// What a sheet asks of the main screen.

#include "ui/sheets/QLMSheet.hpp"

class QLMSheetDelegate {
public:
    virtual ~QLMSheetDelegate() = default;
    /// The sheet's button with that index was pressed. May throw a
    /// QLMRemoteAction::ErrorCode.
    virtual void sheetButtonPressed(QLMSheet::Identifier identifier, int index) = 0;
    virtual void handleCommand(const QLMSheet::Command& command) = 0;
    /// Schedules the notification announcing the next messages; true when one was scheduled.
    virtual bool scheduleNewMessagesNotification() = 0;
    /// How many answers the player may choose now.
    virtual int numberOfAnswers() = 0;
};
