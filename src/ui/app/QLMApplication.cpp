#include "ui/app/QLMApplication.hpp"

#include "platform/NotificationCenter.hpp"
#include "platform/ui/Application.hpp"
#include "ui/app/AppDelegate.hpp"

namespace {

void post(const char* name) {
    platform::NotificationCenter::defaultCenter().post(name, platform::Application::shared());
}

}  // namespace

void QLMApplication::launch() {
    delegate_->willFinishLaunching();
    delegate_->didFinishLaunching();
}

void QLMApplication::resignActive() {
    if (state_ != State::active) return;
    state_ = State::inactive;
    delegate_->willResignActive();
    post(platform::Application::willResignActiveNotification);
}

void QLMApplication::enterForeground() {
    delegate_->willEnterForeground();
    post(platform::Application::willEnterForegroundNotification);
}

void QLMApplication::handle(Event event) {
    if (terminated_) return;
    switch (event) {
        case Event::focusGained:
            if (state_ == State::active) return;
            if (state_ == State::background) enterForeground();
            state_ = State::active;
            delegate_->didBecomeActive();
            post(platform::Application::didBecomeActiveNotification);
            break;
        case Event::focusLost: resignActive(); break;
        case Event::restored:
            if (state_ != State::background) return;
            state_ = State::inactive;
            enterForeground();
            break;
        case Event::minimised:
            resignActive();
            if (state_ == State::background) return;
            state_ = State::background;
            delegate_->didEnterBackground();
            post(platform::Application::didEnterBackgroundNotification);
            break;
        case Event::closing:
            resignActive();
            terminated_ = true;
            delegate_->willTerminate();
            post(platform::Application::willTerminateNotification);
            break;
    }
}
