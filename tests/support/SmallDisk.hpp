#pragma once
// A small file system of its own (a tmpfs of a given size, mounted on a
// fresh temporary folder) for tests of a full disk and of a read-only one.
// Mounting needs the right to mount (root, or CAP_SYS_ADMIN); where the
// harness lacks it, `reason` says why and the test skips with it.

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/TemporaryDirectory.hpp"

class SmallDisk {
public:
    explicit SmallDisk(std::size_t bytes) {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        if (::mount("tmpfs", folder_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            reason_ = "cannot mount a small tmpfs here (" + std::string(std::strerror(errno)) +
                      "); a full or read-only disk needs the right to mount";
        else
            mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }
    const std::filesystem::path& path() const { return folder_.path(); }

    /// Takes every free byte but `room` with a file of its own.
    void fill(std::size_t room = 0) {
        freeUp();
        std::ofstream filler(fillerPath(), std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
        filler.close();
        // The last block may not have fit: what is on disk counts.
        std::error_code ec;
        auto size = std::filesystem::file_size(fillerPath(), ec);
        if (room > 0 && !ec) std::filesystem::resize_file(fillerPath(), size > room ? size - room : 0, ec);
    }
    /// Gives back what `fill` took.
    void freeUp() {
        std::error_code ec;
        std::filesystem::remove(fillerPath(), ec);
    }
    /// Makes the file system read-only (true) or writable again.
    bool setReadOnly(bool readOnly) {
        return ::mount(nullptr, folder_.path().c_str(), nullptr,
                       MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0), nullptr) == 0;
    }

private:
    std::filesystem::path fillerPath() const { return folder_.path() / ".filler"; }
    TemporaryDirectory folder_;
    bool mounted_ = false;
    std::string reason_;
};
