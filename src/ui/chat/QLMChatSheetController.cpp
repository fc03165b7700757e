/*
 * The chat sheet builds its own views and drives one passage at a time through its
 * ChatShowCoordinator. buildLayout puts a scrolling column on the sheet with the answer row, eight
 * message slots and three button slots, and lays the clock over it. show reads the data source and
 * queues, in order, the player's last answer, the messages and the answer buttons, then starts the
 * coordinator, which calls back into this sheet as its delegate. A tap goes out as a TappedLink
 * action to the remote player, and the TappedLink that comes back through handleRemoteAction marks
 * the chosen button and locks the sheet until the next show.
 */
#include "ui/chat/QLMChatSheetController.hpp"

#include <algorithm>

#include "game/NotificationManager.hpp"
#include "game/QLMGameFlowController.hpp"
#include "platform/Console.hpp"
#include "platform/ui/StackView.hpp"
#include "ui/chat/QLMChatScrollView.hpp"
#include "ui/controls/Kit.hpp"
#include "ui/controls/Look.hpp"
#include "ui/sheets/QLMSheetDelegate.hpp"
#include "story/state/TWNStoryElements.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

using OutputElement = TWNOutputElement;
using IE = ChatShowCoordinator::InterfaceElement;

// rfind starting at position 0 can only match at the very start, so this is a prefix test that
// does not search the rest of the text.
bool beginsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

// The sheet is handed out in a shared_ptr because setupSheet, buttonPressed, show and hide all
// call shared_from_this.
std::shared_ptr<QLMChatSheetController> QLMChatSheetController::create(QLMChatServices services) {
    std::shared_ptr<QLMChatSheetController> sheet(new QLMChatSheetController(std::move(services)));
    return sheet;
}

// Both coordinators are built on the same persistence store the sheet keeps in services_.
QLMChatSheetController::QLMChatSheetController(QLMChatServices services)
    : chatShowCoordinator(std::make_shared<ChatShowCoordinator>(services.persistence)),
      coordinator(std::make_shared<ChatDisplayCoordinator>(services.persistence)),
      services_(std::move(services)) {}

void QLMChatSheetController::setupSheet() {
    // A slot's place in these vectors is the index that InterfaceElement::message and
    // InterfaceElement::button refer to.
    messages = {ml0, ml1, ml2, ml3, ml4, ml5, ml6, ml7};
    buttons = {bb0, bb1, bb2};
    for (int slot = 0; slot < static_cast<int>(buttons.size()); ++slot) {
        auto& buttonView = buttons[static_cast<std::size_t>(slot)];
        // Both the slot view and its inner button are tagged with the slot, so each handler reads
        // the slot back from sender.tag().
        buttonView->setTag(slot);
        auto inner = buttonView->button;
        inner->setTag(slot);
        using E = platform::ControlEvent;
        const auto self = std::static_pointer_cast<QLMChatSheetController>(shared_from_this());
        // A completed tap presses the button, leaving or cancelling lifts it, and touching down or
        // dragging back in holds it down.
        inner->addTarget(self, "buttonPressed:", E::TouchUpInside,
                         [](QLMChatSheetController& sheet, platform::Control& sender) { sheet.buttonPressed(sender.tag()); });
        inner->addTarget(self, "buttonUp:", E::TouchUpOutside | E::TouchDragExit | E::TouchCancel,
                         [](QLMChatSheetController& sheet, platform::Control& sender) { sheet.buttonUp(sender.tag()); });
        inner->addTarget(self, "buttonDown:", E::TouchDragEnter | E::TouchDown,
                         [](QLMChatSheetController& sheet, platform::Control& sender) { sheet.buttonDown(sender.tag()); });
    }
}

QLMChatSheetController::Controls QLMChatSheetController::controls() const {
    return {messages, buttons, answer, noAnswer, scrollView, clock.lock()};
}

void QLMChatSheetController::restartPassageDisplay() { chatShowCoordinator->setDisplayedElementCount(0); }

// --- Answer buttons -----------------------------------------------------------------

std::shared_ptr<platform::Button> QLMChatSheetController::shownAnswerButton(int slot) const {
    // Returns null for a slot outside the three buttons, a missing view or a hidden one.
    if (slot < 0 || slot >= static_cast<int>(buttons.size())) return nullptr;
    const auto& view = buttons[static_cast<std::size_t>(slot)];
    if (!view || view->isHidden()) return nullptr;
    return view->button;
}

void QLMChatSheetController::buttonDown(int slot) {
    if (buttonSelected() || slot < 0 || slot >= static_cast<int>(buttons.size())) return;
    // Highlights only when no answer has been marked yet (currentButton is set by
    // markChosenAnswer), so a finger on a second button does nothing while the first is held.
    if (!currentButton()) {
        setButtonSelected(true);
        buttons[static_cast<std::size_t>(slot)]->highlight();
    }
}

