#include "ui/app/QLMProgramSheets.hpp"

#include "ui/app/QLMServices.hpp"
#include "ui/chat/QLMChatSheetController.hpp"
#include "ui/sheets/QLMArchiveSheetController.hpp"
#include "ui/sheets/QLMButtonSheetController.hpp"
#include "ui/sheets/QLMCancelTripSheetController.hpp"
#include "ui/sheets/QLMCreditsSheetController.hpp"
#include "ui/sheets/QLMEndSheetController.hpp"
#include "ui/sheets/QLMMenuSheetController.hpp"
#include "ui/sheets/QLMPopupSheetController.hpp"
#include "ui/sheets/QLMSwipeSheetController.hpp"

std::map<QLMSheet::Identifier, QLMMainViewController::SheetFactory> programSheets(const QLMServices& services) {
    using Identifier = QLMSheet::Identifier;
    return {
        {Identifier::Chat, [chat = services.chat()] { return QLMChatSheetController::create(chat); }},
        {Identifier::Menu, [] { return std::make_shared<QLMMenuSheetController>(); }},
        {Identifier::CancelTrip, [] { return std::make_shared<QLMCancelTripSheetController>(); }},
        {Identifier::Popup, [] { return std::make_shared<QLMPopupSheetController>(); }},
        {Identifier::Swipe, [] { return std::make_shared<QLMSwipeSheetController>(); }},
        {Identifier::Button, [] { return std::make_shared<QLMButtonSheetController>(); }},
        {Identifier::Credits, [] { return std::make_shared<QLMCreditsSheetController>(); }},
        {Identifier::End, [] { return std::make_shared<QLMEndSheetController>(); }},
        {Identifier::Archive, [] { return std::make_shared<QLMArchiveSheetController>(); }},
    };
}
