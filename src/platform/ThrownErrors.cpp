/*
 * Keeps one process-wide list of error-code namers behind a mutex and turns a caught exception
 * into one phrase: a std::exception's text first, else the first namer that recognises it.
 */
#include "platform/ThrownErrors.hpp"

#include <mutex>
#include <utility>
#include <vector>

namespace platform {

namespace {

struct Namers {
    std::mutex mutex;
    std::vector<ThrownErrorNamer> all;
};

Namers& namers() {
    static Namers table;
    return table;
}

}  // namespace

bool addThrownErrorNamer(ThrownErrorNamer namer) {
    auto& table = namers();
    std::lock_guard lock(table.mutex);
    table.all.push_back(std::move(namer));
    return true;
}

std::string describeException(const std::exception_ptr& error) {
    if (!error) return "an exception of unknown type";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
    }
    // The namers are copied out and run without the lock, so a namer that registers another namer
    // cannot deadlock on the table.
    std::vector<ThrownErrorNamer> known;
    {
        auto& table = namers();
        std::lock_guard lock(table.mutex);
        known = table.all;
    }
    for (const auto& namer : known) {
        if (auto name = namer(error)) return std::move(*name);
    }
    return "an exception of unknown type";
}

}  // namespace platform
