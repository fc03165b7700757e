// The chat sheet's display operations: what the show coordinator releases
// goes into the bubbles, the answer label and the answer buttons, is read
// aloud and added to the plain-text account of the passage.

#include "audio/SoundManager.hpp"
#include "audio/SpeechManager.hpp"
#include "game/NotificationAction.hpp"
#include "game/QLMGameFlowController.hpp"
#include "platform/RunLoop.hpp"
#include "ui/chat/QLMChatSheetController.hpp"
#include "utilities/BKFString.hpp"
#include "utilities/BKFText.hpp"
#include "utilities/GeneralPersistence.hpp"
#include "platform/ui/Accessibility.hpp"

namespace {

using OutputElement = TWNOutputElement;

// These are fade times in seconds for the answer label and bubble and for the answer buttons.
constexpr double answerFadeDuration = 0.2;
constexpr double buttonFadeDuration = 0.2;
// The delay, in seconds, before scrolling after the coordinator asks for it. This gives a bubble
// that just appeared time to be laid out.
constexpr double scrollAfterStepDelay = 0.32;
// The delay before scrolling when a button's caption becomes the localized "newMessages".
constexpr double scrollAfterNewMessagesDelay = 0.3;

}  // namespace

// This is checked when speech would start, not when the element is released, so opening the menu
// during a fade keeps that utterance from being spoken.
bool QLMChatSheetController::speechAllowed() const {
    return !services_.persistence->menuActive() && !popupVisible();
}

void QLMChatSheetController::speak(const std::string& text, SpeechManager::VoiceType voice) const {
    services_.speech->addUtterance(text, voice, true, false, QLMSheetIdentifier::Chat);
}

std::string QLMChatSheetController::localizedText(const std::string& key) { return localized(key); }

// Returns false when no notification action is stored or when the stored one is the raw value of
// Dismiss.
bool QLMChatSheetController::notificationShowChosen() const {
    const auto& chosen = services_.persistence->actionIdentifier;
    return chosen && *chosen != rawValue(NotificationAction::Dismiss);
}

void QLMChatSheetController::showMessage(bool visible, bool animated, int index, const Element& element,
                                         Completion completion) {
    // An index outside the message slots returns without calling completion.
    if (index < 0 || index >= static_cast<int>(messages.size())) return;
    const auto& bubble = messages[static_cast<std::size_t>(index)];
    // Restores full opacity before either branch, in case an earlier fade left the bubble partly
    // transparent.
    bubble->setAlpha(1);
    // A null element hides this slot and hands completion to the bubble.
    if (!element) {
        bubble->hide(animated, std::move(completion));
        return;
    }
    bubble->setHidden(false);
    relayout();
    std::string spoken;
    // The sheet is held weakly so that pending bubble animations do not keep it alive. Completion
    // still runs when the sheet is gone.
    std::weak_ptr<QLMChatSheetController> weakSelf = std::static_pointer_cast<QLMChatSheetController>(shared_from_this());
    // Builds the bubble's completion. It speaks only if the element was visible and speech is
    // still allowed when the bubble finishes, and then calls the coordinator's completion.
    const auto speakThen = [weakSelf, visible, completion](std::string text) {
        return [weakSelf, visible, completion, text = std::move(text)] {
            if (auto self = weakSelf.lock(); self && visible && self->speechAllowed())
                self->speak(text, SpeechManager::VoiceType::FutureMe);
            if (completion) completion();
        };
    };
    if (const auto* text = std::get_if<OutputElement::Text>(&element->value())) {
        // Each spoken piece starts with a newline, which keeps entries apart in both the speech
        // queue and the VoiceOver account.
        spoken = "\n" + text->text;
        // Long words break with a hyphen inside the bubble.
        bubble->showText(animated, softHyphenatedForCurrentLocale(text->text), speakThen(spoken));
    } else if (const auto* image = std::get_if<OutputElement::Image>(&element->value())) {
        spoken = "\n" + localized("Image") + ": " + image->subtitle + "\n";
        bubble->showImage(animated, image->fileName, speakThen(spoken));
    } else {
        bubble->hide(animated, std::move(completion));
    }
    setAsVoiceOverText(asVoiceOverText() + "\n" + spoken);
}

