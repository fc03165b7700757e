#pragma once
// The chat screen: the current passage as a conversation. The player's last
// answer, up to eight message bubbles of the story character and up to
// three answer buttons, in a scrolling column. Every show rebuilds the
// passage from the data source (the game flow) into the show coordinator,
// which paces the elements and calls back the display operations below. A
// tapped answer travels as the remote action tappedLink; when it comes back
// to the screens the chosen button is marked and the sheet takes no more
// touches until it is shown again. At the end of the game the sheet shows
// the clock phase instead (QLMChatSheetClock.cpp).

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.hpp"
#include "platform/ui/ImageView.hpp"
#include "platform/ui/Label.hpp"
#include "ui/chat/ChatDisplayCoordinator.hpp"
#include "ui/chat/ChatShowCoordinator.hpp"
#include "ui/chat/QLMChatScrollView.hpp"
#include "ui/chat/QLMChatServices.hpp"
#include "ui/chat/QLMClockView.hpp"
#include "ui/chat/QLMMessageView.hpp"
#include "ui/controls/QLMButtonView.hpp"
#include "audio/SpeechManager.hpp"
#include "game/UserActionDataSource.hpp"
#include "ui/sheets/QLMSheet.hpp"

class QLMChatSheetController : public QLMSheet, public ChatShowCoordinatorDelegate, public QLMClockViewDelegate {
public:
    static constexpr int messageSlotCount = 8;
    static constexpr int buttonSlotCount = 3;
    /// The clock phase shows instead of the chat for passages that begin so.
    static constexpr const char* endBookedPrefix = "EndBooked";
    static constexpr const char* endCanceledPrefix = "EndCanceled";

    /// The sheet works with `services` and hands them on to its
    /// coordinators, bubbles and clock.
    static std::shared_ptr<QLMChatSheetController> create(QLMChatServices services);

    /// The controls, for tests and tools to find and look at; the sheet
    /// keeps them. Empty until the view has loaded.
    struct Controls {
        /// The message bubbles, top to bottom, one per message slot.
        std::vector<std::shared_ptr<QLMMessageView>> messages;
        /// The answer buttons, one per button slot.
        std::vector<std::shared_ptr<QLMButtonView>> buttons;
        /// The player's last answer, and the short line shown instead when
        /// there is none.
        std::shared_ptr<platform::Label> answer;
        std::shared_ptr<platform::ImageView> noAnswer;
        std::shared_ptr<QLMChatScrollView> scrollView;
        /// Over the chat in the clock phase.
        std::shared_ptr<QLMClockView> clock;
    };
    Controls controls() const;
    /// The pacing of the passage's elements, for benchmarks that drive it
    /// step by step.
    ChatShowCoordinator& showCoordinator() const { return *chatShowCoordinator; }

    /// The pressable button of the answer in `slot`, when its view is shown
    /// (not hidden); null for a hidden answer and outside the slots.
    std::shared_ptr<platform::Button> shownAnswerButton(int slot) const;
    /// The next show plays the current passage from its first element
    /// again, as it plays a passage it has not shown yet.
    void restartPassageDisplay();

    // --- Sheet --------------------------------------------------------------
    Identifier identifier() const override { return Identifier::Chat; }
    void setupSheet() override;
    void show(bool animated) override;
    void hide(bool animated) override;
    void activate(bool animated) override;
    void deactivate(bool animated) override;
    void sheetWillResignActive(const platform::Notification&) override { deactivate(true); }
    void sheetDidBecomeActive(const platform::Notification&) override { activate(true); }
    Handling handleRemoteAction(const QLMRemoteAction& action, QLMRemoteAction::Sender sender) override;

    // --- Answer buttons -------------------------------------------------------
    void buttonPressed(int slot);
    void buttonUp(int slot);
    void buttonDown(int slot);
    /// Throws QLMRemoteAction::ErrorCode::outOfBounds outside the slots.
    void markChosenAnswer(std::int64_t index);

    // --- Display operations (ChatShowCoordinatorDelegate) -----------------------
    void showMessage(bool visible, bool animated, int index, const Element& element, Completion completion) override;
    void showAnswer(bool visible, bool animated, const Element& element, Completion completion) override;
    std::string localizedText(const std::string& key) override;
    void showButton(bool visible, bool animated, int index, const Element& element, Completion completion) override;
    void processCommand(const TWNOutputElement& element, bool animated) override;
    void scrollToBottom() override;
    void showTyping(int index) override;
    void scrollChatToBottom(bool animated);
    /// The player chose a notification action other than "Dismiss".
    bool notificationShowChosen() const;

    // --- Clock phase ------------------------------------------------------------
    void showClock();
    void clockDidBeginRunning() override;
    void clockDidChangeSpeed(double speed) override;
    void shake();
    /// The offsets of the shake, in points, evenly spaced in time.
    static const std::vector<double>& shakeOffsets();

protected:
    explicit QLMChatSheetController(QLMChatServices services);
    void loadView() override;

private:
    // Outlets, connected by the layout.
    std::shared_ptr<QLMMessageView> ml0, ml1, ml2, ml3, ml4, ml5, ml6, ml7;
    std::weak_ptr<QLMClockView> clock;
    std::vector<std::shared_ptr<QLMMessageView>> messages;
    std::vector<std::shared_ptr<QLMButtonView>> buttons;
    std::shared_ptr<platform::Label> answer;
    std::shared_ptr<QLMButtonView> bb0, bb1, bb2;
    std::shared_ptr<platform::ImageView> noAnswer;
    std::shared_ptr<QLMChatScrollView> scrollView;

    const std::shared_ptr<ChatShowCoordinator> chatShowCoordinator;
    /// No command element has been passed on yet.
    bool firstTime = true;
    /// The timeline engine, kept beside the show coordinator; the chat is
    /// paced by the show coordinator alone.
    const std::shared_ptr<ChatDisplayCoordinator> coordinator;

    const QLMChatServices services_;
    /// Speech is allowed: the menu is closed and no popup is up.
    bool speechAllowed() const;
    void speak(const std::string& text, SpeechManager::VoiceType voice) const;
    void buildLayout();
    /// The column's rows changed: lay it out again.
    void relayout();
    /// The green bubble behind the answer label; it fades with the label.
    std::shared_ptr<platform::View> answerRow_;
    std::shared_ptr<platform::View> answerBubble_;
};
