// The window's life events as the application's, in the orders a desktop
// produces them: what is posted, whether the sound manager counts the
// program as away, and whether the run counts as ended cleanly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/SoundManager.hpp"
#include "platform/Application.hpp"
#include "ui/app/AppDelegate.hpp"
#include "ui/app/AppShellTestSupport.hpp"
#include "ui/app/QLMApplication.hpp"

namespace {

using E = QLMApplication::Event;

// Fixture that records, in posting order, the names of six notifications on the default center,
// with the "Application" prefix dropped. The expected sequences in the tests are built from these
// names.
class ApplicationLifeTest : public AppShellTest {
protected:
    ApplicationLifeTest() {
        // The five application life notifications are observed together with
        // "CheckPopupToSchedule". This lets each case check both which posts happen and their
        // exact order around becoming active.
        for (const char* name : {platform::Application::didBecomeActiveNotification,
                                 platform::Application::willResignActiveNotification,
                                 platform::Application::didEnterBackgroundNotification,
                                 platform::Application::willEnterForegroundNotification,
                                 platform::Application::willTerminateNotification, "CheckPopupToSchedule"}) {
            observers.push_back(platform::NotificationCenter::defaultCenter().addObserver(
                name, nullptr, [this](const platform::Notification& n) { posted.push_back(short_(n.name)); }));
        }
    }
    // Drops "Application" only when it is a prefix, because rfind with position 0 can match only
    // at the start. A name such as "ApplicationDidBecomeActive" becomes "DidBecomeActive", while
    // "CheckPopupToSchedule" passes through unchanged.
    static std::string short_(const std::string& name) {
        const std::string prefix = "Application";
        return name.rfind(prefix, 0) == 0 ? name.substr(prefix.size()) : name;
    }

    std::vector<std::string> posted;
    // Tokens from addObserver, kept for the fixture's whole life.
    std::vector<platform::ObserverToken> observers;
};

TEST_F(ApplicationLifeTest, WindowEventsInTheOrdersADesktopProducesThem) {
    // Becoming active posts "CheckPopupToSchedule" first and then "DidBecomeActive"; the cases
    // depend on that order.
    const std::vector<std::string> active{"CheckPopupToSchedule", "DidBecomeActive"};
    // Takes `a` by value, so it appends to a copy and the shared pieces `active`, `away` and
    // `back` stay unchanged across nested joins.
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<std::string> away{"WillResignActive", "DidEnterBackground"};
    // Coming back from the background posts "WillEnterForeground" and then the whole `active`
    // pair.
    const std::vector<std::string> back = join({"WillEnterForeground"}, active);
    // Each case gives the events in the order they are fed, the posts expected after them, and the
    // final isInBackground and didntCrash values.
    struct Case {
        const char* name;
        std::vector<E> events;
        std::vector<std::string> posts;
        bool background;
        bool endedCleanly;
    };
    // In every case endedCleanly equals background. For example, in "minimised twice stays away
    // once", the first minimise posts `away`; the focus loss and the second minimise add nothing.
    // Events after closing (focusGained, restored) also post nothing.
    const Case cases[] = {
        {"focus moves away and back while the window stays visible",
         {E::shown, E::focusGained, E::focusLost, E::focusGained, E::focusLost}, active, false, false},
        {"focus comes before the window is shown", {E::focusGained, E::shown}, active, false, false},
        {"minimised, then restored", {E::shown, E::focusGained, E::focusLost, E::minimised, E::restored, E::focusGained},
         join(join(active, away), back), false, false},
        {"minimised twice stays away once", {E::shown, E::minimised, E::focusLost, E::minimised},
         join(active, away), true, true},
        {"a restore of a window that was never minimised", {E::shown, E::restored, E::shown}, active, false, false},
        {"focus given to a minimised window brings it back", {E::shown, E::minimised, E::focusGained},
         join(join(active, away), back), false, false},
        {"closed from the front", {E::shown, E::focusGained, E::closing, E::focusGained, E::restored},
         join(join(active, away), {"WillTerminate"}), true, true},
        {"closed while minimised", {E::shown, E::minimised, E::closing},
         join(join(active, away), {"WillTerminate"}), true, true},
        {"a link opened while in front comes back through inactive", {E::shown, E::focusGained, E::reopened},
         join(join(active, {"WillResignActive"}), active), false, false},
        {"a link opened while minimised brings it back", {E::shown, E::minimised, E::reopened},
         join(join(active, away), back), false, false},
        {"a link opened before the window is shown waits for it", {E::reopened, E::shown}, active, false, false},
        {"a window that was hidden and shown again", {E::shown, E::minimised, E::shown},
         join(join(active, away), back), false, false},
    };
    // Each case gets a new delegate and application over the same services and persistence, so the
    // mood must be reset.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        posted.clear();
        persistence().setMood(Mood::MoodStart);
        const auto delegate = AppDelegate::create(*programServices);
        QLMApplication application(delegate, programServices->sound);
        application.launch();
        EXPECT_TRUE(posted.empty()) << "launching posts nothing before the window is shown";
        for (const auto event : c.events) application.handle(event);

        EXPECT_EQ(posted, c.posts);
        EXPECT_EQ(application.isInBackground(), c.background);
        EXPECT_EQ(persistence().didntCrash(), c.endedCleanly);
        // The sound manager follows the state: away, a mood change is not
        // even stored.
        SoundManager::shared().playMood(Mood::MoodEnd);
        EXPECT_EQ(persistence().mood(), c.background ? Mood::MoodStart : Mood::MoodEnd);
        // Stops the mood so the next case starts with nothing playing.
        SoundManager::shared().stopMood(false);
    }
}

// isPlayerLooking is true only while the window is both shown and focused.
TEST_F(ApplicationLifeTest, ThePlayerLooksOnlyAtAFocusedVisibleWindow) {
    QLMApplication application(AppDelegate::create(*programServices), programServices->sound);
    application.launch();
    application.handle(E::shown);
    EXPECT_FALSE(application.isPlayerLooking()) << "shown without focus";
    application.handle(E::focusGained);
    EXPECT_TRUE(application.isPlayerLooking());
    application.handle(E::focusLost);
    EXPECT_FALSE(application.isPlayerLooking());
    application.handle(E::focusGained);
    // Minimised without a focusLost first, so the flag must fall because of the minimise alone.
    application.handle(E::minimised);
    EXPECT_FALSE(application.isPlayerLooking()) << "minimised windows keep the focus flag on some desktops";
}

}  // namespace
