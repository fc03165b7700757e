#pragma once
// Console output. Every line the program writes for the player's or the
// developer's eyes goes through `console`, so that a test can capture the
// lines (the story engine's warnings, failed writes) instead of the terminal.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// Writes one line to standard output, or to the innermost ConsoleCapture.
/// Safe from any thread.
void console(std::string_view line);

/// While alive, collects every console line instead of printing it.
/// Captures nest: the newest one receives the lines.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::vector<std::string> lines() const;
    /// True when some captured line contains `fragment`.
    bool contains(std::string_view fragment) const;
    void clear();

private:
    friend void console(std::string_view line);
    std::vector<std::string> lines_;
};

}  // namespace platform
