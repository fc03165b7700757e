/*
 * Shows a centered card with a headline, body text and up to two buttons, filled from PopupData
 * each time the sheet is shown. loadView builds the card once, setupSheet wires the buttons and
 * picks the body's type size, and show fills the texts, hides unused buttons, lays the card out
 * again and speaks it when it newly appears. A press takes the lock, plays a tap and sends a
 * dismiss action with the button's tag to the remote player. The lock opens again on the next
 * show.
 */
#include "ui/sheets/QLMPopupSheetController.hpp"

#include <vector>

#include "audio/SoundManager.hpp"
#include "audio/SpeechManager.hpp"
#include "game/QLMRemotePlayer.hpp"
#include "platform/ui/LayoutConstraint.hpp"
#include "ui/controls/Kit.hpp"
#include "ui/controls/Look.hpp"
#include "ui/sheets/QLMSheetTexts.hpp"
#include "ui/sheets/SheetButtons.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

using platform::LayoutAttribute;
using platform::LayoutConstraint;
using platform::Rect;
using platform::View;

constexpr double cardMargin = 24;
constexpr double cardPadding = 24;
constexpr double buttonHeight = 56;
constexpr double gap = 14;
constexpr double buttonGap = 8;
/// The card's top stays this far below the screen's top, however tall it is.
constexpr double minimumTop = 40;
/// Below this height the popup's body uses the smaller type.
constexpr double smallScreenHeight = 570;

// Red types choose the negative show sound; every other type chooses the positive one.
bool isRed(QLMButtonType type) {
    switch (type) {
        case QLMButtonType::RedWithArrow:
        case QLMButtonType::RedWithoutArrow:
        case QLMButtonType::RedSmall:
        case QLMButtonType::RedArrowPointingLeft:
        case QLMButtonType::RedArrowPointingRight: return true;
        default: return false;
    }
}

}  // namespace

QLMPopupSheetController::QLMPopupSheetController(QLMPopupServices services, platform::Size screenSize)
    : QLMSheet(services.sound), services_(std::move(services)), screenSize_(screenSize) {}

// The answer is worked out on the first call and kept in a function-local static, so later calls
// ignore their argument; a null window on the first call fixes it at false.
bool hasBottomSafeAreaInset(const platform::Window* firstWindow) {
    static const bool inset = firstWindow && firstWindow->safeAreaInsets().bottom > 0;
    return inset;
}

void QLMPopupSheetController::loadView() {
    auto root = View::make<View>(Rect{{0, 0}, screenSize_});
    root->setBackgroundColor(look::popupBackdrop);
    // On a 375-wide screen the card is 375 − 48 = 327 wide and its text column 327 − 48 = 279.
    const double width = screenSize_.width - 2 * cardMargin;
    const double inner = width - 2 * cardPadding;

    // The card: the texts in a column inside the padding, the buttons across
    // the card below them, all on the picture of the popup's look; it is as
    // tall as they are and sits in the middle of the screen.
    auto card = View::make<kit::BackedColumn>();
    card->setAxis(platform::LayoutAxis::Vertical);
    card->setAlignment(platform::StackAlignment::Center);
    // Kept as a member so show can swap its image for each popup type.
    messageBg = View::make<platform::ImageView>();
    messageBg->setContentMode(platform::ContentMode::ScaleToFill);
    card->setBackdrop(messageBg);
    headline = kit::pageLabel(look::text::popupHeadline, platform::TextAlignment::Center, inner);
    label = kit::pageLabel(look::text::popupBody, platform::TextAlignment::Center, inner);
    auto texts = kit::pageColumn(gap);
    texts->addArrangedSubview(headline);
    texts->addArrangedSubview(label);
    texts->addConstraint(LayoutConstraint::fixed(texts, LayoutAttribute::Width, inner));
    // Both buttons span the full card width, not the padded text width.
    button0 = kit::button(QLMButtonType::BlackSmall);
    button1 = kit::button(QLMButtonType::BlackSmall);
    for (const auto& button : {button0, button1}) {
        button->addConstraint(LayoutConstraint::fixed(button, LayoutAttribute::Width, width));
        button->addConstraint(LayoutConstraint::fixed(button, LayoutAttribute::Height, buttonHeight));
    }
    // The gap above the second button goes with it.
    secondButtonGap_ = kit::gap({width, buttonGap});
    for (const auto& view : std::vector<std::shared_ptr<View>>{kit::gap({width, cardPadding}), texts,
                                                               kit::gap({width, gap}), button0, secondButtonGap_,
                                                               button1, kit::gap({width, cardPadding})})
        card->addArrangedSubview(view);
    card->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(card);
    // The card is pinned by its left edge and fixed width, centered vertically, and its top may
    // not rise above 40 from the screen's top.
    LayoutConstraint::activate({
        LayoutConstraint::equal(card, LayoutAttribute::Left, root, LayoutAttribute::Left, cardMargin),
        LayoutConstraint::fixed(card, LayoutAttribute::Width, width),
        LayoutConstraint::equal(card, LayoutAttribute::CenterY, root, LayoutAttribute::CenterY),
        LayoutConstraint::make(card, LayoutAttribute::Top, platform::LayoutRelation::GreaterThanOrEqual, root,
                               LayoutAttribute::Top, 1, minimumTop),
    });
    card_ = card;
    setView(root);
    // Runs last because it needs card_ and secondButtonGap_ to be set.
    layoutCard();
}

