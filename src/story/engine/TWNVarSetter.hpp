#pragma once
// A change of one story variable: an assignment, or a step of an integer
// counter by one.

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "story/engine/TWNValue.hpp"

class TWNVarSetter {
public:
    class SetterOperator {
    public:
        struct SetTo { TWNValue value; };
        struct SetToLiteral { TWNValue value; };
        struct IncreaseByOne {};
        struct DecreaseByOne {};
        using Case = std::variant<SetTo, SetToLiteral, IncreaseByOne, DecreaseByOne>;

        SetterOperator() : case_(IncreaseByOne{}) {}
        explicit SetterOperator(Case c) : case_(std::move(c)) {}

        static SetterOperator setTo(TWNValue v) { return SetterOperator(SetTo{std::move(v)}); }
        static SetterOperator setToLiteral(TWNValue v) { return SetterOperator(SetToLiteral{std::move(v)}); }
        static SetterOperator increaseByOne() { return SetterOperator(IncreaseByOne{}); }
        static SetterOperator decreaseByOne() { return SetterOperator(DecreaseByOne{}); }

        const Case& value() const { return case_; }
        std::string asCode() const;
        bool operator==(const SetterOperator& other) const;

    private:
        Case case_;
    };

    std::string key;
    SetterOperator setterOperator;

    TWNVarSetter() = default;
    TWNVarSetter(std::string key, SetterOperator setterOperator)
        : key(std::move(key)), setterOperator(std::move(setterOperator)) {}

    /// Reads a "(set: ...)" macro; nothing when it holds neither an
    /// assignment with a readable value nor a counter step.
    static std::optional<TWNVarSetter> fromMarkup(std::string_view markup);
    /// The assignment inside a set macro: "=" or " to " and a value.
    static std::optional<std::pair<std::string, SetterOperator>> parseAssignment(std::string_view stretch);

    /// The variables with this setter applied. Counters saturate at the
    /// limits of 64-bit integers.
    TWNVariables apply(TWNVariables variables) const;

    std::string asCode() const;

    bool operator==(const TWNVarSetter& other) const {
        return BKFText::canonicalEquals(key, other.key) && setterOperator == other.setterOperator;
    }
};
