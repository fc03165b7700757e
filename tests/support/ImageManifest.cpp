/*
 * Turns the image manifest's text into entries and problems, and read loads a whole file in binary
 * and passes it to parse. An unreadable file becomes one problem. Empty lines and lines starting
 * with "#" are skipped. Every other line must read as name, WIDTHxHEIGHT, then a use text. A line
 * that does not read, or that repeats a name, is left out and recorded as a problem with its line
 * number, so only the first entry for a name is kept.
 */
#include "support/ImageManifest.hpp"

#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

namespace image_manifest {
namespace {

// Accepts a number only when from_chars uses the whole text and the number is above zero, so "",
// "12a", "-3" and "0" all fail.
bool readPositive(const std::string& text, int& value) {
    const auto* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && rest == end && value > 0;
}

}  // namespace

bool Manifest::contains(const std::string& name) const {
    for (const auto& entry : entries) {
        if (entry.name == name) return true;
    }
    return false;
}

Manifest parse(const std::string& text) {
    Manifest manifest;
    std::set<std::string> seen;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Skipped lines are counted too, so the numbers in problems match the file's own line
        // numbers.
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Entry entry;
        std::string size;
        fields >> entry.name >> size;
        // The use is the rest of the line after the leading whitespace, so it may contain spaces.
        std::getline(fields >> std::ws, entry.use);
        const auto x = size.find('x');
        // For "icon 40x30 menu bar" the size splits at the first "x" into 40 and 30. "40x" and
        // "4x3x2" fail because the part after the "x" does not read.
        const bool sized = x != std::string::npos && readPositive(size.substr(0, x), entry.width) &&
                           readPositive(size.substr(x + 1), entry.height);
        const auto where = "line " + std::to_string(number) + ": ";
        if (!sized || entry.use.empty()) {
            manifest.problems.push_back(where + "expected 'name WIDTHxHEIGHT use', got '" + line + "'");
            continue;
        }
        // The name is claimed only after the line has read, so a bad line does not block a later
        // good entry with the same name.
        if (!seen.insert(entry.name).second) {
            manifest.problems.push_back(where + "'" + entry.name + "' is listed twice");
            continue;
        }
        manifest.entries.push_back(std::move(entry));
    }
    return manifest;
}

Manifest read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Manifest manifest;
        manifest.problems.push_back("cannot read " + file.string());
        return manifest;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str());
}

}  // namespace image_manifest
