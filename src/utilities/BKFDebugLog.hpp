#pragma once
// The tagged debug log: silent unless one of a line's tags is enabled.
// Tags in use: 0 (the default), 1 (watch link and notification scheduling),
// 2 (missing translations).

#include <cstdint>
#include <set>
#include <string>
#include <vector>

/// The enabled tags; empty unless a developer adds some.
std::set<std::int64_t>& debugLogEnabledTags();

/// Writes the items, separated by blanks, as one console line when `tags`
/// shares a tag with debugLogEnabledTags(); otherwise does nothing.
void debugLog(const std::vector<std::string>& items, const std::set<std::int64_t>& tags = {0});
