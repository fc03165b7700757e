/*
 * Makes a uniquely named folder with mkdtemp under a parent picked per medium, and deletes it
 * recursively on destruction, with errors ignored.
 */
#include "support/TemporaryDirectory.hpp"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

std::filesystem::path parentFor(TemporaryDirectory::Medium medium) {
    if (medium == TemporaryDirectory::Medium::memory) {
        const std::filesystem::path shared = "/dev/shm";
        std::error_code error;
        // Memory falls back to the system temporary folder unless /dev/shm is a folder this
        // process can write and enter.
        if (std::filesystem::is_directory(shared, error) && access(shared.c_str(), W_OK | X_OK) == 0) return shared;
    }
    return std::filesystem::temp_directory_path();
}

}  // namespace

TemporaryDirectory::TemporaryDirectory(Medium medium) {
    std::string pattern = (parentFor(medium) / "quillmere-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
