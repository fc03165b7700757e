/*
 * Ties a screen to the game flow and to the application's active and resign-active notifications.
 * Loading registers the observers, resumes the story and builds the screen-stack delegate before
 * setupScreen runs. Each appearance registers the observers again if a disappearance removed them,
 * refreshes the title and registers the transition. Story updates and button taps come back from
 * the game flow through weak pointers, so a destroyed screen receives nothing.
 */
#include "ui/app/BaseViewController.hpp"

#include "game/QLMGameFlowController.hpp"
#include "platform/Application.hpp"
#include "platform/RunLoop.hpp"
#include "utilities/BKFText.hpp"

BaseViewController::BaseViewController(std::shared_ptr<QLMGameFlowController> gameFlow)
    : gameFlowController_(std::move(gameFlow)) {}

BaseViewController::~BaseViewController() {
    // Clearing the tokens first removes the handlers that capture this before the rest of the
    // screen is torn down.
    removeApplicationObservers();
    screenStackDelegate_.reset();
    invalidateTimer();
}

void BaseViewController::viewDidLoad() {
    addApplicationObservers();
    std::weak_ptr<BaseViewController> weak = std::static_pointer_cast<BaseViewController>(shared_from_this());
    // The callback holds only a weak pointer, so it does nothing once the screen has been
    // destroyed.
    gameFlowController_->resumeStory([weak] {
        if (const auto screen = weak.lock()) screen->storyDidUpdate();
    });
    screenStackDelegate_ = std::make_shared<BaseScreenStackDelegate>();
    setScreenTitle(BKFText::uppercased(screenTitle()));
    setupScreen();
}

void BaseViewController::viewWillAppear(bool) {
    addApplicationObservers();
    setScreenTitle(screenTitle());
    registerScreenTransition();
    screenWillAppear();
}

void BaseViewController::viewDidDisappear(bool) {
    removeApplicationObservers();
    invalidateTimer();
}

void BaseViewController::setScreenTitle(const std::string& title) {
    if (screenTitleLabel) screenTitleLabel->setText(title);
}

void BaseViewController::observe(const std::string& name, const void* object,
                                 platform::NotificationCenter::Handler handler) {
    observers_.push_back(platform::NotificationCenter::defaultCenter().addObserver(name, object, std::move(handler)));
}

void BaseViewController::addApplicationObservers() {
    // viewDidLoad and viewWillAppear both call this; after a load and then an appear, the second
    // call returns here and leaves one handler per notification.
    if (applicationObserversAdded_) return;
    applicationObserversAdded_ = true;
    // The registrations die with the screen (destructor), so `this` is safe.
    observe(platform::Application::didBecomeActiveNotification, nullptr,
            [this](const platform::Notification&) { controllerDidBecomeActive(); });
    observe(platform::Application::willResignActiveNotification, nullptr,
            [this](const platform::Notification&) { controllerWillResignActive(); });
}

void BaseViewController::removeApplicationObservers() {
    observers_.clear();
    // Resetting the flag lets the next viewWillAppear register again after viewDidDisappear.
    applicationObserversAdded_ = false;
}

void BaseViewController::tapButton(int index) {
    std::weak_ptr<BaseViewController> weak = std::static_pointer_cast<BaseViewController>(shared_from_this());
    gameFlowController_->tappedButton(index, [weak, index] {
        if (const auto screen = weak.lock()) screen->didTapButton(index);
    });
}

void BaseViewController::switchContent(const std::string& name) {
    hideContent(true);
    showContent(name);
}

void BaseViewController::invalidateTimer() {
    // The timer is not owned here: if it has already ended, lock fails and only the reference is
    // dropped.
    if (const auto running = timer.lock()) running->invalidate();
    timer.reset();
}