void QLMChatSheetController::showAnswer(bool visible, bool animated, const Element& element, Completion completion) {
    // A single space marks "no answer". A link's text is used only when there is no data source or
    // the chat has started, so before the start noAnswer shows instead.
    std::string text = " ";
    auto source = dataSource();
    if (!source || source->chatStarted())
        if (element)
            if (const auto* link = std::get_if<OutputElement::Link>(&element->value()))
                if (const auto* t = std::get_if<TWNLink::Content::Text>(&link->link.content.value())) text = t->text;
    const bool blank = text == " ";
    relayout();
    setAsVoiceOverText(asVoiceOverText() + "\n" + text);

    // The bubble follows the label's alpha, and noAnswer gets the opposite. When visible is false,
    // both are set to 0.
    const auto applyAlphas = [this, visible, blank] {
        answer->setAlpha(visible && !blank ? 1 : 0);
        if (answerBubble_) answerBubble_->setAlpha(answer->alpha());
        noAnswer->setAlpha(visible && blank ? 1 : 0);
    };
    const auto speakAnswer = [this, visible] {
        if (visible && !answer->text().empty() && speechAllowed())
            speak(answer->text() + "\n\n\n", SpeechManager::VoiceType::CurrentMe);
    };
    // When animated, the new text is set and spoken before the fade. When the answer is being
    // hidden, its old text stays and only fades out.
    if (animated) {
        if (visible) {
            answer->setText(text);
            speakAnswer();
        }
        platform::View::animate(answerFadeDuration, applyAlphas, [completion](bool) {
            if (completion) completion();
        });
    } else {
        answer->setText(text);
        applyAlphas();
        speakAnswer();
        if (completion) completion();
    }
}

