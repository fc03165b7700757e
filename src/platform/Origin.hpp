#pragma once
// Where a piece of work was scheduled from, for the console line of a task
// that fails. As a defaulted parameter (`Origin origin = {}`) it takes the
// caller's file and line.

namespace platform {

struct Origin {
    const char* file;
    unsigned line;
    constexpr Origin(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) : file(file), line(line) {}
};

}  // namespace platform
