/*
 * Keeps the enabled debug tags in one function-local static set. Prints a line, with its items
 * joined, only when a call's tags meet that set.
 */
#include "utilities/BKFDebugLog.hpp"

#include <algorithm>

#include "platform/Console.hpp"

std::set<std::int64_t>& debugLogEnabledTags() {
    static std::set<std::int64_t> tags;
    return tags;
}

void debugLog(const std::vector<std::string>& items, const std::set<std::int64_t>& tags) {
    const auto& enabled = debugLogEnabledTags();
    // An empty tag set never prints.
    const bool shared = std::any_of(tags.begin(), tags.end(), [&](std::int64_t t) { return enabled.count(t) > 0; });
    if (!shared) return;
    std::string line;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) line += ' ';
        line += items[i];
    }
    platform::console(line);
}
