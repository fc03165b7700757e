#pragma once
// Where a process-wide service's accessor finds the one instance the
// program's composition root installed. The root installs each service
// once, in its own order, and takes it out again when it goes; reading the
// slot never creates, registers or wires anything. Any thread.
//
// Where no root runs (a tool, a layer's own tests), `orPlain` hands out a
// plain instance made on first use and kept for the process: it is wired to
// nothing, exactly as the accessor's type constructs it.

#include <memory>
#include <mutex>
#include <utility>

namespace platform {

template <class T>
class ServiceSlot {
public:
    /// The installed instance; empty when none is.
    std::shared_ptr<T> installed() const {
        std::lock_guard lock(mutex_);
        return installed_;
    }

    /// Installs `service` (empty takes the installed one out) and gives back
    /// the one it replaces.
    std::shared_ptr<T> install(std::shared_ptr<T> service) {
        std::lock_guard lock(mutex_);
        std::swap(installed_, service);
        return service;
    }

    /// The installed instance, else the plain one `make` creates on first
    /// use. The plain one is never released: references to it stay valid.
    template <class Make>
    T& orPlain(Make&& make) {
        std::lock_guard lock(mutex_);
        if (installed_) return *installed_;
        if (!plain_) plain_ = std::forward<Make>(make)();
        return *plain_;
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<T> installed_;
    std::shared_ptr<T> plain_;
};

}  // namespace platform
