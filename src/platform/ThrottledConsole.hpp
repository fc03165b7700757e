#pragma once
// Console lines about what comes from outside: text that may not be valid,
// shown as escapes, and kinds of lines that someone outside can provoke as
// often as they like, kept to one a second.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {

/// Text from outside (a peer's bytes, a file's) as it can be shown in a
/// line: valid UTF-8 stays, every byte that is not part of a valid
/// character, and every control character, becomes "\xNN".
std::string printable(std::string_view text);

/// A kind of console line that someone outside can provoke as often as they
/// like (a refused peer): at most one line per interval; the lines held back
/// meanwhile are counted in the next line that is written. Safe from any
/// thread.
class ThrottledConsole {
public:
    using Clock = std::chrono::steady_clock;
    explicit ThrottledConsole(Clock::duration interval = std::chrono::seconds(1)) : interval_(interval) {}
    /// Writes `line` unless a line went out less than the interval before
    /// `now`; true when it was written.
    bool line(const std::string& text, Clock::time_point now = Clock::now());

private:
    std::mutex mutex_;
    Clock::duration interval_;
    bool written_ = false;
    Clock::time_point last_{};
    std::size_t heldBack_ = 0;
};

}  // namespace platform