void QLMPopupSheetController::setupSheet() {
    // The sheetbuttons helpers find the sender in this vector to highlight it or return its view.
    buttons = {button0, button1};
    sheetbuttons::wire(*this, buttons, &QLMPopupSheetController::buttonPressed, &QLMPopupSheetController::buttonDown,
                       &QLMPopupSheetController::buttonUp);
    // Decided once, from the root's height at setup: a 568-high screen gets popupSmallPrint, a
    // 667-high one keeps popupBody.
    kit::applyRole(*label, view()->bounds().height() < smallScreenHeight ? look::text::popupSmallPrint
                                                                         : look::text::popupBody);
}

// Only the VoiceOver text updates here; the visible texts change on the next show.
void QLMPopupSheetController::setPopupData(std::optional<PopupData> data) {
    popupData_ = std::move(data);
    rebuildVoiceOverText();
}

void QLMPopupSheetController::rebuildVoiceOverText() {
    // The spoken text also depends on the current swipe mode, so it is rebuilt from persistence
    // each time.
    setAsVoiceOverText(sheettexts::popupVoiceOverText(popupData_, services_.persistence->swipeMode()));
}

std::optional<SoundEffect> QLMPopupSheetController::showSoundEffect() const {
    // Without data the positive sound is chosen.
    return popupData_ && isRed(popupData_->type) ? SoundEffect::PopupNegative : SoundEffect::PopupPositive;
}

void QLMPopupSheetController::show(bool animated) {
    // Reopening the lock here allows one press per show.
    locked = false;
    // Read before the base show so the utterance is queued only when the popup newly appears, not
    // when a visible popup is shown again with new content.
    const bool wasShowing = isShowing();
    QLMSheet::show(animated);
    if (!didLoad()) return;
    // With no data there is nothing to show, so the popup asks to be dismissed with index 0.
    if (!popupData_) return dismissPopup(0);
    headline->setText(popupData_->headline);
    label->setText(popupData_->body);
    const auto captions = popupData_->buttonTexts();
    // Buttons past the caption count are hidden: one caption shows button0 and hides button1,
    // whose gap layoutCard then hides.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const bool shown = i < captions.size();
        buttons[i]->setHidden(!shown);
        if (!shown) continue;
        buttons[i]->setText(captions[i]);
        buttons[i]->setType(popupData_->type);
    }
    messageBg->setImageNamed(backgroundImageName(popupData_->type));
    layoutCard();
    if (!wasShowing) {
        services_.speech->addUtterance(asVoiceOverText(), SpeechManager::VoiceType::App, true, true,
                                       QLMSheetIdentifier::Popup);
    }
    didShowPopup();
}

void QLMPopupSheetController::layoutCard() {
    secondButtonGap_->setHidden(button1->isHidden());
    // The card's size follows its texts: place it again, and its column.
    view()->setNeedsLayout();
    card_->setNeedsLayout();
    view()->layoutIfNeeded();
}

// Without a remote player nothing is sent; the completion ignores any error code.
void QLMPopupSheetController::dismissPopup(std::int64_t index) {
    auto player = remotePlayer();
    if (!player) return;
    const QLMRemoteAction action =
        popupData_ ? QLMRemoteAction::PopupDismiss{popupData_->key, index} : QLMRemoteAction::PopupDismiss{"", 0};
    player->apply(action, QLMRemoteAction::Sender::IOS, [](std::optional<QLMRemoteAction::ErrorCode>) {});
}

void QLMPopupSheetController::pressButton(std::int64_t index) {
    // Further presses are ignored until the next show.
    if (locked) return;
    locked = true;
    services_.sound->playEffect(SoundEffect::ButtonTap);
    dismissPopup(index);
}

void QLMPopupSheetController::buttonDown(platform::Control& sender) {
    sheetbuttons::setHighlighted(buttons, sender, true);
}

void QLMPopupSheetController::buttonUp(platform::Control& sender) {
    sheetbuttons::setHighlighted(buttons, sender, false);
}

void QLMPopupSheetController::buttonPressed(platform::Control& sender) {
    auto view = sheetbuttons::at(buttons, sender);
    if (!view) return;
    view->playTapFeedback(*services_.sound);
    // The index sent is the control's tag, not its position in buttons.
    pressButton(sender.tag());
}
