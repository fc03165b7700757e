// Notifications on the desktop: the timers that show them while the game is
// closed (handed over when scheduled, withdrawn when cancelled, with the
// session's environment), and what reaches the desktop while the game runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/NotificationAction.hpp"
#include "platform/Console.hpp"
#include "platform/Files.hpp"
#include "support/EnvironmentVariable.hpp"
#include "ui/app/AppDelegate.hpp"
#include "ui/app/AppShellTestSupport.hpp"
#include "ui/app/QLMDesktopNotifications.hpp"

namespace {

// One command the centre asked to run. The completion is kept so the test decides when the command
// ends and with what status.
struct Ran {
    std::string program;
    std::vector<std::string> arguments;
    std::function<void(int)> finished;
    // Matches a whole argument exactly, not a substring.
    bool has(const std::string& argument) const {
        return std::find(arguments.begin(), arguments.end(), argument) != arguments.end();
    }
};

class DesktopNotificationsTest : public AppShellTest {
protected:
    DesktopNotificationsTest() {
        // The runner only records commands. Nothing completes until finish() is called, which lets
        // the tests check that only one command runs at a time.
        centre = QLMDesktopNotifications::create(
            [this](const std::string& program, const std::vector<std::string>& arguments, std::function<void(int)> done) {
                ran.push_back({program, arguments, std::move(done)});
            });
        // The earlier services are destroyed before new ones are made on `centre`. The centre is
        // then the local notification center for every service.
        relaunchServices(centre);
        delegate = AppDelegate::create(*programServices);
        std::vector<char*> argv{const_cast<char*>("quillmere")};
        centre->connect(delegate, 1, argv.data());
    }

    // fireDate is the virtual clock's now plus `inSeconds`. userInfo repeats the category next to
    // a passage name and an empty link name.
    platform::LocalNotification notification(const std::string& category, double inSeconds) {
        platform::LocalNotification n;
        n.fireDate = platform::Date{time.clock().now().secondsSince1970 + inSeconds};
        n.title = "Quillmere";
        n.body = "Mia wrote";
        n.category = category;
        n.userInfo = {{"Category", category}, {"PassageName", std::string("Popup§§§0")}, {"LinkName", std::string()}};
        return n;
    }
    /// Finishes the command that runs with `status`.
    void finish(int status) {
        ASSERT_FALSE(ran.empty());
        auto done = std::exchange(ran.back().finished, nullptr);
        ASSERT_TRUE(done) << "finished twice";
        done(status);
    }

    EnvironmentVariable display{"DISPLAY", ":7"};
    EnvironmentVariable wayland{"WAYLAND_DISPLAY", nullptr};
    EnvironmentVariable bus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/tmp/bus-of-the-test"};
    std::shared_ptr<AppDelegate> delegate;
    std::vector<Ran> ran;
    std::shared_ptr<QLMDesktopNotifications> centre;
};

TEST_F(DesktopNotificationsTest, TimersAreHandedOverWhenScheduledAndWithdrawnWhenCancelled) {
    // The launch withdraws what an earlier run left of new messages.
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].program, "systemctl");
    ASSERT_FALSE(ran[0].arguments.empty());
    // The last argument is a unit pattern covering every new-messages timer of this program.
    const std::string withdrawAll = ran[0].arguments.back();
    EXPECT_EQ(withdrawAll.rfind("quillmere-notification-", 0), 0u);
    EXPECT_NE(withdrawAll.find("-NewMessages-*.timer"), std::string::npos);

    // The second schedule waits in a queue while the withdrawal command is still running.
    centre->schedule(notification("NewMessages", 600.2));
    centre->schedule(notification("CancelTimeExpires", 3600));
    EXPECT_EQ(ran.size(), 1u) << "one command at a time";
    finish(0);
    ASSERT_EQ(ran.size(), 2u);
    const Ran handOver = ran[1];
    EXPECT_EQ(handOver.program, "systemd-run");
    EXPECT_TRUE(handOver.has("--user"));
    // 600.2 seconds appears as "601s", so fractional seconds are rounded up.
    EXPECT_TRUE(handOver.has("--on-active=601s"));
    EXPECT_TRUE(handOver.has("--setenv=DISPLAY=:7"));
    EXPECT_TRUE(handOver.has("--setenv=DBUS_SESSION_BUS_ADDRESS=unix:path=/tmp/bus-of-the-test"));
    // XDG_DATA_HOME is the parent of the program's data directory.
    EXPECT_TRUE(handOver.has("--setenv=XDG_DATA_HOME=" + platform::Files::dataDirectory().parent_path().string()));
    EXPECT_FALSE(std::any_of(handOver.arguments.begin(), handOver.arguments.end(),
                             [](const std::string& a) { return a.find("WAYLAND_DISPLAY") != std::string::npos; }))
        << "an unset variable is not carried as empty";
    // The program's helper mode with the notification after "--".
    const auto dashes = std::find(handOver.arguments.begin(), handOver.arguments.end(), "--");
    ASSERT_NE(dashes, handOver.arguments.end());
    // Skips the "--" and the one argument right after it.
    const std::vector<std::string> helper(dashes + 2, handOver.arguments.end());
    // The notification is rebuilt due 0.2 s earlier than the scheduled one, yet the helper
    // arguments must still be equal.
    EXPECT_EQ(helper, QLMDesktopNotifications::helperArguments(notification("NewMessages", 600)));
    finish(0);
    ASSERT_EQ(ran.size(), 3u);
    // The third command is the CancelTimeExpires hand-over. After it finishes, both timers are
    // listed in scheduling order.
    finish(0);
    ASSERT_EQ(centre->handedOverTimers().size(), 2u);

    // Cancelling withdraws exactly the cancelled one's timer.
    const auto units = centre->handedOverTimers();
    // Only the NewMessages timer matches, so exactly one systemctl command withdraws units[0]'s
    // timer.
    centre->cancelWhere([](const platform::LocalNotification& n) { return n.category == "NewMessages"; });
    ASSERT_EQ(ran.size(), 4u);
    EXPECT_EQ(ran[3].program, "systemctl");
    EXPECT_EQ(ran[3].arguments.back(), units[0] + ".timer");
    EXPECT_EQ(centre->handedOverTimers(), std::vector<std::string>{units[1]});
    EXPECT_NE(units[0].find("-NewMessages-"), std::string::npos);
    EXPECT_NE(units[1].find("-CancelTimeExpires-"), std::string::npos);
}

