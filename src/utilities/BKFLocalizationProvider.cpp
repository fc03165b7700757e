/*
 * Stores one process-wide provider behind a mutex. shared returns a copy of the shared_ptr taken
 * under the lock, so a provider replaced through setShared stays alive for callers still holding
 * it.
 */
#include "utilities/BKFLocalizationProvider.hpp"

#include <mutex>

namespace {

std::mutex& providerMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<BKFLocalizationProvider>& provider() {
    static std::shared_ptr<BKFLocalizationProvider> instance;
    return instance;
}

}  // namespace

std::shared_ptr<BKFLocalizationProvider> BKFLocalizationProvider::shared() {
    std::lock_guard lock(providerMutex());
    return provider();
}

void BKFLocalizationProvider::setShared(std::shared_ptr<BKFLocalizationProvider> newProvider) {
    std::lock_guard lock(providerMutex());
    provider() = std::move(newProvider);
}
