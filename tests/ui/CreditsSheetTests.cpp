// The credits: headings by key, the content hidden with the sheet, and the
// four buttons: their commands and how a finger on one dims it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/FakeLocalizationProvider.hpp"
#include "ui/SheetTestSupport.hpp"
#include "ui/sheets/QLMCreditsSheetController.hpp"

namespace {

// The fixture makes a recording owner the sheet's delegate before the view loads, so every command
// a button sends is collected in owner->commands.
class CreditsSheetTest : public SheetTest {
protected:
    CreditsSheetTest() {
        sheet->setDelegate(owner);
        sheet->loadViewIfNeeded();
    }
    std::shared_ptr<SheetOwner> owner = std::make_shared<SheetOwner>();
    std::shared_ptr<QLMCreditsSheetController> sheet =
        std::make_shared<QLMCreditsSheetController>(programServices->credits());
};

TEST_F(CreditsSheetTest, ButtonsSendMailOrOpenAnAddress) {
    sheet->show(false);
    // Each button gets only the up-inside event, then 0.2 s of virtual time, so the sheet's
    // reaction to one command has run before the next button is pressed.
    for (const auto& button : sheet->controls().buttons) {
        button->button->sendActions(platform::ControlEvent::TouchUpInside);
        time.loop().advance(0.2);
    }
    // The commands come in the order of the buttons: a mail command for the first button and an
    // open-address command for each of the other three.
    EXPECT_EQ(owner->commands, (std::vector<std::string>{
                                   "sendMailTo(\"support@quillmere.example\")",
                                   "openURL(\"ormund.quillmere.example\")",
                                   "openURL(\"tessaly.quillmere.example\")",
                                   "openURL(\"www.quillmere.example\")",
                               }));
    EXPECT_EQ(sheet->controls().buttons[0]->text(), "SUPPORT@QUILLMERE.EXAMPLE");
    EXPECT_EQ(sheet->controls().buttons[3]->text(), "BRACKENFOLD STUDIO");
    EXPECT_TRUE(sheet->isShowing());  // shown again after each command
}

TEST_F(CreditsSheetTest, AFingerOnAButtonDimsThatButtonUntilItLeaves) {
    sheet->show(false);
    // Reads the alpha of all four buttons in order, so each check also covers the buttons that
    // were not touched.
    const auto alphas = [&] {
        std::vector<double> values;
        for (const auto& button : sheet->controls().buttons) values.push_back(button->button->alpha());
        return values;
    };
    // Both ways a touch can end without a press are tried on the third button. After the
    // touch-down it dims to 0.5, and after each release it is back at 1.0.
    for (const auto release : {platform::ControlEvent::TouchUpOutside, platform::ControlEvent::TouchCancel}) {
        sheet->controls().buttons[2]->button->sendActions(platform::ControlEvent::TouchDown);
        EXPECT_EQ(alphas(), (std::vector<double>{1.0, 1.0, 0.5, 1.0}));
        sheet->controls().buttons[2]->button->sendActions(release);
        EXPECT_EQ(alphas(), (std::vector<double>{1.0, 1.0, 1.0, 1.0}));
    }
    EXPECT_TRUE(owner->commands.empty());  // holding and letting go outside send nothing
}

TEST_F(CreditsSheetTest, HidingHidesTheContentAndShowingBringsItBackWithFreshHeadings) {
    ScopedFakeLocalization localization;
    localization->tables["EN"] = {{"DevelopedBy", "Developed by"}};
    // One subview is hidden by hand before the sheet is shown. This proves that showing unhides
    // every subview and does not keep the earlier state.
    sheet->controls().stackView->subviews().front()->setHidden(true);
    sheet->show(false);
    for (const auto& view : sheet->controls().stackView->subviews()) EXPECT_FALSE(view->isHidden());
    // With the fake table, the key "DevelopedBy" becomes its English text, and the heading shows
    // that text upper-cased.
    EXPECT_EQ(sheet->controls().headings[0]->text(), "DEVELOPED BY");
    EXPECT_EQ(sheet->controls().headings[9]->text(), "ALLTESTERS");  // no translation: the key
    sheet->hide(false);
    for (const auto& view : sheet->controls().stackView->subviews()) EXPECT_TRUE(view->isHidden());
}

}  // namespace
