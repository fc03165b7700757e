/*
 * Maps each sheet identifier to a factory that builds a new sheet controller each time it is
 * called. Each factory copies the service bundle its sheet needs out of the services when the map
 * is made, so calling it later reads no members of the services object. The archive sheet captures
 * nothing. The chat sheet goes through its own create function, and the other sheets are made with
 * make_shared.
 */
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
    // Nine entries, one per identifier; a sheet identifier left out of this list has no factory to
    // build it.
    return {
        {Identifier::Chat, [chat = services.chat()] { return QLMChatSheetController::create(chat); }},
        {Identifier::Menu, [menu = services.menu()] { return std::make_shared<QLMMenuSheetController>(menu); }},
        {Identifier::CancelTrip,
         [cancelTrip = services.cancelTrip()] { return std::make_shared<QLMCancelTripSheetController>(cancelTrip); }},
        {Identifier::Popup, [popup = services.popup()] { return std::make_shared<QLMPopupSheetController>(popup); }},
        {Identifier::Swipe, [swipe = services.swipe()] { return std::make_shared<QLMSwipeSheetController>(swipe); }},
        {Identifier::Button,
         [button = services.buttonSheet()] { return std::make_shared<QLMButtonSheetController>(button); }},
        {Identifier::Credits,
         [credits = services.credits()] { return std::make_shared<QLMCreditsSheetController>(credits); }},
        {Identifier::End, [end = services.end()] { return std::make_shared<QLMEndSheetController>(end); }},
        {Identifier::Archive, [] { return std::make_shared<QLMArchiveSheetController>(); }},
    };
}
