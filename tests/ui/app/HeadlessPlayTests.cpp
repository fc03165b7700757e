// A whole session without a window: launch, the start sequence, answers up
// to a wait, quitting, and a new launch that finds the game where it was and
// delivers the wait's notification when the wait runs out.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/LocalNotifications.hpp"

#include "ui/app/AppDelegate.hpp"
#include "ui/app/MainScreenTestSupport.hpp"
#include "ui/app/QLMApplication.hpp"

namespace {

class HeadlessPlayTest : public MainScreenTest {
protected:
    void launchProgram() {
        delegate = AppDelegate::create(*programServices);
        application = std::make_unique<QLMApplication>(delegate, programServices->sound);
        application->launch();
        launch();
        application->handle(QLMApplication::Event::shown);
        application->handle(QLMApplication::Event::focusGained);
        settle();
    }
    void quitProgram() {
        application->handle(QLMApplication::Event::closing);
        settle();
        window.reset();
        screen.reset();
        application.reset();
        delegate.reset();
        settings.relaunch();
    }
    bool waitingForMessages() {
        const auto links = controller->links();
        return links.size() == 1 && links[0].content.waitMinutesValue().has_value() && controller->fireDate();
    }

    std::shared_ptr<AppDelegate> delegate;
    std::unique_ptr<QLMApplication> application;
};

TEST_F(HeadlessPlayTest, PlaysToAWaitQuitsAndComesBackToTheSamePlace) {
    launchProgram();
    ASSERT_EQ(screen->uiState(), QLMUIState::button);

    // The start sequence, as the start sheet sends it.
    ASSERT_EQ(apply(Action::ButtonPushButton{""}), std::nullopt);
    for (std::int64_t phase = 0; phase < 3; ++phase) apply(Action::ButtonStartUploadPhase{phase, ""});
    apply(Action::ButtonStopUploadPhase{""});
    apply(Action::ButtonStartUploadPhase{0, ""});
    apply(Action::ButtonShowPopup{});
    ASSERT_EQ(popupKey(), "PopupFirstMessageArrived");
    apply(Action::PopupDismiss{"PopupFirstMessageArrived", 0});
    wait(2);
    ASSERT_EQ(screen->uiState(), QLMUIState::chat);
    ASSERT_TRUE(controller->chatStarted());

    // Answers, as the chat sheet gives them, until the story makes us wait.
    int answers = 0;
    for (; answers < 60 && !waitingForMessages(); ++answers) {
        ASSERT_GT(screen->numberOfAnswers() + (controller->autoSwitchLink() ? 1 : 0), 0) << controller->currentPassageKey();
        screen->tapButton(0);
        screen->scheduleNewMessagesNotification();
        wait(1);
    }
    ASSERT_TRUE(waitingForMessages()) << "no wait within " << answers << " answers";
    EXPECT_GT(answers, 3);
    const auto waitingAt = controller->currentPassageKey();
    const auto fireDate = *controller->fireDate();
    const auto pending = notifications->pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].category, "NewMessages");
    EXPECT_NEAR(pending[0].fireDate.secondsSince1970, fireDate.secondsSince1970, 60);

    quitProgram();

    // The second run delivers notifications on the loop's clock, as the
    // program does while it runs, and hands each to the program.
    auto inApp = std::make_shared<platform::InAppLocalNotifications>();
    std::vector<platform::LocalNotification> delivered;
    inApp->setDeliveryHandler([&](const platform::LocalNotification& notification) {
        delivered.push_back(notification);
        if (delegate) delegate->didReceiveLocalNotification(notification.userInfo);
    });
    relaunchServices(inApp);
    EXPECT_TRUE(persistence().didntCrash()) << "a closed program ended cleanly";

    launchProgram();
    EXPECT_EQ(controller->currentPassageKey(), waitingAt);
    EXPECT_EQ(screen->uiState(), QLMUIState::chat);
    EXPECT_EQ(persistence().crashCount(), 0);

    // The launch withdrew the notification; the chat asks for it again
    // when its answers appear, for the same moment (give or take the
    // music's fade-out on closing, which passes on the virtual clock).
    EXPECT_TRUE(inApp->pending().empty());
    screen->scheduleNewMessagesNotification();
    ASSERT_EQ(inApp->pending().size(), 1u);
    EXPECT_EQ(inApp->pending()[0].category, "NewMessages");
    EXPECT_NEAR(inApp->pending()[0].fireDate.secondsSince1970, pending[0].fireDate.secondsSince1970, 2);

    // The wait starts when the chat shows its answer button; the
    // notification is then due when the wait runs out, and is delivered.
    ASSERT_EQ(apply(Action::ActivateReferenceDate{waitingAt, controller->linksFollowedCount(), time.clock().now()}),
              std::nullopt);
    screen->scheduleNewMessagesNotification();
    ASSERT_EQ(inApp->pending().size(), 1u);
    const double due = inApp->pending()[0].fireDate.secondsSince1970 - time.clock().now().secondsSince1970;
    ASSERT_GT(due, 0);
    ASSERT_LT(due, 24 * 60 * 60) << "due when the wait runs out";
    wait(due - 1);
    EXPECT_TRUE(delivered.empty());
    wait(2);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].category, "NewMessages");
    EXPECT_TRUE(inApp->pending().empty());
}

TEST_F(HeadlessPlayTest, TheStartSequenceGoesOnWhileTheWindowHasNoFocus) {
    launchProgram();
    ASSERT_EQ(apply(Action::ButtonPushButton{""}), std::nullopt);
    // The player clicks another window while the upload runs, and comes
    // back only after the first message arrived.
    application->handle(QLMApplication::Event::focusLost);
    for (std::int64_t phase = 0; phase < 3; ++phase) apply(Action::ButtonStartUploadPhase{phase, ""});
    apply(Action::ButtonStopUploadPhase{""});
    apply(Action::ButtonStartUploadPhase{0, ""});
    apply(Action::ButtonShowPopup{});
    EXPECT_EQ(popupKey(), "PopupFirstMessageArrived");
    application->handle(QLMApplication::Event::focusGained);
    apply(Action::PopupDismiss{"PopupFirstMessageArrived", 0});
    wait(2);
    EXPECT_EQ(screen->uiState(), QLMUIState::chat);
    EXPECT_TRUE(controller->chatStarted());
}

}  // namespace
