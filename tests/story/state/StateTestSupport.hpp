#pragma once
// Helpers shared by the story-state tests.

#include <fstream>
#include <iterator>
#include <string>

#include "platform/Console.hpp"
#include "story/state/TWNStory.hpp"

namespace statetest {

inline std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

inline std::string fixture(const std::string& name) {
    std::ifstream file(std::string(QLM_TEST_DATA_DIR) + "/story/state/fixtures/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

/// The keys of a passage table in table order.
inline std::vector<std::string> keys(const TWNPassageTable& passages) {
    std::vector<std::string> result;
    for (const auto& [key, passage] : passages) result.push_back(passage.key);
    return result;
}

/// The reader's warnings about passages defined twice, in order.
inline std::vector<std::string> warnings(const platform::ConsoleCapture& console) {
    std::vector<std::string> result;
    for (const auto& line : console.lines())
        if (line.starts_with("******* WARNING: passage ")) result.push_back(line);
    return result;
}

/// Sets the interface language for the lifetime of the object.
class LanguageScope {
public:
    explicit LanguageScope(std::string code) {
        TWNStory::setLanguageCodeProvider([code] { return code; });
    }
    ~LanguageScope() { TWNStory::setLanguageCodeProvider(nullptr); }
};

}  // namespace statetest
