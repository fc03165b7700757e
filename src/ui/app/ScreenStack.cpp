/*
 * Keeps a stack of screen names and tells a registering screen which of four cases it is in, so
 * that the screen runs the matching handler.
 */
#include "ui/app/ScreenStack.hpp"

#include <algorithm>

ScreenTransition ScreenStackDelegate::registerScreen(const std::string& identifier) {
    auto& stack = screenStackIdentifiers();
    // The top check comes first, so repeating the top name is a stay even if the name also appears
    // lower down. An empty stack returns before the push, so names are pushed only onto a stack
    // that already holds one, put there through screenStackIdentifiers.
    if (!stack.empty() && stack.back() == identifier) return ScreenTransition::didStayOnScreen;
    if (stack.empty()) return ScreenTransition::didEnterFirstScreen;
    if (std::find(stack.begin(), stack.end(), identifier) != stack.end())
        return ScreenTransition::didEnterAlreadyUsedScreen;
    stack.push_back(identifier);
    return ScreenTransition::didEnterNewScreen;
}

void ScreenStackDelegate::popScreen() {
    auto& stack = screenStackIdentifiers();
    if (!stack.empty()) stack.pop_back();
}

void ScreenTransitionRegisterable::registerScreenTransition() {
    const auto stack = screenStackDelegate();
    // Without a delegate, no handler runs.
    if (!stack) return;
    switch (stack->registerScreen(screenIdentifier())) {
        case ScreenTransition::didEnterNewScreen: enterScreen(true); break;
        case ScreenTransition::didStayOnScreen: enterScreen(false); break;
        case ScreenTransition::didEnterAlreadyUsedScreen: handleAlreadyUsedScreen(); break;
        case ScreenTransition::didEnterFirstScreen: handleFirstScreen(); break;
    }
}
