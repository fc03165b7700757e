/*
 * Keeps the installed watch link and the announced remote player in one registry guarded by a
 * mutex, a function-local static made on first use. install and announceRemotePlayer each store
 * their half under the lock and read the other half. The player is then handed to the link outside
 * the lock, so the two calls may come in either order.
 */
#include "game/QLMWatchLink.hpp"

#include <mutex>

#include "game/QLMRemotePlayer.hpp"
#include "story/engine/TWNAutoVariables.hpp"

namespace {

struct Registry {
    std::mutex mutex;
    std::shared_ptr<QLMWatchLink> link;
    std::weak_ptr<QLMRemotePlayer> player;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

std::shared_ptr<QLMWatchLink> QLMWatchLink::shared() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.link;
}

void QLMWatchLink::install(std::shared_ptr<QLMWatchLink> link) {
    auto& r = registry();
    std::weak_ptr<QLMRemotePlayer> player;
    {
        std::lock_guard lock(r.mutex);
        r.link = link;
        player = r.player;
    }
    if (link) {
        if (!player.expired()) link->setSharedRemotePlayer(player);
        // The variable holds only a weak pointer and does not keep the link alive; once the link
        // is gone it reads false, as after an empty install.
        TWNAutoVariables::environment().isWatchAppInstalled = [weak = std::weak_ptr<QLMWatchLink>(link)] {
            const auto current = weak.lock();
            return current && current->isWatchAppInstalled();
        };
    } else {
        TWNAutoVariables::environment().isWatchAppInstalled = [] { return false; };
    }
}

void QLMWatchLink::announceRemotePlayer(std::weak_ptr<QLMRemotePlayer> player) {
    auto& r = registry();
    std::shared_ptr<QLMWatchLink> link;
    {
        std::lock_guard lock(r.mutex);
        r.player = player;
        link = r.link;
    }
    // Called outside the lock, so a link that calls shared() from setSharedRemotePlayer does not
    // block on the non-recursive mutex.
    if (link) link->setSharedRemotePlayer(std::move(player));
}
