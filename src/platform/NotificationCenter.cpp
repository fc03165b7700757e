#include "platform/NotificationCenter.hpp"

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter* center = new NotificationCenter();
    return *center;
}

NotificationCenter::ObserverId NotificationCenter::addObserver(std::string name, const void* object, Handler handler) {
    std::lock_guard lock(mutex_);
    const ObserverId id = nextId_++;
    observers_.push_back(Observer{id, std::move(name), object, std::move(handler)});
    return id;
}

void NotificationCenter::removeObserver(ObserverId id) {
    std::lock_guard lock(mutex_);
    observers_.erase(std::remove_if(observers_.begin(), observers_.end(), [&](const Observer& o) { return o.id == id; }),
                     observers_.end());
}

void NotificationCenter::post(const std::string& name, const void* object, PlistDictionary userInfo) {
    std::vector<Observer> matching;
    {
        std::lock_guard lock(mutex_);
        for (const auto& o : observers_)
            if (o.name == name && (o.object == nullptr || o.object == object)) matching.push_back(o);
    }
    // Handlers run outside the lock, so they may add or remove observers.
    const Notification notification{name, object, std::move(userInfo)};
    for (const auto& o : matching) o.handler(notification);
}

}  // namespace platform
