/*
 * Declares the requests the interface may make of the game flow. Four of them (tappedButton,
 * performDebugAction, followFirstLink and resumeStory) take a Completion callback that takes no
 * arguments and carries no error. The rest act or answer at once: changing a variable, switching
 * or reloading a passage, submitting a code, updating the badge, and handing out texts and the
 * variable table.
 */
#pragma once
// What the interface may ask of the game flow.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/PlistValue.hpp"
#include "story/engine/TWNValue.hpp"

class UserActionDelegate {
public:
    using Completion = std::function<void()>;
    // Virtual, so an implementation deleted through a pointer to this interface runs its own
    // destructor.
    virtual ~UserActionDelegate() = default;

    virtual void tappedButton(std::int64_t index, Completion completion) = 0;
    virtual void performDebugAction(std::int64_t code, Completion completion) = 0;
    virtual void followFirstLink(Completion completion) = 0;
    virtual void resumeStory(Completion completion) = 0;
    virtual void changeVariable(const std::string& key, const TWNValue& value) = 0;
    /// Throws QLMRemoteAction::ErrorCode (storyMissing,
    /// referenceDateAlreadyActivated).
    virtual void activateReferenceDate(platform::Date date) = 0;
    virtual void switchToPassage(const std::string& key) = 0;
    virtual void reloadCurrentPassage() = 0;
    virtual std::string submitCode(const std::string& code) = 0;
    virtual void updateApplicationBadge() = 0;
    virtual void didPerformAction(bool flag, const std::string& name) = 0;
    virtual bool scheduleNewMessagesNotification() = 0;
    virtual std::string bugReportText() const = 0;
    virtual std::string historyText() const = 0;
    virtual TWNVariables valueDict() const = 0;
    virtual std::string characterTraitsDescription() const = 0;
    virtual std::string currentPassageKey() const = 0;
};
