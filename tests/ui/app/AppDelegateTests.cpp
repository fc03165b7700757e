// The application delegate: the launch sequence with its crash watchdog,
// the life events, opened URLs and local notifications.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/app/AppShellTestSupport.hpp"
#include "game/QLMGameFlowController.hpp"
#include "platform/NotificationCenter.hpp"
#include "platform/watch/FakeWatchSession.hpp"
#include "story/state/TWNPrebuiltStory.hpp"
#include "ui/app/AppDelegate.hpp"
#include "watch/ConnectivityManager.hpp"

namespace {

// The fixture gives each test one delegate built on the shell's services, plus a recorder for
// popup-check posts.
class AppDelegateTest : public AppShellTest {
protected:
    /// Records every "CheckPopupToSchedule" the delegate posts.
    void watchPosts() {
        // The token is kept in a member, so the observation lasts for the whole test and every
        // matching post is appended to posts.
        observer = platform::NotificationCenter::defaultCenter().addObserver(
            "CheckPopupToSchedule", nullptr,
            [this](const platform::Notification& notification) { posts.push_back(notification); });
    }
    std::shared_ptr<AppDelegate> delegate = AppDelegate::create(*programServices);
    std::vector<platform::Notification> posts;
    platform::ObserverToken observer;
};

// Each case stores a different DidntCrash value before launch. An absent value (first launch) or
// true leaves the count at 0. Only false adds one crash, stamps the crash time and drops the
// speech volume from 0.6 to 0.
TEST_F(AppDelegateTest, CrashWatchdogCountsOnlyARunThatDidNotEndCleanly) {
    struct Case {
        const char* name;
        std::optional<bool> stored;
        std::int64_t crashes;
    };
    for (const auto& c : {Case{"first launch", std::nullopt, 0}, Case{"clean run", true, 0},
                          Case{"unclean run", false, 1}}) {
        SCOPED_TRACE(c.name);
        // The stored keys and the crash time are reset in every case, so no case sees the previous
        // launch's count.
        auto& store = persistence().userDefaults();
        store.remove("DidntCrash");
        store.remove("CrashCount");
        persistence().setSpeakTextVolume(0.6);
        persistence().lastCrashTime.reset();
        if (c.stored) persistence().setDidntCrash(*c.stored);

        // A new delegate is created for each launch, so didFinishLaunching runs its checks from
        // scratch every time.
        AppDelegate::create(*programServices)->didFinishLaunching();

        EXPECT_EQ(persistence().crashCount(), c.crashes);
        EXPECT_EQ(persistence().lastCrashTime.has_value(), c.crashes > 0);
        EXPECT_NEAR(persistence().speakTextVolume(), c.crashes > 0 ? 0.0 : 0.6, 1e-6);
        // The run has begun and has not ended cleanly yet.
        ASSERT_TRUE(store.object("DidntCrash").has_value());
        EXPECT_FALSE(persistence().didntCrash());
    }
}

// The calls follow the order of the app's life. Resigning active leaves the flag false, entering
// the background sets it, and becoming active again clears it.
TEST_F(AppDelegateTest, OnlyBackgroundAndTerminationMarkTheRunAsEndedCleanly) {
    delegate->didFinishLaunching();
    delegate->didBecomeActive();
    delegate->willResignActive();
    EXPECT_FALSE(persistence().didntCrash()) << "a crash while visible but inactive is counted";
    delegate->didEnterBackground();
    EXPECT_TRUE(persistence().didntCrash());
    delegate->willEnterForeground();
    EXPECT_TRUE(persistence().didntCrash()) << "still away";
    delegate->didBecomeActive();
    EXPECT_FALSE(persistence().didntCrash()) << "back in front, a crash after a minimise and restore is counted";
    delegate->willTerminate();
    EXPECT_TRUE(persistence().didntCrash());
}

TEST_F(AppDelegateTest, LaunchRegistersDefaultsAndRepairsTheStartScreenState) {
    // The cases trace the repair: no stored state gives 0, the negative value -1 is reset to 0,
    // and a valid 3 is kept unchanged.
    for (const auto& [stored, expected] : std::vector<std::pair<std::optional<std::int64_t>, std::int64_t>>{
             {std::nullopt, 0}, {-1, 0}, {3, 3}}) {
        // The settings are relaunched before each case, so registered defaults from the previous
        // launch do not carry over.
        settings.relaunch();
        persistence().userDefaults().remove("BigRedButtonScreenState");
        if (stored) persistence().setBigRedButtonScreenState(*stored);
        AppDelegate::create(*programServices)->didFinishLaunching();
        EXPECT_EQ(persistence().bigRedButtonScreenState(), expected);
    }
    // These values are registered at launch and are read back because none of them was stored.
    EXPECT_NEAR(persistence().soundEffectsVolume(), 0.2, 1e-6);
    EXPECT_NEAR(persistence().musicVolume(), 0.15, 1e-6);
    EXPECT_NEAR(persistence().textSpeed(), 0.5, 1e-6);
    EXPECT_NEAR(persistence().speakTextVolumeAfterSwipeModeOn(), 0.7, 1e-6);
}

TEST_F(AppDelegateTest, LaunchAsksForNotificationSettingsOnlyWhenAskedBeforeButAlwaysWithdrawsNewMessages) {
    platform::LocalNotification pending;
    // Both notifications fire ten minutes ahead, so both are still pending when launch runs.
    pending.fireDate = platform::Date{time.clock().now().secondsSince1970 + 600};
    pending.category = "NewMessages";
    notifications->schedule(pending);
    pending.category = "CancelTimeExpires";
    notifications->schedule(pending);

    // Launch withdraws only the NewMessages notification and does not register for notifications,
    // because the program has not asked before.
    delegate->didFinishLaunching();
    EXPECT_EQ(notifications->registrationCount(), 0);
    ASSERT_EQ(notifications->pending().size(), 1u);
    EXPECT_EQ(notifications->pending()[0].category, "CancelTimeExpires");

    persistence().setAskedForNotifications(true);
    // Once askedForNotifications is true, a new launch registers exactly once.
    AppDelegate::create(*programServices)->didFinishLaunching();
    EXPECT_EQ(notifications->registrationCount(), 1);
}

TEST_F(AppDelegateTest, LaunchTellsItselfTheCurrentLanguage) {
    persistence().setCurrentLocaleIdentifier(LocaleIdentifier::DeDE);
    delegate->didFinishLaunching();
    EXPECT_EQ(delegate->accessibilityLanguage, "de-DE");
    EXPECT_EQ(LocalizationManager::shared().delegate.lock(), delegate);
    // Switching the language through the manager must reach the delegate, so its accessibility
    // language follows the new locale.
    LocalizationManager::shared().switchToNextLanguage();
    const auto now = rawString(LocalizationManager::shared().currentLocaleIdentifier());
    EXPECT_NE(now, "de-DE");
    EXPECT_EQ(delegate->accessibilityLanguage, now);
}

TEST_F(AppDelegateTest, BecomingActivePostsTheScheduledPopupCheckOnceWithoutUserInfo) {
    watchPosts();
    delegate->didBecomeActive();
    ASSERT_EQ(posts.size(), 1u);
    // The post carries the delegate's notification object as its sender and no user info.
    EXPECT_EQ(posts[0].object, delegate->notificationObject());
    EXPECT_TRUE(posts[0].userInfo.empty());
}

TEST_F(AppDelegateTest, OpenedURLKeepsItsQueryOnly) {
    // Only the part after the question mark is kept as the pending link query.
    EXPECT_TRUE(delegate->openURL("quillmere://open?byName=Foo_Bar"));
    EXPECT_EQ(delegate->gameFlowController->pendingLinkQuery(), "byName=Foo_Bar");
    // A URL with no query, or with an empty one, is refused and leaves the earlier query in place.
    EXPECT_FALSE(delegate->openURL("quillmere://open"));
    EXPECT_FALSE(delegate->openURL("quillmere://open?"));
    EXPECT_EQ(delegate->gameFlowController->pendingLinkQuery(), "byName=Foo_Bar");
}

TEST_F(AppDelegateTest, OnlyACancelTimeNotificationWithAPassageAsksForItsPopup) {
    watchPosts();
    const std::string popup = "PopupBooked\u00a7\u00a7\u00a70";
    struct Case {
        const char* name;
        platform::PlistDictionary userInfo;
        bool posts;
    };
    // A post needs three things together: the CancelTimeExpires category, a passage name, and a
    // LinkName that is a string, even an empty one. The passage name is passed on unchanged under
    // the key popup.
    const std::vector<Case> cases{
        {"cancel time", {{"PassageName", popup}, {"Category", "CancelTimeExpires"}, {"LinkName", ""}}, true},
        {"new messages", {{"PassageName", popup}, {"Category", "NewMessages"}, {"LinkName", ""}}, false},
        {"link name not a text", {{"PassageName", popup}, {"Category", "CancelTimeExpires"}, {"LinkName", 3}}, false},
        {"no passage", {{"Category", "CancelTimeExpires"}}, false},
        {"no user info", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        posts.clear();
        delegate->didReceiveLocalNotification(c.userInfo);
        ASSERT_EQ(posts.size(), c.posts ? 1u : 0u);
        if (c.posts) {
            EXPECT_EQ(*platform::lookup(posts[0].userInfo, "popup")->string(), popup);
        }
    }
}

TEST_F(AppDelegateTest, ChosenNotificationActionIsKeptAndANotificationWithoutOneLeavesItUnset) {
    int completions = 0;
    // A chosen identifier is stored, and an absent one clears it. The completion runs in both
    // cases, which gives two calls.
    delegate->handleAction(std::string("Show"), [&] { ++completions; });
    EXPECT_EQ(persistence().actionIdentifier, std::optional<std::string>("Show"));
    delegate->handleAction(std::nullopt, [&] { ++completions; });
    EXPECT_EQ(persistence().actionIdentifier, std::nullopt);
    EXPECT_EQ(completions, 2);
}

TEST_F(AppDelegateTest, RegisteredSettingsAreRememberedAndAnnouncedToTheNotificationManagerOnce) {
    int seen = 0;
    auto id = platform::NotificationCenter::defaultCenter().addObserver(
        "DidRegisterUserNotificationSettings", delegate->notificationObject(),
        [&](const platform::Notification&) { ++seen; });
    delegate->addNotificationObservers();
    // Adding the observers twice must still forward the settings registration only once.
    delegate->addNotificationObservers();
    delegate->didRegisterUserNotificationSettings();
    // Resetting the token ends this test's observation before the count is checked.
    id.reset();
    EXPECT_TRUE(persistence().askedForNotifications());
    EXPECT_EQ(seen, 1);
}

TEST_F(AppDelegateTest, EnteringTheBackgroundForgetsTheDisplayedPopup) {
    // An empty PopupData is enough to show that entering the background clears the stored popup.
    GeneralPersistenceArchive::shared().displayedPopup = PopupData{};
    delegate->didEnterBackground();
    EXPECT_FALSE(GeneralPersistenceArchive::shared().displayedPopup.has_value());
}

TEST_F(AppDelegateTest, AStoredCrashCountAtTheLimitStaysThere) {
    persistence().setDidntCrash(false);
    // An unclean run at the largest count leaves the count at the maximum instead of wrapping it
    // to a negative value.
    persistence().setCrashCount(std::numeric_limits<std::int64_t>::max());
    AppDelegate::create(*programServices)->didFinishLaunching();
    EXPECT_EQ(persistence().crashCount(), std::numeric_limits<std::int64_t>::max());
}

TEST_F(AppDelegateTest, TheWatchLinkStartsAtLaunchAndGetsThePassageWhenTheProgramGoesAway) {
    auto session = std::make_shared<platform::FakeWatchSession>();
    // The connectivity manager is built with a predicate that always returns true and with the
    // fake session, so the test can count activations and sent user infos.
    delegate->watchLink = ConnectivityManager::create(
        {[] { return true; }, [session]() -> std::shared_ptr<platform::WatchSession> { return session; }},
        programServices->persistence);
    delegate->didFinishLaunching();
    EXPECT_EQ(session->activationCount, 1);

    delegate->gameFlowController->setStory(TWNPrebuiltStory::story().start());
    delegate->didBecomeActive();
    // Becoming active sends nothing. Only resigning active hands over the passage.
    EXPECT_TRUE(session->complicationUserInfos.empty());
    delegate->willResignActive();
    // Any scheduled delivery is run to the end before the sent user infos are counted.
    time.loop().runUntilIdle();
    ASSERT_EQ(session->complicationUserInfos.size(), 1u);
    EXPECT_EQ(session->complicationUserInfos[0],
              delegate->gameFlowController->passageData().dictionary());
}

}  // namespace
