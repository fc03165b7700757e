#pragma once
// The program's life: the window's focus, minimising and closing become
// the application's events, each told first to the application delegate
// and then posted as the platform's notification to the screens.
//
// Fixed order:
//   launch      willFinishLaunching, didFinishLaunching, the main screen
//               loads and appears, then (once the window has focus)
//               didBecomeActive;
//   focus lost  willResignActive;
//   minimised   willResignActive (when still active), didEnterBackground;
//   restored    willEnterForeground (after the background);
//   focus back  willEnterForeground (when still in the background), didBecomeActive;
//   closing     willResignActive (when still active), willTerminate.

#include <memory>

class AppDelegate;

class QLMApplication {
public:
    enum class State { inactive, active, background };
    enum class Event { focusGained, focusLost, minimised, restored, closing };

    explicit QLMApplication(std::shared_ptr<AppDelegate> delegate) : delegate_(std::move(delegate)) {}

    /// Runs the launch sequence of the delegate.
    void launch();
    void handle(Event event);
    State state() const { return state_; }
    bool isInBackground() const { return state_ == State::background; }

private:
    void resignActive();
    void enterForeground();
    std::shared_ptr<AppDelegate> delegate_;
    State state_ = State::inactive;
    bool terminated_ = false;
};
