#pragma once
// The in-process notification centre: observers register for a name (and
// optionally one sender object); `post` calls the matching observers at
// once, on the posting thread, in the order they were added.

#include <cstdint>
#include <functional>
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

class NotificationCenter {
public:
    using ObserverId = std::uint64_t;
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    /// Calls `handler` for every notification with this name whose object is
    /// `object` (any object when `object` is null).
    ObserverId addObserver(std::string name, const void* object, Handler handler);
    void removeObserver(ObserverId id);
    void post(const std::string& name, const void* object = nullptr, PlistDictionary userInfo = {});

private:
    struct Observer {
        ObserverId id;
        std::string name;
        const void* object;
        Handler handler;
    };
    std::mutex mutex_;
    std::vector<Observer> observers_;
    ObserverId nextId_ = 1;
};

}  // namespace platform
