/*
 * Small string helpers shared by the markup readers: quoting, trimming, splitting and counting by
 * a separator, joining, and reading a finite number. The returned views point into the text passed
 * in and stay valid only while it does.
 */
#include "story/engine/TWNMarkup.hpp"

#include <cmath>

#include "story/engine/TWNPassage.hpp"

namespace TWNMarkup {

// There are no escapes: for the text say "hi" now the result is hi, and a single quote gives
// nothing.
std::optional<std::string> firstQuoted(std::string_view text) {
    const auto open = text.find('"');
    if (open == std::string_view::npos) return std::nullopt;
    const auto close = text.find('"', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return std::string(text.substr(open + 1, close - open - 1));
}

// Only spaces are trimmed; an all-space text comes back unchanged.
std::string_view trimmedView(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return text;
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string trimmed(std::string_view text) {
    return std::string(trimmedView(text));
}

bool isBlank(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// Always returns at least one part, and neighbouring separators give empty parts: "A––B" split at
// "–" gives "A", "" and "B".
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find(separator, start);
        if (at == std::string_view::npos) break;
        parts.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    parts.push_back(text.substr(start));
    return parts;
}

// Counts non-overlapping matches plus one: "a==b" with "=" gives 3.
std::size_t partCount(std::string_view text, std::string_view separator) {
    std::size_t count = 1;
    for (auto at = text.find(separator); at != std::string_view::npos; at = text.find(separator, at + separator.size()))
        ++count;
    return count;
}

// Parts before from are skipped, and the separator goes only between the parts that are joined.
std::string join(const std::vector<std::string_view>& parts, std::string_view separator, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < parts.size(); ++i) {
        if (i > from) out += separator;
        out += parts[i];
    }
    return out;
}

std::optional<std::string_view> firstParenthesised(std::string_view text) {
    const auto open = text.find('(');
    if (open == std::string_view::npos) return std::nullopt;
    const auto close = text.find(')', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return text.substr(open + 1, close - open - 1);
}

// The text between the first two quotes, or the whole text when there is no such pair.
std::string argument(std::string_view text) {
    if (auto quoted = firstQuoted(text)) return std::move(*quoted);
    return std::string(text);
}

// Non-finite seconds become -1, the same mark used for unreadable wait minutes.
double readableDelaySeconds(double seconds) { return std::isfinite(seconds) ? seconds : -1; }

}  // namespace TWNMarkup
