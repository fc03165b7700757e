#pragma once
// The main screen's answer to remote actions: while it is the remote
// player's screen, every action goes to each sheet and then to the part of
// the screen that answers it (popups, chat, end game, code entry, restart).
// It holds no state of its own; the screen hooks it to the player.

#include "game/QLMRemotePlayerDelegate.hpp"

class QLMMainViewController;

class QLMMainScreenRemoteActions : public QLMRemotePlayerDelegate {
public:
    explicit QLMMainScreenRemoteActions(QLMMainViewController& screen) : screen_(screen) {}

    QLMRemoteAction performRemoteAction(const QLMRemoteAction& action, QLMRemoteAction::Sender sender,
                                        QLMRemoteAction::Phase phase) override;

private:
    QLMMainViewController& screen_;
};
