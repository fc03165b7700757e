#pragma once
// The process-wide link to the watch, as the game layer sees it. The link
// itself lives in a higher layer; the program's root installs it here, and
// every remote player without a watch delegate of its own reaches it
// through shared(), however late it is installed. The root also announces
// the game flow's remote player, which the link receives now or when it is
// installed.

#include <memory>

#include "game/QLMRemotePlayerDelegate.hpp"

class QLMRemotePlayer;

class QLMWatchLink : public QLMRemotePlayerDelegate {
public:
    /// The player that actions received from the watch are handed to.
    virtual void setSharedRemotePlayer(std::weak_ptr<QLMRemotePlayer> player) = 0;
    /// Whether a paired watch has the companion program installed.
    virtual bool isWatchAppInstalled() = 0;

    /// The installed link; empty before one is installed. Any thread.
    static std::shared_ptr<QLMWatchLink> shared();
    /// Installs the link (empty removes it), hands it the announced player
    /// and lets the story's "watch app installed" variable ask it.
    static void install(std::shared_ptr<QLMWatchLink> link);
    /// The game flow's player: handed to the installed link, and to any
    /// link installed later.
    static void announceRemotePlayer(std::weak_ptr<QLMRemotePlayer> player);
};
