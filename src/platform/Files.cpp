#include "platform/Files.hpp"

#include "platform/Console.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::mutex& filesMutex() {
    static std::mutex mutex;
    return mutex;
}

std::optional<std::filesystem::path>& dataOverride() {
    static std::optional<std::filesystem::path> path;
    return path;
}

std::filesystem::path fromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}

}  // namespace

std::filesystem::path Files::dataDirectory() {
    {
        std::lock_guard lock(filesMutex());
        if (dataOverride()) return *dataOverride();
    }
    // The XDG rules: only an absolute XDG_DATA_HOME counts.
    auto xdg = fromEnvironment("XDG_DATA_HOME");
    if (!xdg.empty() && xdg.is_absolute()) return xdg / "quillmere";
    auto home = fromEnvironment("HOME");
    if (home.empty()) home = "/tmp";
    return home / ".local" / "share" / "quillmere";
}

std::filesystem::path Files::documentsDirectory() { return dataDirectory() / "Documents"; }

std::filesystem::path Files::resourceDirectory() {
    auto fromEnv = fromEnvironment("QLM_RESOURCE_DIR");
    if (!fromEnv.empty()) return fromEnv;
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        auto beside = executable.parent_path().parent_path() / "resources";
        if (std::filesystem::is_directory(beside, error)) return beside;
        // Installed: <prefix>/bin/quillmere and <prefix>/share/quillmere/resources.
        auto installed = executable.parent_path().parent_path() / "share" / "quillmere" / "resources";
        if (std::filesystem::is_directory(installed, error)) return installed;
    }
    return std::filesystem::path(QLM_SOURCE_DIR) / "resources";
}

std::optional<std::filesystem::path> Files::resourcePath(const std::string& name) {
    if (name.empty()) return std::nullopt;
    auto path = resourceDirectory() / name;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    return path;
}

void Files::setDataDirectoryOverride(std::optional<std::filesystem::path> directory) {
    std::lock_guard lock(filesMutex());
    dataOverride() = std::move(directory);
}

std::optional<std::filesystem::path> Files::moveAside(const std::filesystem::path& path, const std::string& ending,
                                                     std::error_code& error) {
    constexpr int kNames = 1000;
    error.clear();
    for (int n = 1; n <= kNames; ++n) {
        std::filesystem::path aside = path.string() + ending + (n > 1 ? "-" + std::to_string(n) : std::string());
        if (std::filesystem::exists(aside, error) || error) {
            if (error) return std::nullopt;
            continue;
        }
        std::filesystem::rename(path, aside, error);
        if (error) return std::nullopt;
        return aside;
    }
    error = std::make_error_code(std::errc::file_exists);
    return std::nullopt;
}

int Files::writeInPlace(const std::filesystem::path& path, std::uintmax_t expectedSize, std::uintmax_t offset,
                        std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && static_cast<std::uintmax_t>(info.st_size) == expectedSize;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ok = ok && ::ftruncate(fd, static_cast<off_t>(offset + bytes.size())) == 0;
    if (!ok) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<std::string> Files::readFile(const std::filesystem::path& path, std::string& error) {
    const auto fail = [&](const char* step) -> std::optional<std::string> {
        error = std::string(step) + " " + path.string() + ": " + std::strerror(errno);
        return std::nullopt;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail("cannot open");
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return fail("cannot read");
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return fail("cannot read");
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return fail("cannot read");
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

void Files::removeStaleTemporary(const std::filesystem::path& path) {
    if (path.empty()) return;
    const std::filesystem::path temporary = path.string() + ".tmp";
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(temporary, error))) return;
    if (std::filesystem::remove(temporary, error))
        console("Removed " + temporary.string() + ", left by a save that did not finish");
    else if (error)
        console("WARNING: could not remove " + temporary.string() + ", left by a save that did not finish: " +
                error.message());
}

std::optional<std::filesystem::path> Files::keepCopyAside(const std::filesystem::path& path, std::string_view bytes,
                                                          const std::string& ending, std::error_code& error) {
    constexpr int kNames = 1000;
    error.clear();
    for (int n = 1; n <= kNames; ++n) {
        std::filesystem::path aside = path.string() + ending + (n > 1 ? "-" + std::to_string(n) : std::string());
        // Made only when the name is free.
        const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            error = std::error_code(errno, std::generic_category());
            return std::nullopt;
        }
        bool ok = true;
        for (std::size_t done = 0; ok && done < bytes.size();) {
            const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (written < 0 && errno == EINTR) continue;
            ok = written > 0;
            if (ok) done += static_cast<std::size_t>(written);
        }
        ok = ok && ::fsync(fd) == 0;
        if (!ok) error = std::error_code(errno ? errno : EIO, std::generic_category());
        ::close(fd);
        if (!ok) {
            ::unlink(aside.c_str());
            return std::nullopt;
        }
        return aside;
    }
    error = std::make_error_code(std::errc::file_exists);
    return std::nullopt;
}

}  // namespace platform
