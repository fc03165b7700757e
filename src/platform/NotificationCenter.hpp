#pragma once
// The in-process notification centre: observers register for a name (and
// optionally one sender object); `post` calls the matching observers at
// once, on the posting thread, in the order they were added.
//
// Registering returns an ObserverToken: the observer stays registered while
// the token lives and is removed when the token is destroyed or reset, so an
// owner that keeps its token as a member can never be called after it is
// gone. Once removal has returned, the observer is never called again, not
// even by a post that was already running on another thread (removal waits
// for a call in progress there; from inside the observer's own call it
// returns at once).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/PlistValue.hpp"

namespace platform {

struct Notification {
    std::string name;
    const void* object = nullptr;  // the sender, compared by identity only
    PlistDictionary userInfo;
};

class NotificationCenter;

/// Keeps one observer registered for as long as it lives. Move-only.
class ObserverToken {
public:
    ObserverToken() = default;
    ObserverToken(ObserverToken&& other) noexcept;
    ObserverToken& operator=(ObserverToken&& other) noexcept;
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;
    ~ObserverToken();

    /// Removes the observer now (nothing happens when it is gone already).
    void reset();
    bool isRegistered() const;

private:
    friend class NotificationCenter;
    struct Record;
    ObserverToken(std::weak_ptr<void> center, std::shared_ptr<Record> record);
    std::weak_ptr<void> center_;
    std::shared_ptr<Record> record_;
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    /// Calls `handler` for every notification with this name whose object is
    /// `object` (any object when `object` is null), until the returned token
    /// is destroyed or reset.
    [[nodiscard]] ObserverToken addObserver(std::string name, const void* object, Handler handler);
    void post(const std::string& name, const void* object = nullptr, PlistDictionary userInfo = {});

private:
    friend class ObserverToken;
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace platform
