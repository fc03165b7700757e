#pragma once
// Names for what the failure boundary catches. The layers above throw their
// error codes as plain enumerations (`throw ErrorCode::outOfBounds`), which
// carry no text of their own; the header that declares such a code teaches
// this table to name it, once, beside the declaration:
//
//     inline const bool kNamed = platform::nameThrownErrorCodes<ErrorCode>("Domain::ErrorCode", errorCodeName);
//
// so that a task, a timer or an action that throws one prints the code, its
// number and its domain instead of "an exception of unknown type". The table
// is filled while the program starts and read from any thread.

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

/// Says what a caught exception is, or nothing when it is not of its kind.
using ThrownErrorNamer = std::function<std::optional<std::string>(const std::exception_ptr&)>;

/// Adds a namer; returns true, so a header can keep the call in a constant.
bool addThrownErrorNamer(ThrownErrorNamer namer);

/// One phrase for a caught exception: a std::exception's what(), "the error
/// code <name> (<number>) of <domain>" for an error code some namer knows,
/// else "an exception of unknown type".
std::string describeException(const std::exception_ptr& error);

/// Teaches the table to name the enumeration `Code` by `nameOf(code)` within
/// `domain`.
template <class Code, class NameOf>
bool nameThrownErrorCodes(std::string domain, NameOf nameOf) {
    static_assert(std::is_enum_v<Code>, "error codes are enumerations");
    return addThrownErrorNamer(
        [domain = std::move(domain), nameOf](const std::exception_ptr& error) -> std::optional<std::string> {
            try {
                std::rethrow_exception(error);
            } catch (const Code& code) {
                const auto number = static_cast<long long>(static_cast<std::underlying_type_t<Code>>(code));
                return "the error code " + std::string(nameOf(code)) + " (" + std::to_string(number) + ") of " +
                       domain;
            } catch (...) {
                return std::nullopt;
            }
        });
}

}  // namespace platform
