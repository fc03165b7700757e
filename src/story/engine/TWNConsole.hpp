#pragma once
// Where the story engine's console lines go.

#include <string>

namespace TWNConsole {
void writeLine(const std::string& line);
}