TEST_F(DesktopNotificationsTest, AFailingSystemdRunIsNamedOnceAndTheGameStillDelivers) {
    // Completes the launch's withdrawal command so the next command is a hand-over.
    finish(0);
    platform::ConsoleCapture console;
    centre->schedule(notification("NewMessages", 60));
    centre->schedule(notification("NewMessages", 120));
    finish(1);  // no user systemd: the first hand-over fails
    centre->schedule(notification("NewMessages", 180));
    EXPECT_EQ(ran.size(), 2u) << "nothing more is tried after the failure";
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_NE(console.lines()[0].find("systemd"), std::string::npos);

    std::vector<std::string> received;
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        "CheckPopupToSchedule", nullptr, [&](const platform::Notification& n) { received.push_back(n.name); });
    // After the failure, notifications are delivered inside the game. The one due in 5 s fires
    // when the loop passes 6 s and posts "CheckPopupToSchedule".
    centre->cancelAll();
    centre->schedule(notification("CancelTimeExpires", 5));
    time.loop().advance(6);
    EXPECT_EQ(received.size(), 1u) << "delivered in the game";
    // The failure is reported only once; the in-game delivery adds no line.
    EXPECT_EQ(console.lines().size(), 1u);
}

TEST_F(DesktopNotificationsTest, TheDesktopShowsNotificationsOnlyWhenThePlayerIsNotLooking) {
    platform::LocalNotificationSettings settings;
    // Each category maps to its actions as pairs of identifier and label.
    settings.categories = {{"NewMessages", {{"Show", "View"}, {"Dismiss", "Later"}}}};
    centre->registerSettings(settings);
    bool looking = true;
    std::vector<QLMDesktopNotifications::Actions> shown;
    centre->playerIsLooking = [&] { return looking; };
    centre->showOnDesktop = [&](const platform::LocalNotification&, const QLMDesktopNotifications::Actions& actions) {
        shown.push_back(actions);
    };
    centre->schedule(notification("NewMessages", 5));
    time.loop().advance(6);
    // While the player is looking, the due notification is not handed to showOnDesktop.
    EXPECT_TRUE(shown.empty());
    looking = false;
    centre->schedule(notification("NewMessages", 5));
    time.loop().advance(6);
    ASSERT_EQ(shown.size(), 1u);
    // The desktop's actions start with "default", followed by the category's actions in
    // registration order.
    EXPECT_EQ(shown[0], (QLMDesktopNotifications::Actions{{"default", "Quillmere"}, {"Show", "View"}, {"Dismiss", "Later"}}));
}

TEST_F(DesktopNotificationsTest, AChosenActionReachesTheDelegateAndShowBringsTheGameForward) {
    int raised = 0;
    centre->bringToFront = [&] { ++raised; };
    struct Case {
        const char* action;
        std::optional<std::string> identifier;
        int raised;
    };
    // "default" stores no identifier but still raises the game. "Show" stores its identifier and
    // raises it. "Dismiss" stores its identifier without raising.
    for (const auto& c : {Case{"default", std::nullopt, 1}, Case{"Show", "Show", 1}, Case{"Dismiss", "Dismiss", 0}}) {
        SCOPED_TRACE(c.action);
        // Cleared before each case so a stored identifier can only come from this action.
        persistence().actionIdentifier.reset();
        raised = 0;
        centre->desktopActionChosen(c.action);
        EXPECT_EQ(persistence().actionIdentifier, c.identifier);
        EXPECT_EQ(raised, c.raised);
    }
}

}  // namespace
