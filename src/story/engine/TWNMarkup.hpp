#pragma once
// Small scanners shared by the markup readers of the story engine. Each one
// does what a fixed regular expression of the markup grammar does (noted
// beside it), on UTF-8 bytes: every literal of these patterns is ASCII, so
// scanning bytes finds the same stretches as scanning characters.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace TWNMarkup {

/// The text between the first double quote and the next one
/// (pattern "\"(.*?)\"").
std::optional<std::string> firstQuoted(std::string_view text);

/// Removes leading and trailing U+0020 blanks; a text of blanks only (or the
/// empty text) comes back unchanged.
std::string trimmed(std::string_view text);
std::string_view trimmedView(std::string_view text);

/// True for the empty text and for a text of U+0020 blanks only.
bool isBlank(std::string_view text);

/// Splits at every occurrence of a non-empty separator; empty parts are kept.
std::vector<std::string_view> split(std::string_view text, std::string_view separator);
/// Number of parts `split` would give, without building them.
std::size_t partCount(std::string_view text, std::string_view separator);

/// Joins parts with a separator.
std::string join(const std::vector<std::string_view>& parts, std::string_view separator, std::size_t from = 0);

/// From the first "(" to the first ")" after it, both excluded
/// (pattern "\((.*?)\)").
std::optional<std::string_view> firstParenthesised(std::string_view text);

/// An argument of a macro: the text between its first pair of double quotes
/// when there is one, else the argument as written.
std::string argument(std::string_view text);

/// A delay read from markup or a stored form: every finite number as it is;
/// one that is not a number is -1 (no readable delay). How long a delay may
/// really last is decided where it is scheduled (platform::durationFromSeconds).
double readableDelaySeconds(double seconds);

}  // namespace TWNMarkup
