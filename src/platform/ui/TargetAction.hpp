#pragma once
// Target–action: the one way controls and gesture recognisers call back.
//
// A target is a shared object, held weakly: once it is gone its actions are
// dropped, so a control that outlives its owner (a view kept by an
// animation, a cell in a reuse queue) never calls into a dead object. The
// handler gets the target, alive for the call, as its first argument, so it
// keeps no pointer of its own to it: a member function
// (`&Sheet::buttonPressed`) or a lambda without captures of the owner.
// Handlers take (Target&), (Target&, Sender&) or (Target&, Sender&, the
// sender's extra arguments).
//
// The same target and action registered twice for the same slot (a control
// event) stay one registration. Each action runs inside the failure boundary
// (runGuarded): one that throws prints one console line naming the action
// and where it was connected, and the next action and the next event go on.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Origin.hpp"
#include "platform/RunLoop.hpp"

namespace platform {

template <class Sender, class... Extra>
class TargetActions {
public:
    /// What tells registrations of one target and action apart besides the
    /// name: a control's event; 0 where there is only one.
    using Slot = std::uint32_t;

    /// `senderKind` names the sender in the failure line ("a control").
    explicit TargetActions(const char* senderKind) : senderKind_(senderKind) {}

    template <class Target, class Handler>
    void add(const std::shared_ptr<Target>& target, const std::string& action, Slot slot, Handler handler,
             const Origin& origin) {
        static_assert(std::is_invocable_v<Handler&, Target&, Sender&, Extra...> ||
                          std::is_invocable_v<Handler&, Target&, Sender&> || std::is_invocable_v<Handler&, Target&>,
                      "a handler takes (Target&), (Target&, Sender&) or (Target&, Sender&, extras)");
        dropDeadTargets();
        if (!target || isRegistered(target, action, slot)) return;
        Call call = [handler = std::move(handler)](void* alive, Sender& sender, Extra... extra) mutable {
            Target& owner = *static_cast<Target*>(alive);
            if constexpr (std::is_invocable_v<Handler&, Target&, Sender&, Extra...>) {
                std::invoke(handler, owner, sender, extra...);
            } else if constexpr (std::is_invocable_v<Handler&, Target&, Sender&>) {
                std::invoke(handler, owner, sender);
            } else {
                std::invoke(handler, owner);
            }
        };
        entries_.push_back({std::weak_ptr<void>(target), action, slot, std::move(call), origin});
    }

    /// Removes the target's registrations of `action` (every action when
    /// empty) in the slots `inSlot` accepts.
    template <class SlotFilter>
    void remove(const std::shared_ptr<const void>& target, const std::string& action, SlotFilter inSlot) {
        std::erase_if(entries_, [&](const Entry& e) {
            return sameTarget(e, target) && (action.empty() || e.action == action) && inSlot(e.slot);
        });
        dropDeadTargets();
    }

    /// The target's action names in a slot, in order.
    std::vector<std::string> actions(const std::shared_ptr<const void>& target, Slot slot) const {
        std::vector<std::string> names;
        for (const auto& e : entries_) {
            if (e.slot == slot && !e.target.expired() && sameTarget(e, target)) names.push_back(e.action);
        }
        return names;
    }

    /// Calls the live targets' actions of the slot in the order they were
    /// added, dropping those of targets that are gone. An action added or
    /// removed by an action takes effect from the next send. Nothing of this
    /// object is touched after the first action runs: an action may end the
    /// sender.
    void send(Slot slot, Sender& sender, Extra... extra) {
        dropDeadTargets();
        std::vector<Entry> due;
        for (const auto& e : entries_) {
            if (e.slot == slot) due.push_back(e);
        }
        const std::string kind = senderKind_;
        for (auto& e : due) {
            const std::shared_ptr<void> alive = e.target.lock();
            if (!alive) continue;
            runGuarded([&] { e.call(alive.get(), sender, extra...); }, "The action \"" + e.action + "\" of " + kind,
                       e.origin, "connected");
        }
    }

private:
    using Call = std::function<void(void* target, Sender&, Extra...)>;
    struct Entry {
        std::weak_ptr<void> target;
        std::string action;
        Slot slot;
        Call call;
        Origin origin;
    };
    static bool sameTarget(const Entry& e, const std::shared_ptr<const void>& target) {
        return !e.target.owner_before(target) && !target.owner_before(e.target);
    }
    bool isRegistered(const std::shared_ptr<const void>& target, const std::string& action, Slot slot) const {
        for (const auto& e : entries_) {
            if (e.slot == slot && e.action == action && sameTarget(e, target)) return true;
        }
        return false;
    }
    void dropDeadTargets() {
        std::erase_if(entries_, [](const Entry& e) { return e.target.expired(); });
    }

    std::string senderKind_;
    std::vector<Entry> entries_;
};

}  // namespace platform
