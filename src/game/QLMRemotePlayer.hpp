#pragma once
// Runs every remote action through the parts of the program that take part
// in it, in three phases:
//
//   1. BeforeInterface  the game flow checks the action, changes the story
//                       and may return a changed action;
//                       the completion is then called once, with no error;
//   2. DuringInterface  the screens, then the watch, show the result;
//   3. AfterInterface   the game flow follows up.
//
// A failure before the interface ends the action (see apply). Failures of
// the later phases never reach the completion. The delegates are held
// weakly; one that has gone away reads as absent. An action a delegate
// starts from inside a phase is a separate, complete call of apply.

#include <functional>
#include <memory>
#include <optional>

#include "game/QLMRemoteAction.hpp"
#include "game/QLMRemotePlayerDelegate.hpp"

class QLMRemotePlayer {
public:
    using Completion = std::function<void(std::optional<QLMRemoteAction::ErrorCode>)>;

    /// All delegates absent; until a watch delegate is set, the watch
    /// delegate is the process-wide watch link, looked up at each action.
    QLMRemotePlayer() = default;

    std::shared_ptr<QLMRemotePlayerDelegate> iosDelegate() const { return iosDelegate_.lock(); }
    void setIosDelegate(std::weak_ptr<QLMRemotePlayerDelegate> delegate) { iosDelegate_ = std::move(delegate); }
    std::shared_ptr<QLMRemotePlayerDelegate> watchDelegate() const;
    /// Replaces the watch link for this player; an empty pointer means no watch.
    void setWatchDelegate(std::weak_ptr<QLMRemotePlayerDelegate> delegate) { watchDelegate_ = std::move(delegate); }
    std::shared_ptr<QLMRemotePlayerDelegate> gameFlowControllerDelegate() const {
        return gameFlowControllerDelegate_.lock();
    }
    void setGameFlowControllerDelegate(std::weak_ptr<QLMRemotePlayerDelegate> delegate) {
        gameFlowControllerDelegate_ = std::move(delegate);
    }

    /// Runs the action to its end on the calling thread (the main thread).
    /// Before the interface:
    ///   - no game-flow delegate: completion(delegateMissing);
    ///   - wrongState for an action from IOS: no completion call;
    ///   - any other error code: completion(that code);
    ///   - any other exception: completion(unknown);
    /// and nothing further runs. Otherwise completion(nothing), then the
    /// screens, the watch and the after phase with the returned action.
    void apply(const QLMRemoteAction& action, QLMRemoteAction::Sender sender, const Completion& completion);

private:
    std::weak_ptr<QLMRemotePlayerDelegate> iosDelegate_;
    std::optional<std::weak_ptr<QLMRemotePlayerDelegate>> watchDelegate_;
    std::weak_ptr<QLMRemotePlayerDelegate> gameFlowControllerDelegate_;
};