void QLMChatSheetController::buttonUp(int slot) {
    // Only a held button is released. The tap's completion also calls this, which is harmless once
    // the button is already up.
    if (!buttonSelected() || slot < 0 || slot >= static_cast<int>(buttons.size())) return;
    setButtonSelected(false);
    buttons[static_cast<std::size_t>(slot)]->unhighlight();
}

void QLMChatSheetController::buttonPressed(int slot) {
    // A press counts only after a buttonDown on some slot and before any answer is marked; the
    // upper bound of the slot is checked below against what is actually offered.
    if (currentButton() || !buttonSelected() || slot < 0) return;
    auto source = dataSource();
    if (!source) return;
    auto player = remotePlayer();
    if (!player) return;
    // A passage that switches by itself offers one button, which follows the
    // switch; the game flow takes it as the switch's own target with index 0.
    std::string target;
    if (const auto autoSwitch = source->autoSwitchLink()) {
        // Example: with an auto-switch link, a press on slot 1 is dropped and slot 0 sends the
        // switch's target.
        if (slot != 0) return;
        target = autoSwitch->linkedPassageKey;
    } else {
        const auto links = source->links();
        if (slot >= static_cast<int>(links.size())) return;
        target = links[static_cast<std::size_t>(slot)].linkedPassageKey;
    }
    std::weak_ptr<QLMChatSheetController> weakSelf = std::static_pointer_cast<QLMChatSheetController>(shared_from_this());
    // The completion releases the highlight whatever error code comes back. Holding the sheet
    // weakly lets a sheet that is already closed be freed instead of being kept alive.
    player->apply(QLMRemoteAction::TappedLink{target, slot}, QLMRemoteAction::Sender::IOS,
                  [weakSelf, slot](std::optional<QLMRemoteAction::ErrorCode>) {
                      if (auto self = weakSelf.lock()) self->buttonUp(slot);
                  });
}

void QLMChatSheetController::markChosenAnswer(std::int64_t index) {
    // Throws outOfBounds for any index outside 0 to 2. The sheet stays locked (interaction off,
    // currentButton set) until show clears that state.
    if (index < 0 || index >= static_cast<std::int64_t>(buttons.size())) throw QLMRemoteAction::ErrorCode::outOfBounds;
    view()->setUserInteractionEnabled(false);
    const auto& slot = buttons[static_cast<std::size_t>(index)];
    setCurrentButton(slot->button);
    slot->playTapFeedback(*services_.sound);
}

QLMSheet::Handling QLMChatSheetController::handleRemoteAction(const QLMRemoteAction& action,
                                                              QLMRemoteAction::Sender) {
    // A TappedLink is taken from any sender, including this sheet's own tap, and marks the answer.
    // ButtonLeaveToChat is swallowed here.
    if (const auto* tapped = action.as<QLMRemoteAction::TappedLink>()) {
        markChosenAnswer(tapped->index);
        return Handling::Handled;
    }
    if (action.as<QLMRemoteAction::ButtonLeaveToChat>()) return Handling::Handled;
    return Handling::NotHandled;
}

// --- Showing and hiding ----------------------------------------------------------------

