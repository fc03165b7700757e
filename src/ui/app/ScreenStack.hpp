#pragma once
// How an appearing screen is entered: a stack of screen names, last on top.
// An empty stack is never pushed, so the first screen is always entered as
// the first one.

#include <memory>
#include <string>
#include <vector>

enum class ScreenTransition { didEnterNewScreen, didStayOnScreen, didEnterAlreadyUsedScreen, didEnterFirstScreen };

class ScreenStackDelegate {
public:
    virtual ~ScreenStackDelegate() = default;
    virtual std::vector<std::string>& screenStackIdentifiers() = 0;
    /// On top already: stays; empty stack: first screen (nothing pushed);
    /// further down: already used; otherwise pushed as a new screen.
    virtual ScreenTransition registerScreen(const std::string& identifier);
    virtual void resetScreenStack() { screenStackIdentifiers().clear(); }
    /// Removes the top name; nothing on an empty stack.
    virtual void popScreen();
};

class BaseScreenStackDelegate : public ScreenStackDelegate {
public:
    std::vector<std::string>& screenStackIdentifiers() override { return identifiers_; }

private:
    std::vector<std::string> identifiers_;
};

/// A screen's side of the stack: registering runs the handler of the outcome.
class ScreenTransitionRegisterable {
public:
    virtual ~ScreenTransitionRegisterable() = default;
    virtual std::string screenIdentifier() const = 0;
    virtual std::shared_ptr<ScreenStackDelegate> screenStackDelegate() const = 0;
    virtual void registerScreenTransition();
    virtual void enterScreen(bool animated) = 0;
    virtual void handleFirstScreen() = 0;
    virtual void handleAlreadyUsedScreen() { enterScreen(true); }
    virtual void switchContent(const std::string& name) = 0;
    virtual void invalidateTimer() = 0;
};
