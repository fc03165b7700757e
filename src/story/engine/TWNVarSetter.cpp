/*
 * Parses "(set: ...)" macros into a key and an operator, prints setters back as C++ source, and
 * applies them to a variable map. fromMarkup cuts the text between "(set:" and the next ")", tries
 * parseAssignment first and falls back to a trailing "++" or "--" counter. apply works on its own
 * copy of the variables: it stores the resolved assigned value or steps an integer with
 * saturation, and returns the new map.
 */
#include "story/engine/TWNVarSetter.hpp"

#include <cstdint>
#include <limits>

#include "story/engine/TWNMarkup.hpp"

// Dispatches on the variant index, so the cases must keep the order SetTo, SetToLiteral,
// IncreaseByOne, DecreaseByOne; any index past 2 prints a decrease.
std::string TWNVarSetter::SetterOperator::asCode() const {
    switch (case_.index()) {
        case 0: return "TWNVarSetter::SetterOperator::setTo(" + std::get<SetTo>(case_).value.asCode() + ")";
        case 1: return "TWNVarSetter::SetterOperator::setToLiteral(" + std::get<SetToLiteral>(case_).value.asCode() + ")";
        case 2: return "TWNVarSetter::SetterOperator::increaseByOne()";
        default: return "TWNVarSetter::SetterOperator::decreaseByOne()";
    }
}

// Kinds must match first; the two assignment kinds then compare values with TWNValue equality, and
// the payload-free counters are equal by kind alone.
bool TWNVarSetter::SetterOperator::operator==(const SetterOperator& other) const {
    if (case_.index() != other.case_.index()) return false;
    if (auto a = std::get_if<SetTo>(&case_)) return a->value == std::get<SetTo>(other.case_).value;
    if (auto a = std::get_if<SetToLiteral>(&case_)) return a->value == std::get<SetToLiteral>(other.case_).value;
    return true;
}

std::optional<std::pair<std::string, TWNVarSetter::SetterOperator>> TWNVarSetter::parseAssignment(
    std::string_view stretch) {
    std::string_view separator;
    // Any "=" in the stretch is chosen over " to ", wherever it stands, and the split is at its
    // first occurrence. Example: " $gold to 5" has no "=", so the key is "$gold" and the value is
    // fromMarkup("5"); the result is always a setTo.
    if (stretch.find('=') != std::string_view::npos) separator = "=";
    else if (stretch.find(" to ") != std::string_view::npos) separator = " to ";
    else return std::nullopt;
    // The key before the first separator, the value after it.
    const auto at = stretch.find(separator);
    auto value = TWNValue::fromMarkup(TWNMarkup::trimmedView(stretch.substr(at + separator.size())));
    // An unreadable value rejects the whole assignment, and fromMarkup then tries the counter
    // forms.
    if (!value) return std::nullopt;
    return std::make_pair(TWNMarkup::trimmed(stretch.substr(0, at)), SetterOperator::setTo(std::move(*value)));
}

std::optional<TWNVarSetter> TWNVarSetter::fromMarkup(std::string_view markup) {
    // "\(set:(.*?)\)": from the first "(set:" to the next ")".
    const auto start = markup.find("(set:");
    if (start == std::string_view::npos) return std::nullopt;
    // 5 is the length of "(set:"; the stretch stops at the first ")" after it, so a ")" inside the
    // value also ends the stretch.
    const auto close = markup.find(')', start + 5);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view stretch = markup.substr(start + 5, close - start - 5);

    if (auto assignment = parseAssignment(stretch))
        return TWNVarSetter(std::move(assignment->first), std::move(assignment->second));
    const std::string_view trimmedStretch = TWNMarkup::trimmedView(stretch);
    auto counter = [&](std::string_view step, SetterOperator op) -> std::optional<TWNVarSetter> {
        // The step must end the trimmed stretch, but the key is cut before the step's first
        // occurrence: " $n ++" gives key "$n".
        if (trimmedStretch.size() < 2 || trimmedStretch.substr(trimmedStretch.size() - 2) != step) return std::nullopt;
        return TWNVarSetter(TWNMarkup::trimmed(stretch.substr(0, stretch.find(step))), std::move(op));
    };
    // Increase is tried before decrease.
    if (auto up = counter("++", SetterOperator::increaseByOne())) return up;
    return counter("--", SetterOperator::decreaseByOne());
}

TWNVariables TWNVarSetter::apply(TWNVariables variables) const {
    const auto& op = setterOperator.value();
    if (auto set = std::get_if<SetterOperator::SetTo>(&op)) {
        // Both assignment kinds resolve through the current variables before storing, so assigning
        // a "$" reference stores the referenced value as it stands now.
        TWNValue value = set->value.resolved(variables, 0);
        variables.insert_or_assign(key, std::move(value));
        return variables;
    }
    if (auto set = std::get_if<SetterOperator::SetToLiteral>(&op)) {
        TWNValue value = set->value.resolved(variables, 0);
        variables.insert_or_assign(key, std::move(value));
        return variables;
    }
    const bool up = std::holds_alternative<SetterOperator::IncreaseByOne>(op);
    // Used when the variable is missing or not an integer: increase gives 1, decrease gives -1,
    // and an old non-integer value is replaced.
    std::int64_t next = up ? 1 : -1;
    auto it = variables.find(key);
    if (it != variables.end()) {
        const TWNValue current = it->second.orDefault();
        if (auto integer = std::get_if<TWNValue::IntValue>(&current.value())) {
            const std::int64_t n = *integer->value;
            // Saturates: INT64_MAX stays INT64_MAX on increase, and INT64_MIN stays INT64_MIN on
            // decrease.
            if (up) next = n == std::numeric_limits<std::int64_t>::max() ? n : n + 1;
            else next = n == std::numeric_limits<std::int64_t>::min() ? n : n - 1;
        }
        it->second = TWNValue::intValue(next);
    } else {
        variables.emplace(key, TWNValue::intValue(next));
    }
    return variables;
}

std::string TWNVarSetter::asCode() const {
    return "TWNVarSetter(" + BKFText::codeLiteral(key) + ", " + setterOperator.asCode() + ")";
}
