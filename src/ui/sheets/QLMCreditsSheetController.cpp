/*
 * Builds a scrolling credits page: a column of headings, name lines and four link buttons inside a
 * scroll view. The heading and button texts are filled by updateTexts each time the sheet is
 * shown, so they follow the current localization. buttonActions is built in the constructor in the
 * same order setupSheet puts the buttons in. A pressed button's index selects its delegate
 * command, and the sheet is then shown again.
 */
#include "ui/sheets/QLMCreditsSheetController.hpp"

#include "platform/ui/ScrollView.hpp"
#include "platform/ui/Window.hpp"
#include "ui/controls/Kit.hpp"
#include "ui/controls/Look.hpp"
#include "ui/sheets/QLMSheetDelegate.hpp"
#include "ui/sheets/SheetButtons.hpp"
#include "utilities/BKFString.hpp"
#include "utilities/BKFText.hpp"

namespace {

using platform::Rect;
using platform::Size;
using platform::View;

constexpr double screenWidth = look::phoneSize.width;
constexpr double screenHeight = look::phoneSize.height;
constexpr double margin = 32;
constexpr double pageWidth = screenWidth - 2 * margin;
constexpr double buttonHeight = 52;

std::shared_ptr<platform::Label> line(const look::TextRole& role) {
    return kit::pageLabel(role, platform::TextAlignment::Center, pageWidth);
}

}  // namespace

// The order is the support mail first, then the three site links. It must match the buttons vector
// in setupSheet, because buttonPressed indexes this by that position.
QLMCreditsSheetController::QLMCreditsSheetController(QLMCreditsServices services)
    : services_(std::move(services)),
      buttonActions{QLMSheet::Command::sendMailTo(supportAddress), QLMSheet::Command::openURL(siteCredits[0].address),
                    QLMSheet::Command::openURL(siteCredits[1].address),
                    QLMSheet::Command::openURL(siteCredits[2].address)} {}

QLMCreditsSheetController::Controls QLMCreditsSheetController::controls() const {
    return {{developedBy, publishedBy, additionalCodeAndSupport, translation, nativeLanguageRevision, music,
             storyAndArtDirection, storyAndCode, aBigThanksTo, allTesters, support, links},
            {menuButtonSupport, menuButtonOrmund, menuButtonTessaly, menuButtonBrackenfold},
            stackView};
}

void QLMCreditsSheetController::loadView() {
    // Both the root and the scroll view get fixed phone-sized frames instead of constraints.
    auto root = View::make<View>(Rect{0, 0, screenWidth, screenHeight});
    root->setBackgroundColor(look::background);
    auto scroll = View::make<platform::ScrollView>(Rect{0, 0, screenWidth, screenHeight});
    root->addSubview(scroll);
    stackView = kit::pageColumn(6);

    const auto gap = [this](double height) { stackView->addArrangedSubview(kit::gap({pageWidth, height})); };
    // The heading text is left empty here and set in updateTexts. A name line is added only for a
    // non-empty string, and every credit ends with a 14-point gap.
    const auto credit = [&](std::shared_ptr<platform::Label>& outlet, const char* who) {
        outlet = line(look::text::creditRole);
        stackView->addArrangedSubview(outlet);
        if (*who) {
            auto text = line(look::text::lead);
            text->setText(who);
            stackView->addArrangedSubview(text);
        }
        gap(14);
    };
    // Each button sits in a holder that is pageWidth × 52 points, followed by a 6-point gap.
    const auto button = [&](std::shared_ptr<QLMInterfaceButtonView>& outlet) {
        outlet = kit::interfaceButton(QLMButtonType::GreenWithoutArrow);
        stackView->addArrangedSubview(kit::holding(outlet, {pageWidth, buttonHeight}));
        gap(6);
    };

    gap(56);
    auto mascot = View::make<platform::ImageView>();
    mascot->setImageNamed("mascot");
    mascot->setContentMode(platform::ContentMode::ScaleAspectFit);
    auto mascotHolder = View::make<kit::Block>(Size{pageWidth, 96});
    // Centred in its holder: x = (pageWidth − 96) / 2, where pageWidth is the phone width less 64.
    mascot->setFrame({(pageWidth - 96) / 2, 0, 96, 96});
    mascotHolder->addSubview(mascot);
    stackView->addArrangedSubview(mascotHolder);
    gap(20);
    credit(developedBy, "Brackenfold Studio");
    credit(publishedBy, "Brackenfold Studio");
    credit(additionalCodeAndSupport, "Ormund Hale");
    credit(translation, "Tessaly Brooke");
    credit(nativeLanguageRevision, "Wren Calloway");
    credit(music, "Ilse Marrow");
    credit(storyAndArtDirection, "Tessaly Brooke");
    credit(storyAndCode, "Ormund Hale");
    // Empty names leave these entries as a heading alone.
    credit(aBigThanksTo, "");
    credit(allTesters, "");
    credit(support, "");
    button(menuButtonSupport);
    gap(14);
    credit(links, "");
    button(menuButtonOrmund);
    button(menuButtonTessaly);
    button(menuButtonBrackenfold);
    gap(48);

    // The height is measured only after every row has been added. The scroll content uses the same
    // height, so the column scrolls when it is taller than the screen.
    const double height = stackView->intrinsicContentSize().height;
    stackView->setFrame({margin, 0, pageWidth, height});
    scroll->addSubview(stackView);
    scroll->setContentSize({screenWidth, height});
    setView(root);
}