void QLMChatSheetController::showButton(bool visible, bool animated, int index, const Element& element,
                                        Completion completion) {
    if (index < 0 || index >= static_cast<int>(buttons.size())) return;
    if (visible) {
        // The VoiceOver layout notice always points at the first button, whichever slot is being
        // shown.
        platform::Accessibility::post(platform::AccessibilityNotification::LayoutChanged, buttons.front());
        // The first showing of a passage's answers starts its real-time wait;
        // the game flow refuses every later activation.
        if (auto controller = gameFlowController())
            if (auto player = remotePlayer())
                player->apply(QLMRemoteAction::ActivateReferenceDate{controller->currentPassageKey(),
                                                                     controller->linksFollowedCount(),
                                                                     platform::RunLoop::main().clock()->now()},
                              QLMRemoteAction::Sender::IOS, [](auto) {});
    }
    auto source = dataSource();
    // Without a data source, no appearance can be worked out and the slot is left as it is.
    if (!source) return;

    const auto look = chatShowCoordinator->buttonAppearance(element, source->autoSwitchLink(), source->chatStarted(),
                                                            source->isEndGame(), notificationShowChosen());
    const auto& slot = buttons[static_cast<std::size_t>(index)];
    relayout();
    // If the appearance has no caption, the slot is made visible and opaque with its old text, and
    // completion is not called.
    if (!look.caption) {
        slot->setHidden(false);
        slot->setAlpha(1);
        return;
    }
    const std::string caption = *look.caption;

    slot->setUserInteractionEnabled(look.enabled);

    std::weak_ptr<QLMChatSheetController> weakSelf = std::static_pointer_cast<QLMChatSheetController>(shared_from_this());
    // The fade's completion is kept by the button until it runs: it holds the
    // button weakly.
    std::weak_ptr<QLMButtonView> weakSlot = slot;
    // Compares the button's current text with the localized "newMessages". The check runs after
    // the fade, once the caption has been applied.
    const auto scrollIfNewMessages = [weakSelf](const QLMButtonView& button) {
        if (button.text() != localized("newMessages")) return;
        if (const auto self = weakSelf.lock())
            self->later(scrollAfterNewMessagesDelay, Until::Gone, [chat = self.get()] { chat->scrollChatToBottom(true); });
    };
    // Read aloud before the caption: which answer it is (and, when swiping,
    // which way), unless the button only reports on new messages.
    const auto spokenLabel = [&] {
        const std::string answerWord = BKFText::uppercased(localized("Answer"));
        const std::string number = std::to_string(slot->tag() + 1);
        if (!services_.persistence->swipeMode()) {
            const std::string upper = BKFText::uppercased(caption);
            if (upper == BKFText::uppercased(localized("newMessages")) ||
                upper == BKFText::uppercased(localized("noNewMessages")))
                return std::string();
            return "\n" + answerWord + " " + number + ": \n";
        }
        if (index >= 3) return std::string();
        static const char* const swipeKeys[] = {"swipeLeft", "swipeRight", "swipeDown"};
        return "\n" + answerWord + " " + number + "\n" + BKFText::uppercased(localized(swipeKeys[index])) + ": \n";
    };
    const auto speakButton = [&] {
        if (visible && speechAllowed()) speak(spokenLabel() + slot->text(), SpeechManager::VoiceType::CurrentMe);
    };

    // A black button with an arrow plays the no-new-messages sound, and every other type plays the
    // appear sound.
    if (animated) {
        if (visible)
            services_.sound->playEffect(
                look.type == QLMButtonType::BlackWithArrow ? SoundEffect::ChatNoNewMessages : SoundEffect::ChatButtonAppears,
                false);
        // A slot that was hidden starts transparent, so showing it fades in rather than popping.
        if (slot->isHidden()) slot->setAlpha(0);
        slot->setHidden(false);
        if (visible) {
            slot->setText(caption);
            slot->setType(look.type);
            slot->setAlpha(0);
        }
        const QLMButtonType type = look.type;
        platform::View::animate(
            buttonFadeDuration, [&slot, visible] { slot->setAlpha(visible ? 1 : 0); },
            [weakSlot, caption, type, visible, scrollIfNewMessages](bool finished) {
                auto button = weakSlot.lock();
                if (!finished || !button) return;
                button->setText(caption);
                button->setType(type);
                button->setHidden(!visible);
                scrollIfNewMessages(*button);
            });
        speakButton();
        // In the animated path, completion runs at once and does not wait for the fade to end.
        if (completion) completion();
    } else {
        slot->setHidden(!visible);
        slot->setAlpha(1);
        slot->setText(caption);
        slot->setType(look.type);
        scrollIfNewMessages(*slot);
        speakButton();
    }
}

void QLMChatSheetController::processCommand(const TWNOutputElement& element, bool animated) {
    // Commands run when animated. When not animated, only the first command this sheet ever
    // receives runs, so replaying a passage without animation does not repeat its commands.
    if (!animated && !firstTime) return;
    firstTime = false;
    // The action is posted for the next run loop turn, so the passage key and link count are read
    // when it runs and not at the call.
    later(0, Until::Gone, [this, element] {
        auto controller = gameFlowController();
        auto player = remotePlayer();
        if (!controller || !player) return;
        player->apply(QLMRemoteAction::ProcessCommand{controller->currentPassageKey(), controller->linksFollowedCount(),
                                                      element},
                      QLMRemoteAction::Sender::IOS, [](auto) {});
    });
}

void QLMChatSheetController::scrollToBottom() {
    later(scrollAfterStepDelay, Until::Gone, [this] { scrollChatToBottom(true); });
}

// An index outside the message slots is ignored.
void QLMChatSheetController::showTyping(int index) {
    if (index < 0 || index >= static_cast<int>(messages.size())) return;
    messages[static_cast<std::size_t>(index)]->showTyping(true, [] {});
    relayout();
}

void QLMChatSheetController::relayout() {
    // Does nothing before the view has loaded its scroll view.
    if (scrollView) scrollView->setNeedsLayout();
}

// Needs scrollView to exist, so it must be called only after the view has loaded.
void QLMChatSheetController::scrollChatToBottom(bool animated) {
    scrollView->scrollToEnd(animated);
}
