// The window's life events as the application's, in their fixed order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Application.hpp"
#include "ui/app/AppDelegate.hpp"
#include "ui/app/AppShellTestSupport.hpp"
#include "ui/app/QLMApplication.hpp"

namespace {

class ApplicationLifeTest : public AppShellTest {
protected:
    ApplicationLifeTest() {
        for (const char* name : {platform::Application::didBecomeActiveNotification,
                                 platform::Application::willResignActiveNotification,
                                 platform::Application::didEnterBackgroundNotification,
                                 platform::Application::willEnterForegroundNotification,
                                 platform::Application::willTerminateNotification, "CheckPopupToSchedule"}) {
            observers.push_back(platform::NotificationCenter::defaultCenter().addObserver(
                name, nullptr, [this](const platform::Notification& n) { posted.push_back(n.name); }));
        }
    }
    std::vector<std::string> take() { return std::exchange(posted, {}); }

    std::vector<std::string> posted;
    std::vector<platform::ObserverToken> observers;
    std::shared_ptr<AppDelegate> delegate = AppDelegate::create();
    QLMApplication application{delegate};
};

TEST_F(ApplicationLifeTest, WindowEventsBecomeTheApplicationsEventsInOrder) {
    using E = QLMApplication::Event;
    application.launch();
    EXPECT_TRUE(take().empty()) << "launching posts nothing before the window has focus";
    EXPECT_FALSE(persistence().didntCrash());

    application.handle(E::focusGained);
    EXPECT_EQ(take(), (std::vector<std::string>{"CheckPopupToSchedule", "ApplicationDidBecomeActive"}));
    application.handle(E::focusGained);
    EXPECT_TRUE(take().empty()) << "an active program does not become active again";

    application.handle(E::minimised);
    EXPECT_EQ(take(), (std::vector<std::string>{"ApplicationWillResignActive", "ApplicationDidEnterBackground"}));
    EXPECT_TRUE(application.isInBackground());
    EXPECT_TRUE(persistence().didntCrash());

    application.handle(E::focusGained);
    EXPECT_EQ(take(), (std::vector<std::string>{"ApplicationWillEnterForeground", "CheckPopupToSchedule",
                                                "ApplicationDidBecomeActive"}));
    application.handle(E::focusLost);
    application.handle(E::restored);
    EXPECT_EQ(take(), (std::vector<std::string>{"ApplicationWillResignActive"}));

    application.handle(E::focusGained);
    take();
    application.handle(E::closing);
    EXPECT_EQ(take(), (std::vector<std::string>{"ApplicationWillResignActive", "ApplicationWillTerminate"}));
    application.handle(E::focusGained);
    EXPECT_TRUE(take().empty()) << "nothing after the end";
    EXPECT_TRUE(persistence().didntCrash());
}

}  // namespace
