#pragma once
// The list of the game's images, resources/images/manifest.txt: one line
// per name with its size in points and where it shows ("#" starts a
// comment line). Read here for the checks that hold the art, the build and
// the stories to it.

#include <filesystem>
#include <string>
#include <vector>

namespace image_manifest {

struct Entry {
    std::string name;
    int width = 0;   // points
    int height = 0;  // points
    std::string use;
};

struct Manifest {
    std::vector<Entry> entries;
    std::vector<std::string> problems;  // lines that do not read, names given twice

    bool contains(const std::string& name) const;
};

Manifest read(const std::filesystem::path& file);
Manifest parse(const std::string& text);

}  // namespace image_manifest
