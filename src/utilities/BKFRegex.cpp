/*
 * Runs ICU regular expressions over UTF-8 strings and caches each compiled pattern by its text, so
 * repeated calls skip compilation. matches collects the text of the last capture group of every
 * match; firstMatch, trimmed and isBlank are built on it.
 */
#include "utilities/BKFRegex.hpp"

#include <memory>
#include <mutex>
#include <unordered_map>

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace {

// Compiled patterns are immutable and shared between threads; each call
// makes its own matcher. The program uses a few dozen fixed patterns, so
// the cache stays small; it is bounded all the same.
class PatternCache {
public:
    std::shared_ptr<const icu::RegexPattern> get(const std::string& pattern) {
        {
            std::lock_guard lock(mutex_);
            auto it = cache_.find(pattern);
            if (it != cache_.end()) return it->second;
        }
        // Compilation runs outside the lock so other lookups are not held up. Two threads may
        // compile the same pattern, and emplace then keeps the entry stored first.
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError{};
        std::shared_ptr<const icu::RegexPattern> compiled(icu::RegexPattern::compile(
            icu::UnicodeString::fromUTF8(pattern), UREGEX_DOTALL, parseError, status));
        // A failed pattern is cached as null too, so later calls get null from the cache without
        // compiling it again.
        if (U_FAILURE(status)) compiled.reset();
        std::lock_guard lock(mutex_);
        // At the bound the whole cache is dropped. Patterns that callers still hold stay alive
        // through their shared_ptr.
        if (cache_.size() >= kMaxEntries) cache_.clear();
        cache_.emplace(pattern, compiled);
        return compiled;
    }

private:
    static constexpr std::size_t kMaxEntries = 512;
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const icu::RegexPattern>> cache_;
};

PatternCache& patternCache() {
    static PatternCache cache;
    return cache;
}

std::string toUtf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

}  // namespace

std::vector<std::string> BKFRegex::matches(const std::string& text, const std::string& pattern) {
    std::vector<std::string> result;
    auto compiled = patternCache().get(pattern);
    if (!compiled) return result;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(input, status));
    if (U_FAILURE(status) || !matcher) return result;
    // groupCount is the highest group number, so a pattern without groups yields each whole match
    // (group 0).
    const int32_t group = matcher->groupCount();
    while (matcher->find(status) && U_SUCCESS(status)) {
        int32_t start = matcher->start(group, status);
        int32_t end = matcher->end(group, status);
        if (U_FAILURE(status)) break;
        if (start < 0 || end < start) {
            // The last group took no part in this match; it has no text.
            result.emplace_back();
            continue;
        }
        result.push_back(toUtf8(input.tempSubStringBetween(start, end)));
    }
    return result;
}

std::optional<std::string> BKFRegex::firstMatch(const std::string& text, const std::string& pattern) {
    auto all = matches(text, pattern);
    if (all.empty()) return std::nullopt;
    return std::move(all.front());
}

std::string BKFRegex::trimmed(const std::string& text) {
    // For "  ab c " the group holds "ab c". Text with no non-space character does not match and
    // comes back unchanged.
    auto match = firstMatch(text, " *(.*[^ ]) *");
    return match ? *match : text;
}

bool BKFRegex::isBlank(const std::string& text) {
    // Only the space character counts as blank; a tab or newline makes the text non-blank.
    return text.empty() || matches(text, "[^ ]+").empty();
}

std::string BKFRegex::escapingQuotes(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '"') out += '\\';
        out += c;
    }
    return out;
}
