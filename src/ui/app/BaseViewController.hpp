#pragma once
// The base of the program's full screens: it wires a screen to the game
// flow, registers it on its screen stack whenever it is about to appear,
// listens to the application's active and resign-active notifications,
// forwards the answer buttons to the game flow and offers hooks at fixed
// points of the screen's life.
//
// The application observers are registered once, however often the screen
// loads and appears: every activation reaches the screen once.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/NotificationCenter.hpp"
#include "platform/ui/Label.hpp"
#include "platform/ui/ViewController.hpp"
#include "ui/app/ScreenStack.hpp"

namespace platform {
class Timer;
}  // namespace platform

class QLMGameFlowController;

class BaseViewController : public platform::ViewController, public ScreenTransitionRegisterable {
public:
    explicit BaseViewController(std::shared_ptr<QLMGameFlowController> gameFlow);
    ~BaseViewController() override;

    std::shared_ptr<platform::Label> screenTitleLabel;
    std::weak_ptr<platform::Timer> timer;

    const std::shared_ptr<QLMGameFlowController>& gameFlowController() const { return gameFlowController_; }
    std::shared_ptr<ScreenStackDelegate> screenStackDelegate() const override { return screenStackDelegate_; }
    std::string screenIdentifier() const override { return "MainScreen"; }

    virtual std::string screenTitle() const { return ""; }
    void setScreenTitle(const std::string& title);

    void addApplicationObservers();
    /// Removes every registration the screen made on the default centre.
    void removeApplicationObservers();
    virtual void controllerDidBecomeActive() {}
    virtual void controllerWillResignActive() {}

    /// Follows the answer with that index; didTapButton follows while the
    /// screen exists.
    void tapButton(int index);

    // Hooks.
    virtual void setupScreen() {}
    virtual void screenWillAppear() {}
    virtual void hideContent(bool /*animated*/) {}
    virtual void showContent(const std::string& /*name*/) {}
    virtual void didTapButton(int /*index*/) {}
    virtual void didPerformDebugAction(int /*code*/) {}
    virtual void storyDidUpdate() {}

    // ScreenTransitionRegisterable.
    void enterScreen(bool /*animated*/) override {}
    void handleFirstScreen() override {}
    void switchContent(const std::string& name) override;
    void invalidateTimer() override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    /// Registers a handler on the default centre that dies with the screen's
    /// other registrations.
    void observe(const std::string& name, const void* object, platform::NotificationCenter::Handler handler);

private:
    std::shared_ptr<QLMGameFlowController> gameFlowController_;
    std::shared_ptr<ScreenStackDelegate> screenStackDelegate_;
    std::vector<platform::ObserverToken> observers_;
    bool applicationObserversAdded_ = false;
};
