#pragma once
// Where a piece of work was scheduled from, for the console line of a task
// that fails. As a defaulted parameter (`Origin origin = {}`) it takes the
// caller's file and line.

namespace platform {

struct Origin {
    const char* file;
    unsigned line;
    constexpr Origin(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) : file(file), line(line) {}
    /// No place in the code: work that comes from outside (an event of the
    /// window).
    static constexpr Origin outside() { return Origin(nullptr, 0); }
};

}  // namespace platform
