#pragma once
// The program's life as notifications of the default notification centre,
// posted by the desktop shell with Application::shared() as their object.

namespace platform {

class Application {
public:
    Application() = delete;
    /// The object the life notifications are posted with.
    static const void* shared() {
        static const int identity = 0;
        return &identity;
    }
    static constexpr const char* willResignActiveNotification = "ApplicationWillResignActive";
    static constexpr const char* didBecomeActiveNotification = "ApplicationDidBecomeActive";
    static constexpr const char* didEnterBackgroundNotification = "ApplicationDidEnterBackground";
    static constexpr const char* willEnterForegroundNotification = "ApplicationWillEnterForeground";
    static constexpr const char* willTerminateNotification = "ApplicationWillTerminate";
};

}  // namespace platform
