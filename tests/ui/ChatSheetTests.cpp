/*
 * Drives a real chat sheet in a window through passages of the fixture story on virtual time, and
 * checks what it shows, speaks, sends and stores. Each test picks a passage with startAt,
 * activates the sheet, advances the clock with settle, and reads bubbles and answer buttons as the
 * fixture's bubble and button strings. A tap goes through the window to the sheet, which reports a
 * TappedLink to ChatHost. The host hands it back and reactivates the sheet 0.2 s later, so a
 * settle of at least 0.3 s must pass before the next passage shows. Stored state is flushed with
 * runPendingBackgroundWork before a simulated relaunch.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/Console.hpp"
#include "ui/ChatSheetTestSupport.hpp"
#include "platform/media/RecordingSpeech.hpp"
#include "utilities/BKFString.hpp"
#include "utilities/BKFText.hpp"

using ::testing::ElementsAre;

// Default pacing: slot 0 waits a flat 1.0 s, and the typing indicator of slot 1 appears 0.6 s
// after the previous message. Slot 1 then shows after 1.6 s plus 0.015 s per character, here 1.6 +
// 16 × 0.015 = 1.84 s, so at about 2.84 s. The answers follow 1.8 s later, near 4.64 s, well
// inside the 10 s settled.
TEST_F(ChatSheetTest, PassageIsPacedAnsweredAndFollowedByTheNextOne) {
    startAt("Drück mich!");
    sheet->activateDeferred(true);
    settle();
    EXPECT_EQ(bubble(message(0)), "typing");
    settle(1.0);
    EXPECT_EQ(bubble(message(0)), "text: Hello?");
    settle(0.6);
    EXPECT_EQ(bubble(message(1)), "typing");
    EXPECT_EQ(button(answerButton(0)), "hidden");
    // While the answers are still hidden the wait has not started; it is checked again once they
    // show.
    EXPECT_FALSE(controller->isReferenceDateActive());
    settle(10);
    EXPECT_EQ(bubble(message(1)), "text: Is anyone there?");
    EXPECT_EQ(bubble(message(2)), "hidden");
    EXPECT_EQ(button(answerButton(0)), "GreenWithArrow: Who are you?");
    EXPECT_EQ(button(answerButton(1)), "GreenWithArrow: Hello");
    EXPECT_EQ(button(answerButton(2)), "hidden");
    EXPECT_EQ(sheet->controls().noAnswer->alpha(), 1);  // no answer yet
    // The first showing of the answers started the wait.
    EXPECT_TRUE(controller->isReferenceDateActive());
    EXPECT_EQ(sheet->asVoiceOverText(), "\n \n\nHello?\n\nIs anyone there?");

    tap(answerButton(0));
    // Marked at once; a second tap while the answer is carried out sends nothing.
    EXPECT_EQ(sheet->currentButton(), answerButton(0)->button);
    EXPECT_FALSE(sheet->view()->isUserInteractionEnabled());
    // One tap yields exactly one TappedLink through ChatHost. The direct buttonDown and
    // buttonPressed calls that follow stand for a second tap on another answer and must leave the
    // count at 1.
    EXPECT_EQ(host->count<QLMRemoteAction::TappedLink>(), 1);
    sheet->buttonDown(1);
    sheet->buttonPressed(1);
    EXPECT_EQ(host->count<QLMRemoteAction::TappedLink>(), 1);

    // 0.3 s passes the host's 0.2 s reactivation. By then the chosen answer's target passage is
    // current, the chosen text sits in the answer line and the sheet takes touches again.
    settle(0.3);  // the main screen shows the chat again
    EXPECT_EQ(controller->currentPassageKey(), "Who\u00a7\u00a7\u00a71");
    EXPECT_EQ(sheet->controls().answer->text(), "Who are you?");
    EXPECT_EQ(sheet->controls().answer->alpha(), 1);
    EXPECT_EQ(sheet->currentButton(), nullptr);
    EXPECT_TRUE(sheet->view()->isUserInteractionEnabled());
    // 20 s covers the paced messages of the next passage, including the image bubble whose picture
    // cannot be found.
    settle(20);
    EXPECT_EQ(bubble(message(0)), "text: I'm Mia.");
    EXPECT_EQ(bubble(message(1)), "image: noSuchPicture");  // a missing picture still shows its bubble
    EXPECT_EQ(bubble(message(2)), "text: Still there?");
    // A notification will announce the next messages: the wait shows as a status.
    EXPECT_EQ(button(answerButton(0)), "BlackWithArrow: " + localized("noNewMessages"));
    // As a status, the button must refuse touches.
    EXPECT_FALSE(answerButton(0)->isUserInteractionEnabled());
}

// Without a scheduled notification the same wait becomes a green button that leads to the next
// messages, and it must take touches.
TEST_F(ChatSheetTest, WaitWithoutANotificationOffersTheNewMessages) {
    host->schedulesNotification = false;
    startAt("Who");
    // Showing messages fast before activation brings the whole passage out unpaced, so a settle
    // with no time is enough.
    persistence().setShowMessagesFast(true);
    sheet->activateDeferred(true);
    settle();
    EXPECT_EQ(button(answerButton(0)), "GreenWithArrow: " + localized("newMessages"));
    EXPECT_TRUE(answerButton(0)->isUserInteractionEnabled());
}

TEST_F(ChatSheetTest, AfterAReloadWhatWasSeenIsShownAtOnceAndTheRestPaced) {
    startAt("Drück mich!");
    sheet->activateDeferred(true);
    settle(1.5);  // the answer line and the first message have been seen
    ASSERT_EQ(bubble(message(0)), "text: Hello?");

    // The program ends and starts again.
    platform::runPendingBackgroundWork();
    // Clearing the loop drops the timers of the old session, so nothing scheduled for the old
    // sheet fires into the new one. The background work just before it has stored what was seen.
    time.loop().clear();
    settings.relaunch();
    makeSheet();
    sheet->activateDeferred(true);
    // runUntilIdle advances no virtual time, so everything checked here came out without pacing:
    // the seen message unanimated and the first unseen message at once.
    time.loop().runUntilIdle();
    EXPECT_EQ(bubble(message(0)), "text: Hello?");
    EXPECT_EQ(message(0)->animations().size(), 0u);  // replayed without animation
    EXPECT_EQ(bubble(message(1)), "text: Is anyone there?");
    EXPECT_EQ(button(answerButton(0)), "hidden");
    // The answers keep their 1.8 s pace after the first unseen message, so 1.9 s brings them out.
    settle(1.9);
    EXPECT_EQ(button(answerButton(0)), "GreenWithArrow: Who are you?");
}

// A plain hide and reactivation replays the seen part at once. restartPassageDisplay makes the
// next activation pace the passage from slot 0 again, with typing for 1.0 s.
TEST_F(ChatSheetTest, ARestartedDisplayPlaysThePassageFromItsFirstElementAgain) {
    startAt("Drück mich!");
    sheet->activateDeferred(true);
    settle(1.5);  // the answer line and the first message have been seen
    ASSERT_EQ(bubble(message(0)), "text: Hello?");
    // Shown again as it is, what was seen comes back at once ...
    sheet->hide(false);
    sheet->activateDeferred(true);
    settle();
    EXPECT_EQ(bubble(message(0)), "text: Hello?");

    // ... and after a restart the passage is paced in from its first message.
    sheet->restartPassageDisplay();
    sheet->hide(false);
    sheet->activateDeferred(true);
    settle();
    EXPECT_EQ(bubble(message(0)), "typing");
    settle(1.0);
    EXPECT_EQ(bubble(message(0)), "text: Hello?");
}

TEST_F(ChatSheetTest, OnlyTheShownAnswersOfferTheirButtons) {
    startAt("Drück mich!");
    persistence().setShowMessagesFast(true);
    sheet->activateDeferred(true);
    settle();
    ASSERT_EQ(button(answerButton(1)), "GreenWithArrow: Hello");
    ASSERT_EQ(button(answerButton(2)), "hidden");
    EXPECT_EQ(sheet->shownAnswerButton(0), answerButton(0)->button);
    EXPECT_EQ(sheet->shownAnswerButton(1), answerButton(1)->button);
    // shownAnswerButton gives a button only for a shown slot. A hidden slot, a negative slot and
    // buttonSlotCount, one past the last slot, all give null.
    for (int slot : {2, -1, QLMChatSheetController::buttonSlotCount})
        EXPECT_EQ(sheet->shownAnswerButton(slot), nullptr) << slot;
}

// Crowded has more messages and answers than the sheet has slots: eight message slots and three
// button slots, as message(7) and answerButton(2) show. So "nine" and answer D are reported on the
// console and left out, yet "nine" must still reach the archive.
TEST_F(ChatSheetTest, TooManyMessagesAndAnswersForTheSlotsLoseNothingFromTheArchive) {
    startAt("Crowded");
    persistence().setShowMessagesFast(true);
    platform::ConsoleCapture console;
    sheet->activateDeferred(true);
    settle();
    EXPECT_THAT(console.lines(), ElementsAre("BUG: Can't display message " + TWNPassage::OutputElement::text("nine").asCode() +
                                                 ". Not enough slots",
                                             "BUG: Can't display button " +
                                                 TWNLink(TWNLink::Content::text("D"), "Code\u00a7\u00a7\u00a71").asCode() +
                                                 ". Not enough slots"));
    EXPECT_EQ(bubble(message(7)), "text: eight");
    EXPECT_EQ(button(answerButton(2)), "GreenWithArrow: C");

    tap(answerButton(2));
    settle(0.3);
    EXPECT_EQ(controller->currentPassageKey(), "Code\u00a7\u00a7\u00a71");
    std::vector<std::string> archived;
    // The extra settle lets the archive write finish before it is read; only the text elements of
    // the EN archive are collected.
    settle();
    auto archive = programServices->archive->archiveForLanguage();
    for (const auto& element : archive["EN"])
        if (const auto* text = std::get_if<TWNPassage::OutputElement::Text>(&element.value())) archived.push_back(text->text);
    EXPECT_THAT(archived, ::testing::Contains("nine"));
}

TEST_F(ChatSheetTest, AVeryLongMessageAndAMissingPictureStillShow) {
    std::string longMessage;
    while (longMessage.size() < 10'000) longMessage += "Donaudampfschifffahrtsgesellschaft und mehr. ";
    // The filler is ASCII and cut to exactly 10,000 bytes, so the length check below compares
    // character for character.
    longMessage.resize(10'000);
    startAt("Long", longMessage);
    sheet->activateDeferred(true);
    settle(200);  // 1.6 + 150 s of typing for slot 1 is never reached: slot 0 waits 1 s
    // bubble() strips through plain() the soft hyphens the bubble inserts. Its length is therefore
    // "text: " plus exactly the 10,000 characters, even though labelText carries extra hyphenation
    // marks.
    EXPECT_EQ(bubble(message(0)).size(), std::string("text: ").size() + longMessage.size());
    EXPECT_EQ(bubble(message(1)), "image: noSuchPicture");
    window->layoutIfNeeded();
    EXPECT_GT(message(0)->frame().height(), 1000);  // the text wraps inside the bubble
    EXPECT_NE(message(0)->labelText.find("Donau\u00addampf"), std::string::npos);  // and may break inside words
    EXPECT_EQ(button(answerButton(0)), "GreenWithArrow: Fine");
}

// With $submittedWrongCode set, the Code passage offers only the automatic switch, as a single
// green newMessages button. Tapping it follows the switch to Next.
TEST_F(ChatSheetTest, AutomaticSwitchButtonFollowsTheSwitch) {
    startAt("Code");
    controller->changeVariable("$submittedWrongCode", TWNValue::boolValue(true));
    persistence().setShowMessagesFast(true);
    sheet->activateDeferred(true);
    settle();
    EXPECT_EQ(button(answerButton(0)), "GreenWithArrow: " + localized("newMessages"));
    EXPECT_EQ(button(answerButton(1)), "hidden");
    tap(answerButton(0));
    settle(0.3);
    EXPECT_EQ(controller->currentPassageKey(), "Next\u00a7\u00a7\u00a71");
    EXPECT_EQ(bubble(message(0)), "text: Chapter two begins.");
}

// The Later passage carries one command and one popup. A deactivate and activate replays the
// passage, and the command must not be passed on a second time while the messages still show.
TEST_F(ChatSheetTest, CommandsArePassedOnOnceAndNotOnReplay) {
    startAt("Later");
    sheet->activateDeferred(true);
    settle(5);
    EXPECT_EQ(host->count<QLMRemoteAction::ProcessCommand>(), 1);
    EXPECT_EQ(host->count<QLMRemoteAction::PopupShow>(), 1);

    sheet->deactivate(true);
    sheet->activate(true);  // back from the background: a replay
    settle(5);
    EXPECT_EQ(host->count<QLMRemoteAction::ProcessCommand>(), 1);
    EXPECT_EQ(bubble(message(0)), "text: Back again.");
}

// On EndBooked the shake, 225 x-positions over 6.6 s, has started by 10 s. The end-screen command
// arrives between 15.35 s and 15.45 s of virtual time, and then the clock stops.
TEST_F(ChatSheetTest, ClockPhaseRunsIntoTheEndScreen) {
    startAt("EndBooked");
    sheet->activateDeferred(true);
    settle();
    auto clock = sheet->controls().clock;
    ASSERT_NE(clock, nullptr);
    EXPECT_FALSE(clock->isHidden());
    EXPECT_TRUE(clock->running);
    EXPECT_FALSE(clock->reversed);
    EXPECT_EQ(sheet->controls().answer->text(), localized("ClockQuoteBooked"));
    EXPECT_EQ(bubble(message(0)), "typing");

    settle(10.0);  // the fast run begins: the shake starts
    ASSERT_EQ(sheet->view()->keyframeAnimations().size(), 1u);
    const auto& shake = sheet->view()->keyframeAnimations().front().second;
    EXPECT_EQ(shake.keyPath, "position.x");
    EXPECT_EQ(shake.values.size(), 225u);
    EXPECT_DOUBLE_EQ(shake.duration, 6.6);
    settle(5.35);
    EXPECT_TRUE(host->commands.empty());
    settle(0.1);
    EXPECT_THAT(host->commands, ElementsAre("transitionToEndScreen"));
    EXPECT_FALSE(clock->running);
}

// With the interface state set to popup, the clock phase shows only its quote: the clock stays
// hidden and stopped, and no command is sent even after 20 s.
TEST_F(ChatSheetTest, ClockPhaseOutsideTheChatShowsTheQuoteOnly) {
    startAt("EndCanceled");
    persistence().setUiState(QLMUIState::popup);
    sheet->activateDeferred(true);
    settle(20);
    auto clock = sheet->controls().clock;
    EXPECT_TRUE(clock->isHidden());
    EXPECT_FALSE(clock->running);
    EXPECT_EQ(sheet->controls().answer->text(), localized("ClockQuoteCanceled"));
    EXPECT_TRUE(host->commands.empty());
}

// A TappedLink with index 3 lies past the three button slots, so handleRemoteAction throws and
// leaves touches on. RestartGame comes back NotHandled and changes nothing. A valid index 0 is
// handled and locks the sheet.
TEST_F(ChatSheetTest, ChosenAnswerOutsideTheSlotsIsRefused) {
    startAt("Drück mich!");
    sheet->activateDeferred(true);
    settle();
    EXPECT_THROW(sheet->handleRemoteAction(QLMRemoteAction::TappedLink{"Who\u00a7\u00a7\u00a71", 3},
                                           QLMRemoteAction::Sender::IOS),
                 QLMRemoteAction::ErrorCode);
    EXPECT_TRUE(sheet->view()->isUserInteractionEnabled());
    // A restart is not the chat's: no error, and the answers stay open.
    EXPECT_EQ(sheet->handleRemoteAction(QLMRemoteAction::RestartGame{}, QLMRemoteAction::Sender::IOS),
              QLMSheet::Handling::NotHandled);
    EXPECT_TRUE(sheet->view()->isUserInteractionEnabled());
    EXPECT_EQ(sheet->handleRemoteAction(QLMRemoteAction::TappedLink{"Who§§§1", 0},
                                        QLMRemoteAction::Sender::IOS),
              QLMSheet::Handling::Handled);
    EXPECT_FALSE(sheet->view()->isUserInteractionEnabled());
}

// Utterances are sorted by pitch: below 1 counts as the present voice, anything else as the future
// one. Messages must be read in the future voice, and each answer in the present one with its
// number.
TEST_F(ChatSheetTest, MessagesAreReadWithTheFutureVoiceAndAnswersWithThePresentOne) {
    persistence().setSpeakTextVolume(1);
    startAt("Drück mich!");
    sheet->activateDeferred(true);
    settle(10);
    auto synthesizer =
        std::dynamic_pointer_cast<platform::media::RecordingSpeechSynthesizer>(programServices->speech->synthesizer());
    ASSERT_NE(synthesizer, nullptr);
    std::vector<std::string> spoken;
    for (const auto& utterance : synthesizer->utterances())
        spoken.push_back((utterance.pitchMultiplier < 1 ? "present: " : "future: ") + utterance.text);
    const std::string answerWord = BKFText::uppercased(localized("Answer"));
    const std::vector<std::string> expected{"future: \nHello?", "future: \nIs anyone there?",
                                            "present: \n" + answerWord + " 1: \nWho are you?",
                                            "present: \n" + answerWord + " 2: \nHello"};
    EXPECT_THAT(spoken, ::testing::IsSupersetOf(expected));

    // With the menu open nothing is read; the chat still changes.
    const auto before = synthesizer->utterances().size();
    persistence().setMenuActive(true);
    tap(answerButton(1));
    settle(20);
    EXPECT_EQ(bubble(message(0)), "text: I'm Mia.");
    EXPECT_EQ(synthesizer->utterances().size(), before);
}

// In swipe mode each spoken answer names its number and the swipe direction, left for the first
// and right for the second. Without swipe mode and without a notification, the status button is
// read as its caption alone.
TEST_F(ChatSheetTest, SpokenButtonsNameTheSwipeOrNothingBeforeTheNewMessages) {
    persistence().setSpeakTextVolume(1);
    // The lambda collects every utterance recorded so far, so the second check also sees those of
    // the first passage; Contains only needs the new one among them.
    const auto spoken = [this] {
        std::vector<std::string> texts;
        auto synthesizer = std::dynamic_pointer_cast<platform::media::RecordingSpeechSynthesizer>(
            programServices->speech->synthesizer());
        if (synthesizer)
            for (const auto& utterance : synthesizer->utterances()) texts.push_back(utterance.text);
        return texts;
    };
    const std::string answerWord = BKFText::uppercased(localized("Answer"));

    persistence().setSwipeMode(true);
    startAt("Drück mich!");
    sheet->activateDeferred(true);
    settle(10);
    EXPECT_THAT(spoken(), ::testing::IsSupersetOf(std::vector<std::string>{
                              "\n" + answerWord + " 1\n" + BKFText::uppercased(localized("swipeLeft")) + ": \nWho are you?",
                              "\n" + answerWord + " 2\n" + BKFText::uppercased(localized("swipeRight")) + ": \nHello"}));

    persistence().setSwipeMode(false);
    host->schedulesNotification = false;
    startAt("Who");
    sheet->activateDeferred(true);
    settle(20);
    ASSERT_EQ(button(answerButton(0)), "GreenWithArrow: " + localized("newMessages"));
    EXPECT_THAT(spoken(), ::testing::Contains(localized("newMessages")));
}