void QLMChatSheetController::show(bool animated) {
    QLMSheet::show(animated);
    view()->setUserInteractionEnabled(true);
    // Interaction is turned back on before this early return, so a leaving sheet is not left
    // locked.
    if (controllerWillLeave()) return;

    setCurrentButton(nullptr);
    setButtonSelected(false);
    for (auto& button : buttons) button->unhighlight();
    setAsVoiceOverText("");
    services_.notifications->cancelNewMessagesNotifications();

    auto source = dataSource();
    // Without a source the sheet is cleared and the step count is set to zero, so the next passage
    // is paced from its start.
    if (!source) {
        hide(false);
        chatShowCoordinator->setDisplayedElementCount(0);
        return;
    }

    auto clockView = clock.lock();
    if (clockView) clockView->setHidden(true);
    const std::string passageKey = source->currentPassageKey();
    // The clock and the two end passages go to showClock, and the coordinator is not used at all.
    if (source->clockVisible() || beginsWith(passageKey, endCanceledPrefix) || beginsWith(passageKey, endBookedPrefix)) {
        showClock();
        return;
    }
    if (clockView) {
        clockView->stop();
        clockView->setHidden(true);
    }
    if (!source->chatStarted()) return;

    // Example: when showMessagesFast is set, show(true) still shows everything at once. An active
    // reference date also hides the sheet first, so every element appears again without pacing.
    bool paced = animated;
    if (services_.persistence->showMessagesFast()) {
        paced = false;
    } else if (source->stringValue(TWNStoryElements::referenceDateActivatedName) == "true") {
        hide(false);
        paced = false;
    }

    auto& c = *chatShowCoordinator;
    c.setDelegate(std::static_pointer_cast<QLMChatSheetController>(shared_from_this()));
    const std::int64_t followedLinks = source->linksFollowedCount();
    // prepare runs before anything is queued, and start gets the same followed-link count.
    c.prepare(paced, followedLinks);

    const TWNLink lastLink = source->lastFollowedLink();
    std::optional<OutputElement> answerElement;
    // A last link that is not text queues an empty answer, so the answer step still takes place.
    if (std::holds_alternative<TWNLink::Content::Text>(lastLink.content.value())) answerElement = OutputElement::link(lastLink);
    c.enqueue({IE::answer(), answerElement});

    int usedMessages = 0;
    for (const auto& element : source->messages()) {
        // Only texts and images use a message slot, and they use them in order. Delays and
        // commands pass through as invisible steps; a ninth visible message is logged and dropped.
        const bool takesSlot = std::holds_alternative<OutputElement::Text>(element.value()) ||
                               std::holds_alternative<OutputElement::Image>(element.value());
        if (!takesSlot) {
            c.enqueue({IE::invisible(), element});
        } else if (usedMessages < static_cast<int>(messages.size())) {
            c.enqueue({IE::message(usedMessages++), element});
        } else {
            platform::console("BUG: Can't display message " + element.asCode() + ". Not enough slots");
        }
    }

    int usedButtons = 0;
    const int slotCount = static_cast<int>(buttons.size());
    if (const auto autoSwitch = source->autoSwitchLink()) {
        if (slotCount > 0) {
            c.enqueue({IE::button(0), OutputElement::link(*autoSwitch)});
            usedButtons = 1;
        }
        // All three slots are hidden at once first. Slot 0 comes back later when the queue reaches
        // the switch button.
        for (int slot = 0; slot < slotCount; ++slot) showButton(false, false, slot, std::nullopt, [] {});
    } else {
        const auto links = source->links();
        if (links.empty()) {
            if (slotCount > 0) {
                // A passage without links still queues one empty button in slot 0.
                c.enqueue({IE::button(0), std::nullopt});
                usedButtons = 1;
            }
        } else {
            auto sheetDelegate = delegate();
            for (const auto& link : links) {
                // Links beyond the third slot are logged and skipped, and the rest of the loop
                // keeps running.
                if (usedButtons == slotCount) {
                    platform::console("BUG: Can't display button " + link.asCode() + ". Not enough slots");
                    continue;
                }
                if (std::holds_alternative<TWNLink::Content::Text>(link.content.value())) {
                    c.enqueue({IE::button(usedButtons++), OutputElement::link(link)});
                } else if (const auto minutes = link.content.waitMinutesValue()) {
                    // The button keeps its target only when no notification
                    // will announce the next messages (or in speed mode);
                    // otherwise it shows the waiting state.
                    const bool keepsTarget = (sheetDelegate && !sheetDelegate->scheduleNewMessagesNotification()) ||
                                             services_.persistence->speedMode();
                    // In the waiting state the button carries a wait link with no target.
                    const TWNLink carried = keepsTarget ? link : TWNLink(TWNLink::Content::waitMinutes(*minutes), "");
                    c.enqueue({IE::button(usedButtons++), OutputElement::link(carried)});
                }
            }
        }
    }
    // Unused slots are hidden, with animation when pacing.
    for (int slot = usedButtons; slot < slotCount; ++slot) showButton(false, paced, slot, std::nullopt, [] {});

    c.start(paced, passageKey, followedLinks);
}

void QLMChatSheetController::hide(bool animated) {
    QLMSheet::hide(animated);
    // The delegate is set here too, so that hideAll reaches this sheet even if show never ran.
    chatShowCoordinator->setDelegate(std::static_pointer_cast<QLMChatSheetController>(shared_from_this()));
    if (services_.persistence->showMessagesFast()) {
        chatShowCoordinator->setDisplayedElementCount(0);
        animated = false;
    }
    chatShowCoordinator->hideAll(animated, static_cast<int>(messages.size()), static_cast<int>(buttons.size()));
    // After the end of the game has finished, the answer line is cleared as well.
    if (auto source = dataSource(); source && source->endGameFinished()) showAnswer(false, false, std::nullopt, [] {});
}

void QLMChatSheetController::activate(bool) {
    // unpause schedules nothing, so show(true) is what starts the passage again.
    chatShowCoordinator->unpause();
    show(true);
}

void QLMChatSheetController::deactivate(bool) { chatShowCoordinator->pause(); }

// --- Layout -------------------------------------------------------------------------------