void QLMCreditsSheetController::setupSheet() {
    // Needs the buttons made in loadView. Their order must match buttonActions.
    buttons = {menuButtonSupport, menuButtonOrmund, menuButtonTessaly, menuButtonBrackenfold};
    sheetbuttons::wire(*this, buttons, &QLMCreditsSheetController::buttonPressed,
                       &QLMCreditsSheetController::buttonDown, &QLMCreditsSheetController::buttonUp);
}

void QLMCreditsSheetController::show(bool animated) {
    QLMSheet::show(animated);
    // Texts are refreshed on every show, so a change of language applies the next time the sheet
    // opens.
    showContent(true);
    updateTexts();
}

void QLMCreditsSheetController::hide(bool animated) {
    QLMSheet::hide(animated);
    showContent(false);
}

void QLMCreditsSheetController::showContent(bool visible) {
    // Only the column's rows are hidden or shown; the background and scroll view stay.
    for (const auto& view : stackView->subviews()) view->setHidden(!visible);
}

void QLMCreditsSheetController::updateTexts() {
    // Button titles come from the same data as their actions, uppercased.
    menuButtonSupport->setText(BKFText::uppercased(supportAddress));
    menuButtonOrmund->setText(BKFText::uppercased(siteCredits[0].name));
    menuButtonTessaly->setText(BKFText::uppercased(siteCredits[1].name));
    menuButtonBrackenfold->setText(BKFText::uppercased(siteCredits[2].name));
    const std::vector<std::pair<std::shared_ptr<platform::Label>, const char*>> headings{
        {developedBy, "DevelopedBy"},
        {publishedBy, "PublishedBy"},
        {additionalCodeAndSupport, "AdditionalCodeAndSupport"},
        {translation, "EnglishTranslation"},
        {nativeLanguageRevision, "EnglishNativeLanguageRevision"},
        {music, "Music"},
        {storyAndArtDirection, "StoryAndArtDirection"},
        {storyAndCode, "StoryAndCode"},
        {aBigThanksTo, "ABigThanksTo"},
        {allTesters, "allTesters"},
        {links, "Links"},
        {support, "Support"},
    };
    // Each key is looked up, then uppercased, for its heading.
    for (const auto& [label, key] : headings) label->setText(BKFText::uppercased(localized(key)));
}

void QLMCreditsSheetController::buttonDown(platform::Control& sender) {
    // The pressed control is looked up in buttons to find which button view to highlight.
    sheetbuttons::setHighlighted(buttons, sender, true);
}

void QLMCreditsSheetController::buttonUp(platform::Control& sender) {
    sheetbuttons::setHighlighted(buttons, sender, false);
}

void QLMCreditsSheetController::buttonPressed(platform::Control& sender) {
    sheetbuttons::afterTapFeedback(
        *this, *services_.sound, buttons, sender, [](QLMCreditsSheetController& sheet, std::size_t index) {
            if (auto owner = sheet.delegate()) owner->handleCommand(sheet.buttonActions[index]);
            sheet.show(false);
        });
}
