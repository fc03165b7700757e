#pragma once
// A fresh, empty folder under the system's temporary folder, removed with
// everything in it when the object goes. A test that writes many files and
// does not test the disk itself may ask for it in memory (/dev/shm when the
// machine has it): a write and its fsync cost a fraction there.

#include <filesystem>

class TemporaryDirectory {
public:
    enum class Medium { disk, memory };

    explicit TemporaryDirectory(Medium medium = Medium::disk);
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
