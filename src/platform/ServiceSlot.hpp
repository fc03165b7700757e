#pragma once
// Where a process-wide service's accessor finds the one instance the
// program's composition root installed. The root installs each service
// once, in its own order, and takes it out again when it goes; reading the
// slot never creates, registers or wires anything. Any thread.
//
// Reading a slot that holds nothing is an error that names the service
// (`MissingService`): a root that forgot one fails at its first use instead
// of running on an instance wired to nothing. Where no root runs (a tool, a
// layer's own tests), the caller installs what it uses.

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

namespace platform {

/// A service was read before anything installed it.
class MissingService : public std::logic_error {
public:
    explicit MissingService(const std::string& service)
        : std::logic_error("no " + service + " installed: the composition root (or the tool or test that runs "
                           "without one) installs it before it is used"),
          service_(service) {}

    /// The name of the service that was missing.
    const std::string& service() const { return service_; }

private:
    std::string service_;
};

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

    /// The installed instance; throws MissingService naming `service` when
    /// none is.
    T& required(const char* service) const {
        std::lock_guard lock(mutex_);
        if (!installed_) throw MissingService(service);
        return *installed_;
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<T> installed_;
};

}  // namespace platform
