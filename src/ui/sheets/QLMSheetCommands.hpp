#pragma once
// Building the commands sheets report.

#include "ui/sheets/QLMSheet.hpp"

/// The command of a case without payload.
inline QLMSheet::Command plainCommand(QLMSheet::Command::Case kind) {
    return QLMSheet::Command::plain(kind).value_or(*QLMSheet::Command::plain(QLMSheet::Command::Case::none));
}
