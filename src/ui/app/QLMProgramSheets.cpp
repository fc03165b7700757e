#include "ui/app/QLMProgramSheets.hpp"

#include "ui/sheets/QLMButtonSheetController.hpp"
#include "ui/sheets/QLMSwipeSheetController.hpp"

std::map<QLMSheet::Identifier, QLMMainViewController::SheetFactory> programSheets() {
    using Identifier = QLMSheet::Identifier;
    return {
        {Identifier::Button, [] { return std::make_shared<QLMButtonSheetController>(); }},
        {Identifier::Swipe, [] { return std::make_shared<QLMSwipeSheetController>(); }},
    };
}
