#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/GameFlowTestSupport.hpp"

namespace {

using GameFlowPlayTest = GameFlowTest;

std::vector<std::string> texts(const std::vector<TWNPassage::OutputElement>& elements) {
    std::vector<std::string> result;
    for (const auto& element : elements)
        if (const auto* text = std::get_if<TWNPassage::OutputElement::Text>(&element.value())) result.push_back(text->text);
    return result;
}

std::vector<std::string> rowTexts(const std::vector<TWNArchiveContent>& rows) {
    std::vector<std::string> result;
    for (const auto& row : rows) {
        if (const auto* text = std::get_if<TWNArchiveContent::Text>(&row.value())) result.push_back(text->text);
        else if (const auto* link = std::get_if<TWNArchiveContent::LinkText>(&row.value())) result.push_back("> " + link->text);
        else if (std::holds_alternative<TWNArchiveContent::Start>(row.value())) result.push_back("[start]");
        else if (std::holds_alternative<TWNArchiveContent::End>(row.value())) result.push_back("[end]");
    }
    return result;
}

TEST_F(GameFlowPlayTest, PlaysTheFixtureStoryFromTheStartScreenToItsEnd) {
    // What the screens and the watch were shown since the last call.
    const auto shown = [&] {
        auto labels = screens->labels();
        screens->seen.clear();
        return labels;
    };
    using Labels = std::vector<std::string>;
    controller->setStory(fixtureStory().start());

    // The start screen: push, the upload, the welcome and the first message.
    ASSERT_EQ(play(Action::ButtonPushButton{""}, Sender::IOS), std::nullopt);
    play(Action::ButtonStartUploadPhase{0, ""}, Sender::IOS);
    play(Action::ButtonStartUploadPhase{1, ""}, Sender::IOS);
    play(Action::ButtonStopUploadPhase{""}, Sender::IOS);
    play(Action::ButtonStartUploadPhase{1, ""}, Sender::IOS);
    play(Action::ButtonShowPopup{}, Sender::IOS);
    EXPECT_EQ(shown(), (Labels{"buttonPushButton", "buttonStartUploadPhase", "buttonStartUploadPhase",
                               "buttonStopUploadPhase", "buttonStartUploadPhase", "buttonShowWelcome",
                               "buttonShowPopup", "popupShow:PopupFirstMessageArrived"}));
    play(Action::PopupDismiss{"PopupFirstMessageArrived", 0}, Sender::IOS);
    EXPECT_EQ(shown(), (Labels{"popupDismiss", "buttonLeaveToChat"}));
    ASSERT_EQ(controller->currentPassageKey(), passageKey("Drück mich!", 0));
    EXPECT_EQ(persistence().uiState(), QLMUIState::chat);

    // An answer: the new passage follows on the next turn, with the read-more part.
    play(Action::TappedLink{passageKey("Who", 1), 0}, Sender::IOS);
    ASSERT_EQ(screens->seen.size(), 2u);
    const auto* show = screens->seen[1].as<Action::PassageShow>();
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->passageData.answer, "Who are you?");
    EXPECT_EQ(texts(show->passageData.messages), (Labels{"I'm Mia.", "I write from a long way off."}));
    EXPECT_DOUBLE_EQ(show->passageData.waitMinutes, 30);
    shown();

    // The wait: the answer's buttons were shown, so the wait starts; the
    // new-messages notification is due when it ends.
    const auto count = controller->linksFollowedCount();
    const auto started = TWNStory::now();
    ASSERT_EQ(play(Action::ActivateReferenceDate{passageKey("Who", 1), count, started}, Sender::Watch), std::nullopt);
    ASSERT_EQ(notifications->pending().size(), 1u);
    EXPECT_DOUBLE_EQ(notifications->pending()[0].fireDate.secondsSince1970, started.secondsSince1970 + 1800);
    EXPECT_FALSE(controller->isWaiting());
    time.loop().advance(1800);
    EXPECT_TRUE(controller->isWaiting());
    play(Action::TappedLink{passageKey("Later", 1), 0}, Sender::IOS);
    ASSERT_EQ(controller->currentPassageKey(), passageKey("Later", 1));
    EXPECT_EQ(shown(), (Labels{"activateReferenceDate", "tappedLink", "passageShow"}));
    settle();

