#pragma once
// The one operation by which the game flow, the main screen and the watch
// link take part in each phase of a remote action. It returns the action the
// later phases are to see, or throws: a QLMRemoteAction::ErrorCode, a
// ConnectivityManagerErrorCode, or any other exception.

#include "game/QLMRemoteAction.hpp"

class QLMRemotePlayerDelegate {
public:
    virtual ~QLMRemotePlayerDelegate() = default;
    virtual QLMRemoteAction performRemoteAction(const QLMRemoteAction& action, QLMRemoteAction::Sender sender,
                                                QLMRemoteAction::Phase phase) = 0;
};
