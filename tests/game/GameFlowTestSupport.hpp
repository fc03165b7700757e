#pragma once
// A game-flow controller on the small fixture story of
// tests/game/fixtures/gameflow-story.html (a system story 0 with a few popups
// and two chapters), with isolated settings and files, a virtual clock,
// background work run by hand, the program's shared services on recorded
// local notifications, and a screen double that records what reaches the
// interface.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game/GeneralPersistenceArchive.hpp"
#include "game/QLMGameFlowController.hpp"
#include "platform/DispatchQueue.hpp"
#include "platform/LocalNotifications.hpp"
#include "story/state/TWNStory.hpp"
#include "support/HeadlessServices.hpp"
#include "support/IsolatedSettings.hpp"
#include "support/play/StoryPlayer.hpp"
#include "support/VirtualTime.hpp"
#include "utilities/GeneralPersistence.hpp"

class GameFlowTest : public ::testing::Test {
protected:
    using ErrorCode = QLMRemoteAction::ErrorCode;
    using Sender = QLMRemoteAction::Sender;
    using Action = QLMRemoteAction;
    using Screen = QLMButtonSheetScreen;

    GameFlowTest() { prepareHeadlessGame(*controller, screens); }

    static TWNStory fixtureStory() {
        std::ifstream file(std::string(QLM_TEST_DATA_DIR) + "/game/fixtures/gameflow-story.html");
        std::stringstream text;
        text << file.rdbuf();
        return TWNStory::fromSource(text.str(), "EN");
    }
    /// The fixture story started and moved to the passage.
    void startAt(const std::string& key) {
        controller->setStory(fixtureStory().start().switchToPassage(key));
    }
    /// Runs the action to its end, follow-ups included. The error the
    /// completion got; nothing when it got none.
    std::optional<ErrorCode> play(const QLMRemoteAction& action, Sender sender = Sender::Watch) {
        std::optional<ErrorCode> error;
        controller->remotePlayer->apply(action, sender, [&](std::optional<ErrorCode> e) { error = e; });
        time.loop().runUntilIdle();
        return error;
    }
    void settle() {
        platform::runPendingBackgroundWork();
        time.loop().runUntilIdle();
    }
    GeneralPersistence& persistence() { return GeneralPersistence::shared(); }
    /// A new launch's services over the same settings and files.
    void relaunchServices() {
        programServices.reset();
        programServices = headlessServices(notifications);
    }
    void setStartScreen(QLMUIState state, Screen screen) {
        persistence().setUiState(state);
        persistence().setBigRedButtonScreenState(static_cast<std::int64_t>(screen));
    }

    VirtualTime time;
    IsolatedSettings settings;
    std::shared_ptr<platform::RecordingLocalNotifications> notifications =
        std::make_shared<platform::RecordingLocalNotifications>();
    std::unique_ptr<QLMServices> programServices = headlessServices(notifications);
    std::shared_ptr<QLMGameFlowController> controller = QLMGameFlowController::create(programServices->game());
    std::shared_ptr<RecordingScreens> screens = std::make_shared<RecordingScreens>();
};
