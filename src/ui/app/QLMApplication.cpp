/*
 * Turns window events into a state machine over inactive, active and background. Each step tells
 * the delegate first, then posts the matching notification with the shared application as sender.
 * handle chooses the transitions, and each private step changes state_ before reporting.
 * resignActive and enterBackground do nothing when the state already matches, so composite events
 * can call them unconditionally.
 */
#include "ui/app/QLMApplication.hpp"

#include "audio/SoundManager.hpp"
#include "platform/Application.hpp"
#include "platform/NotificationCenter.hpp"
#include "ui/app/AppDelegate.hpp"

namespace {

void post(const char* name) {
    platform::NotificationCenter::defaultCenter().post(name, platform::Application::shared());
}

}  // namespace

QLMApplication::QLMApplication(std::shared_ptr<AppDelegate> delegate, std::shared_ptr<SoundManager> sound)
    : delegate_(std::move(delegate)), sound_(std::move(sound)) {
    // The provider captures this; the destructor replaces it with nullptr before the application
    // goes away.
    sound_->setApplicationStateProvider([this] { return isInBackground(); });
}

QLMApplication::~QLMApplication() { sound_->setApplicationStateProvider(nullptr); }

void QLMApplication::launch() {
    delegate_->willFinishLaunching();
    delegate_->didFinishLaunching();
}

void QLMApplication::becomeActive() {
    state_ = State::active;
    delegate_->didBecomeActive();
    post(platform::Application::didBecomeActiveNotification);
}

void QLMApplication::resignActive() {
    if (state_ != State::active) return;
    state_ = State::inactive;
    delegate_->willResignActive();
    post(platform::Application::willResignActiveNotification);
}

void QLMApplication::enterBackground() {
    if (state_ == State::background) return;
    state_ = State::background;
    delegate_->didEnterBackground();
    post(platform::Application::didEnterBackgroundNotification);
}

void QLMApplication::enterForeground() {
    // The state leaves the background first, so that the music the
    // delegate asks for on its way back is played.
    state_ = State::inactive;
    delegate_->willEnterForeground();
    post(platform::Application::willEnterForegroundNotification);
}

void QLMApplication::handle(Event event) {
    // After closing, every event is ignored, so willTerminate is reported at most once.
    if (terminated_) return;
    switch (event) {
        case Event::shown:
            if (!shown_) {
                shown_ = true;
                if (state_ == State::inactive) becomeActive();
                return;
            }
            // Shown again after a minimise: shown_ is already true and the state is background, so
            // the restored path runs enterForeground and then becomeActive.
            [[fallthrough]];  // shown again after being hidden
        case Event::restored:
            if (state_ != State::background) return;
            enterForeground();
            becomeActive();
            break;
        case Event::reopened:
            if (state_ == State::background) {
                enterForeground();
                becomeActive();
            } else if (state_ == State::active) {
                // Both steps post, so observers hear resign and then become even though the state
                // ends where it began.
                resignActive();
                becomeActive();
            }
            break;
        case Event::focusGained:
            focused_ = true;
            if (state_ == State::background) {
                enterForeground();
                becomeActive();
            }
            break;
        case Event::focusLost: focused_ = false; break;
        case Event::minimised:
            // From active this posts willResignActive and then didEnterBackground; a second
            // minimise finds both guards already met and posts nothing.
            resignActive();
            enterBackground();
            break;
        case Event::closing:
            resignActive();
            enterBackground();
            terminated_ = true;
            delegate_->willTerminate();
            post(platform::Application::willTerminateNotification);
            break;
    }
}