    // A relaunch: a new controller continues where this one stopped. The
    // saved form holds no passage table (the program plays the built-in
    // one), so the fixture's passages are put back into the restored story.
    const auto stoppedAt = *controller->story();
    settings.relaunch();
    relaunchServices();
    auto next = QLMGameFlowController::create(programServices->game());
    next->remotePlayer->setIosDelegate(screens);
    next->remotePlayer->setWatchDelegate({});
    bool continued = false;
    next->continueStory([&] { continued = true; });
    ASSERT_TRUE(continued);
    ASSERT_NE(next->story(), nullptr);
    EXPECT_EQ(next->currentPassageKey(), stoppedAt.currentPassageKey);
    EXPECT_EQ(next->linksFollowedCount(), stoppedAt.linksFollowedCount);
    EXPECT_EQ(next->valueDict(), stoppedAt.dict);
    auto restored = *next->story();
    restored.passages = fixtureStory().passages;
    next->setStory(restored);
    controller = next;
    EXPECT_EQ(persistence().uiState(), QLMUIState::chat);

    // A story command opens a popup; its button closes it.
    const auto messages = controller->messages();
    const auto command = std::find_if(messages.begin(), messages.end(), [](const auto& element) {
        return std::holds_alternative<TWNPassage::OutputElement::Command>(element.value());
    });
    ASSERT_NE(command, messages.end());
    play(Action::ProcessCommand{controller->currentPassageKey(), controller->linksFollowedCount(), *command},
         Sender::IOS);
    EXPECT_EQ(shown(), (Labels{"processCommand", "popupShow:PopupNote§§§0"}));
    ASSERT_TRUE(GeneralPersistenceArchive::shared().displayedPopup);
    EXPECT_EQ(GeneralPersistenceArchive::shared().displayedPopup->headline, "A note");
    play(Action::PopupDismiss{"PopupNote§§§0", 0}, Sender::IOS);
    EXPECT_FALSE(GeneralPersistenceArchive::shared().displayedPopup);

    // The code entry: a wrong code opens its popup and opens the way on.
    play(Action::TappedLink{passageKey("Code", 1), 0}, Sender::IOS);
    EXPECT_FALSE(controller->autoSwitchLink());
    shown();
    play(Action::CancelTripEnteredCode{"Q\u2013Q\u2013Q\u2013Q\u2013Q"}, Sender::IOS);
    EXPECT_EQ(shown(), (Labels{"cancelTripEnteredCode", "popupShow:PopupSubmittedWrongCode§§§0"}));
    ASSERT_TRUE(controller->autoSwitchLink());

    // The automatic switch is tapped with its own target; then chapter two to its end.
    play(Action::TappedLink{passageKey("Next", 1), 0}, Sender::IOS);
    ASSERT_EQ(controller->currentPassageKey(), passageKey("Next", 1));
    play(Action::TappedLink{passageKey("The End", 2), 0}, Sender::IOS);
    ASSERT_EQ(controller->currentPassageKey(), passageKey("The End", 2));
    EXPECT_TRUE(controller->links().empty());
    EXPECT_FALSE(controller->autoSwitchLink());
    EXPECT_EQ(texts(controller->messages()), (Labels{"Bye for now."}));
    settle();

    // The archive holds what was shown, with the answers.
    EXPECT_EQ(rowTexts(controller->archiveContent()),
              (Labels{"[start]", "Connecting you.", "Hello?", "Is anyone there?", "> Who are you?", "I'm Mia.",
                      "I write from a long way off.", "> ", "Back again.", "> Enter the code",
                      "Type the code from your mail.", "> ", "Chapter two begins.", "> Goodbye", "[end]"}));
}

}  // namespace