namespace {

constexpr double rowSpacing = 10;
constexpr double buttonHeight = 56;

/// Keeps the player's answer to the right in a green bubble with some room
/// around the text.
class AnswerRow : public platform::View {
public:
    std::shared_ptr<platform::View> bubble;
    std::shared_ptr<platform::Label> label;
    std::shared_ptr<platform::View> placeholder;

    platform::Size intrinsicContentSize() const override {
        // While the answer is invisible (alpha 0), the row keeps a fixed height of 24. Otherwise
        // it is the text height plus 20; for example, a 40-point text gives a 60-point row.
        if (!label || label->alpha() <= 0.0) return {platform::kNoIntrinsicMetric, 24};
        return {platform::kNoIntrinsicMetric, textSize().height + 2 * padV};
    }
    void layoutSubviews() override {
        const auto size = textSize();
        const double w = size.width + 2 * padH;
        const double h = size.height + 2 * padV;
        // The bubble hugs the right edge. The placeholder is a 60-wide line centred at y 12.
        bubble->setFrame({bounds().width() - w, 0, w, h});
        label->setFrame({padH, padV, size.width, size.height});
        placeholder->setFrame({bounds().width() / 2 - 30, 12, 60, 1});
    }

private:
    static constexpr double padH = 14;
    static constexpr double padV = 10;
    platform::Size textSize() const {
        // The text may use 80% of the row less the side padding, but never less than 40. Example:
        // a 343-wide row allows 343 × 0.8 − 28 = 246.4.
        const double maxText = std::max(40.0, bounds().width() * 0.8 - 2 * padH);
        auto s = label->sizeThatFits({maxText, 10000});
        return {std::min(maxText, s.width), s.height};
    }
};

}  // namespace

void QLMChatSheetController::loadView() {
    auto root = platform::View::make<platform::View>(platform::Rect{{0, 0}, look::phoneSize});
    root->setBackgroundColor(look::background);
    setView(root);
    buildLayout();
}

void QLMChatSheetController::buildLayout() {
    auto root = view();
    // The scroll view is pinned to all four edges of the root, so it follows the sheet's real size
    // rather than the phone-size frame.
    auto scroll = platform::View::make<QLMChatScrollView>(root->bounds());
    scrollView = scroll;
    root->addSubview(scroll);
    // The conversation fills the sheet, however tall its place on the screen
    // is: the last row can always scroll fully into view.
    scroll->setTranslatesAutoresizingMaskIntoConstraints(false);
    platform::LayoutConstraint::activate(platform::LayoutConstraint::pinToSuperview(scroll, platform::LayoutAxis::Horizontal));
    platform::LayoutConstraint::activate(platform::LayoutConstraint::pinToSuperview(scroll, platform::LayoutAxis::Vertical));

    auto column = platform::View::make<QLMChatColumn>();
    column->setSpacing(rowSpacing);
    scroll->column = column;
    scroll->addSubview(column);

    auto row = platform::View::make<AnswerRow>();
    row->bubble = kit::panel(look::surface::answer);
    answer = kit::label(look::text::answer, platform::TextAlignment::Natural, 0);
    // Both answer views start invisible, so the row sits at its 24-point height until an answer is
    // shown.
    answer->setAlpha(0);
    row->label = answer;
    noAnswer = platform::View::make<platform::ImageView>();
    noAnswer->setBackgroundColor(look::answerPlaceholder);
    noAnswer->setAlpha(0);
    row->placeholder = noAnswer;
    row->addSubview(row->bubble);
    row->bubble->addSubview(answer);
    row->addSubview(noAnswer);
    answerRow_ = row;
    answerBubble_ = row->bubble;
    column->addArrangedSubview(row);

    // The column's order (answer, then eight messages, then three buttons) is the order in which
    // they are read on screen.
    for (auto* slot : {&ml0, &ml1, &ml2, &ml3, &ml4, &ml5, &ml6, &ml7}) {
        *slot = QLMMessageView::fromLayout(services_.sound);
        (*slot)->setHidden(true);
        column->addArrangedSubview(*slot);
    }
    for (auto* slot : {&bb0, &bb1, &bb2}) {
        *slot = QLMButtonView::fromLayout();
        (*slot)->setHidden(true);
        (*slot)->addConstraint(platform::LayoutConstraint::fixed(*slot, platform::LayoutAttribute::Height, buttonHeight));
        column->addArrangedSubview(*slot);
    }

    // The clock sits on the root above the scroll view, so it stays put while the chat scrolls.
    auto clockView = QLMClockView::withFrame(platform::Rect{0, 150, look::phoneSize.width, 420},
                                             services_.persistence, services_.sound);
    clockView->setHidden(true);
    clock = clockView;
    root->addSubview(clockView);
}
