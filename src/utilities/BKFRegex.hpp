#pragma once
// Regular-expression matching on ICU's engine. Every markup parser of the
// story engine is built on `matches` and `firstMatch`: for each match they
// hand back the text of its last capture group (the whole match when the
// pattern has no group). The dot matches line ends; an escaped letter with
// no special meaning stands for the letter itself.

#include <optional>
#include <string>
#include <vector>

class BKFRegex {
public:
    BKFRegex() = delete;

    /// The text of the last capture group of every match, left to right,
    /// without overlaps. An invalid pattern gives the empty list.
    static std::vector<std::string> matches(const std::string& text, const std::string& pattern);
    /// The first element of `matches`, or nothing.
    static std::optional<std::string> firstMatch(const std::string& text, const std::string& pattern);
    /// Removes leading and trailing U+0020 blanks only; a text of blanks
    /// (or the empty text) comes back unchanged.
    static std::string trimmed(const std::string& text);
    /// True for the empty text and for a text of U+0020 blanks only.
    static bool isBlank(const std::string& text);
    /// Puts a backslash before every double quote; nothing else is escaped.
    static std::string escapingQuotes(const std::string& text);
};
