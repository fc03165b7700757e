#pragma once
// Two small holders shared by the media interfaces: a weak reference that
// any thread may read and replace (delegates), and the process-wide engine
// of a kind, made on first use when nothing was installed.

#include <memory>
#include <mutex>

namespace platform::media {

template <typename T>
class WeakSlot {
public:
    std::shared_ptr<T> lock() const {
        std::lock_guard guard(mutex_);
        return target_.lock();
    }
    void set(std::weak_ptr<T> target) {
        std::lock_guard guard(mutex_);
        target_ = std::move(target);
    }

private:
    mutable std::mutex mutex_;
    std::weak_ptr<T> target_;
};

template <typename Engine, typename Fallback>
class EngineSlot {
public:
    std::shared_ptr<Engine> get() {
        std::lock_guard guard(mutex_);
        if (!engine_) engine_ = std::make_shared<Fallback>();
        return engine_;
    }
    void set(std::shared_ptr<Engine> engine) {
        std::lock_guard guard(mutex_);
        engine_ = std::move(engine);
    }

private:
    std::mutex mutex_;
    std::shared_ptr<Engine> engine_;
};

}  // namespace platform::media
