/*
 * Writes each line to standard output byte for byte, then a newline.
 */
#include "story/engine/TWNConsole.hpp"

#include <cstdio>

namespace TWNConsole {
void writeLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}
}  // namespace TWNConsole
