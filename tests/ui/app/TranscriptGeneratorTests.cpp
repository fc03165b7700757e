// The transcript generator plays the built-in story to its end in one go.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "ui/app/AppShellTestSupport.hpp"
#include "game/QLMGameFlowController.hpp"
#include "platform/DispatchQueue.hpp"
#include "ui/app/QLMTranscriptGenerator.hpp"

namespace {

class TranscriptTest : public AppShellTest {
protected:
    TranscriptTest() {
        persistence().setCurrentLocaleIdentifier(LocaleIdentifier::DeDE);
        controller->restartStory([] {});
        platform::runPendingBackgroundWork();
        time.loop().runUntilIdle();
    }
    std::shared_ptr<QLMGameFlowController> controller = QLMGameFlowController::create(programServices->game());
};

TEST_F(TranscriptTest, PrintsAWholePlayFromTheFirstPassageToAnEnding) {
    std::mt19937 random(11);
    std::ostringstream out;
    const int steps = transcript::generate(*controller, out, random);
    const auto text = out.str();

    EXPECT_EQ(text.rfind("DAY 1\n\n", 0), 0u);
    EXPECT_GT(steps, 20);
    EXPECT_LT(steps, transcript::stepLimit) << "the route reaches an ending";
    // The route stops where nothing more is offered, and says so.
    EXPECT_TRUE(controller->links().empty());
    EXPECT_NE(text.find("\nAbschnitt: " + std::to_string(steps) + "  " + controller->currentPassageKey() + " "),
              std::string::npos);
    EXPECT_NE(text.find("WARNING: Only 0 possibilities\nDict:"), std::string::npos);
    // The first step takes the first answer and has no section line.
    const auto firstSection = text.find("\nAbschnitt: 1  ");
    ASSERT_NE(firstSection, std::string::npos);
    EXPECT_EQ(text.find("Abschnitt: 0"), std::string::npos);
    EXPECT_NE(text.find("A: "), std::string::npos);
    EXPECT_NE(text.find("\nDAY 2 "), std::string::npos) << "the story's waits span more than a day";
    for (const char* marker : {"\nDict:\n", "\nCharacterTraits:\n", "\nHistory:\n0:", "\nTotalWait: "})
        EXPECT_NE(text.find(marker), std::string::npos) << marker;
    EXPECT_EQ(controller->stringValue("$submittedForwardCode"), "true");
    // The route is in the story's history, as after real play.
    EXPECT_NE(controller->historyText().find(std::to_string(steps) + ":"), std::string::npos);
}

}  // namespace
