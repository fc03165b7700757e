#include "ui/sheets/QLMPopupSheetController.hpp"

#include <algorithm>

#include "audio/SoundManager.hpp"
#include "audio/SpeechManager.hpp"
#include "game/QLMRemotePlayer.hpp"
#include "ui/controls/Kit.hpp"
#include "ui/controls/Look.hpp"
#include "ui/sheets/QLMSheetTexts.hpp"
#include "ui/sheets/SheetButtons.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

using platform::Rect;
using platform::View;

constexpr double cardMargin = 24;
constexpr double cardPadding = 24;
constexpr double buttonHeight = 56;
constexpr double gap = 14;
/// Below this height the popup's body uses the smaller type.
constexpr double smallScreenHeight = 570;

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

bool hasBottomSafeAreaInset(const platform::Window* firstWindow) {
    static const bool inset = firstWindow && firstWindow->safeAreaInsets().bottom > 0;
    return inset;
}

void QLMPopupSheetController::loadView() {
    auto root = View::make<View>(Rect{{0, 0}, screenSize_});
    root->setBackgroundColor(look::popupBackdrop);
    card_ = View::make<View>();
    messageBg = View::make<platform::ImageView>();
    messageBg->setContentMode(platform::ContentMode::ScaleToFill);
    headline = kit::label(look::text::popupHeadline, platform::TextAlignment::Center, 0);
    label = kit::label(look::text::popupBody, platform::TextAlignment::Center, 0);
    button0 = kit::button(QLMButtonType::BlackSmall);
    button1 = kit::button(QLMButtonType::BlackSmall);
    for (const auto& view : std::vector<std::shared_ptr<View>>{messageBg, headline, label, button0, button1})
        card_->addSubview(view);
    root->addSubview(card_);
    setView(root);
    layoutCard();
}

void QLMPopupSheetController::setupSheet() {
    buttons = {button0, button1};
    sheetbuttons::wire(*this, buttons, &QLMPopupSheetController::buttonPressed, &QLMPopupSheetController::buttonDown,
                       &QLMPopupSheetController::buttonUp);
    kit::applyRole(*label, view()->bounds().height() < smallScreenHeight ? look::text::popupSmallPrint
                                                                         : look::text::popupBody);
}

void QLMPopupSheetController::setPopupData(std::optional<PopupData> data) {
    popupData_ = std::move(data);
    rebuildVoiceOverText();
}

void QLMPopupSheetController::rebuildVoiceOverText() {
    setAsVoiceOverText(sheettexts::popupVoiceOverText(popupData_, GeneralPersistence::shared().swipeMode()));
}

std::optional<SoundEffect> QLMPopupSheetController::showSoundEffect() const {
    return popupData_ && isRed(popupData_->type) ? SoundEffect::PopupNegative : SoundEffect::PopupPositive;
}

void QLMPopupSheetController::show(bool animated) {
    locked = false;
    const bool wasShowing = isShowing();
    QLMSheet::show(animated);
    if (!didLoad()) return;
    if (!popupData_) return dismissPopup(0);
    headline->setText(popupData_->headline);
    label->setText(popupData_->body);
    const auto captions = popupData_->buttonTexts();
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
        SpeechManager::shared().addUtterance(asVoiceOverText(), SpeechManager::VoiceType::App, true, true,
                                             QLMSheetIdentifier::Popup);
    }
    didShowPopup();
}

void QLMPopupSheetController::layoutCard() {
    const double width = screenSize_.width - 2 * cardMargin;
    const double inner = width - 2 * cardPadding;
    double y = cardPadding;
    const double headlineHeight = headline->sizeThatFits({inner, 1e6}).height;
    headline->setFrame({cardPadding, y, inner, headlineHeight});
    y += headlineHeight + gap;
    const double bodyHeight = label->sizeThatFits({inner, 1e6}).height;
    label->setFrame({cardPadding, y, inner, bodyHeight});
    y += bodyHeight + gap;
    for (const auto& button : {button0, button1}) {
        if (button->isHidden()) continue;
        button->setFrame({0, y, width, buttonHeight});
        y += buttonHeight + 8;
    }
    const double height = y + cardPadding - 8;
    const double top = std::max((screenSize_.height - height) / 2, 40.0);
    card_->setFrame({cardMargin, top, width, height});
    messageBg->setFrame({0, 0, width, height});
}

void QLMPopupSheetController::dismissPopup(std::int64_t index) {
    auto player = remotePlayer();
    if (!player) return;
    const QLMRemoteAction action =
        popupData_ ? QLMRemoteAction::PopupDismiss{popupData_->key, index} : QLMRemoteAction::PopupDismiss{"", 0};
    player->apply(action, QLMRemoteAction::Sender::IOS, [](std::optional<QLMRemoteAction::ErrorCode>) {});
}

void QLMPopupSheetController::pressButton(std::int64_t index) {
    if (locked) return;
    locked = true;
    SoundManager::shared().playEffect(SoundEffect::ButtonTap);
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
    view->playTapFeedback();
    pressButton(sender.tag());
}
