/*
 * Keeps a notification centre's observer list and the tokens that remove observers from it. Each
 * observer is a Record shared by the centre's list and its token; the token holds the centre's
 * State only weakly, so a token that outlives its centre just marks its record inactive. post
 * copies the matching records under the list mutex, then calls each one under its own call mutex,
 * after checking the active flag that removal clears under that same mutex.
 */
#include "platform/NotificationCenter.hpp"

#include <algorithm>

namespace platform {

struct ObserverToken::Record {
    std::string name;
    const void* object;
    NotificationCenter::Handler handler;
    // Held while the handler runs; removal takes it too, so it waits for a
    // call in progress on another thread. Recursive: an observer may remove
    // itself (or post again) from inside its own call.
    std::recursive_mutex callMutex;
    bool active = true;  // guarded by callMutex
};

struct NotificationCenter::State {
    std::mutex mutex;
    std::vector<std::shared_ptr<ObserverToken::Record>> observers;

    // Erases under the list mutex and releases it before taking the call mutex: a handler running
    // under callMutex may add observers or post, which needs the list mutex, so holding both here
    // could deadlock.
    void remove(const std::shared_ptr<ObserverToken::Record>& record) {
        {
            std::lock_guard lock(mutex);
            observers.erase(std::remove(observers.begin(), observers.end(), record), observers.end());
        }
        std::lock_guard call(record->callMutex);
        record->active = false;
    }
};

ObserverToken::ObserverToken(std::weak_ptr<void> center, std::shared_ptr<Record> record)
    : center_(std::move(center)), record_(std::move(record)) {}

ObserverToken::ObserverToken(ObserverToken&& other) noexcept
    : center_(std::move(other.center_)), record_(std::move(other.record_)) {}

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
    if (this != &other) {
        // Removes this token's own observer first; the moved-from token is left empty, so its
        // destructor does nothing.
        reset();
        center_ = std::move(other.center_);
        record_ = std::move(other.record_);
    }
    return *this;
}

ObserverToken::~ObserverToken() { reset(); }

void ObserverToken::reset() {
    if (!record_) return;
    if (auto center = std::static_pointer_cast<NotificationCenter::State>(center_.lock())) {
        center->remove(record_);
    } else {
        std::lock_guard call(record_->callMutex);
        record_->active = false;
    }
    record_.reset();
    center_.reset();
}

bool ObserverToken::isRegistered() const { return record_ != nullptr; }

NotificationCenter& NotificationCenter::defaultCenter() {
    // Allocated once and never deleted, so it stays usable while other static objects are being
    // destroyed.
    static NotificationCenter* center = new NotificationCenter();
    return *center;
}

NotificationCenter::NotificationCenter() : state_(std::make_shared<State>()) {}

ObserverToken NotificationCenter::addObserver(std::string name, const void* object, Handler handler) {
    auto record = std::make_shared<ObserverToken::Record>();
    record->name = std::move(name);
    record->object = object;
    record->handler = std::move(handler);
    {
        std::lock_guard lock(state_->mutex);
        state_->observers.push_back(record);
    }
    return ObserverToken(state_, std::move(record));
}

void NotificationCenter::post(const std::string& name, const void* object, PlistDictionary userInfo) {
    // An observer with a null object matches every sender, and one with an object matches only
    // that pointer; a post with a null object therefore reaches only observers registered with
    // null.
    std::vector<std::shared_ptr<ObserverToken::Record>> matching;
    {
        std::lock_guard lock(state_->mutex);
        for (const auto& o : state_->observers)
            if (o->name == name && (o->object == nullptr || o->object == object)) matching.push_back(o);
    }
    // Handlers run outside the centre's lock, so they may add or remove
    // observers; one removed meanwhile is skipped.
    const Notification notification{name, object, std::move(userInfo)};
    for (const auto& o : matching) {
        std::lock_guard call(o->callMutex);
        if (o->active) o->handler(notification);
    }
}

}  // namespace platform
