#pragma once
// The program's life: the window being shown, minimised, restored and
// closed become the application's events, each told first to the
// application delegate and then posted as the platform's notification to
// the screens.
//
// A desktop window is "active" while it can be seen. Whether it has the
// keyboard focus does not change the program's life: a visible window
// without focus is a game the player is waiting on (an upload, a message
// being typed), and it must go on exactly as in front. Focus only decides
// whether the player is looking (see isPlayerLooking).
//
// Fixed order:
//   launch      willFinishLaunching, didFinishLaunching;
//   shown       didBecomeActive (the first time the window is on screen);
//   minimised   willResignActive, didEnterBackground (also when hidden);
//   restored    willEnterForeground, didBecomeActive;
//   reopened    (a link or a notification brings the game forward)
//               from the background as restored; while active
//               willResignActive, didBecomeActive, as a phone's program
//               comes back from the program that opened it, so the screens
//               read what was handed over;
//   closing     willResignActive (when active), didEnterBackground (when
//               not already there), willTerminate; nothing after it.
// Events that do not change the state (a second minimise, a restore of a
// window that was never minimised) change nothing. A window that gets the
// focus while it is in the background was restored without saying so.
//
// The sound manager it is made with reads the state from here while the
// application lives: in the background it plays no effects and changes no
// music.

#include <memory>

class AppDelegate;
class SoundManager;

class QLMApplication {
public:
    enum class State { inactive, active, background };
    enum class Event { shown, focusGained, focusLost, minimised, restored, reopened, closing };

    QLMApplication(std::shared_ptr<AppDelegate> delegate, std::shared_ptr<SoundManager> sound);
    ~QLMApplication();
    QLMApplication(const QLMApplication&) = delete;
    QLMApplication& operator=(const QLMApplication&) = delete;

    /// Runs the launch sequence of the delegate.
    void launch();
    void handle(Event event);
    State state() const { return state_; }
    bool isInBackground() const { return state_ == State::background; }
    bool hasFocus() const { return focused_; }
    bool isTerminated() const { return terminated_; }
    /// Whether the player sees the game: active and focused. Notifications
    /// that come while the player is not looking also go to the desktop.
    bool isPlayerLooking() const { return state_ == State::active && focused_ && !terminated_; }

private:
    void becomeActive();
    void resignActive();
    void enterBackground();
    void enterForeground();
    std::shared_ptr<AppDelegate> delegate_;
    std::shared_ptr<SoundManager> sound_;
    State state_ = State::inactive;
    bool shown_ = false;
    bool focused_ = false;
    bool terminated_ = false;
};
