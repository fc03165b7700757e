/*
 * Implements the program's file locations and the careful file operations that saves rely on. The
 * directory lookups follow environment variables with fallbacks, and a test override of the data
 * directory is kept under filesMutex. copiesAside parses the names kept aside and firstNumber
 * picks where numbering starts; moveAside, keepCopyAside and pruneCopiesAside all share this
 * naming. writeInPlace, readFile and keepCopyAside work on POSIX descriptors, so that errno
 * carries the exact reason back to the caller.
 */
#include "platform/Files.hpp"

#include "platform/Console.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>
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

// An unset variable and an empty one both give an empty path, which callers treat as absent.
std::filesystem::path fromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}

/// The copies aside of `path` under `ending` ("<name><ending>" is number 1,
/// "<name><ending>-<n>" number n), with their numbers.
std::vector<std::pair<std::filesystem::path, std::uint64_t>> copiesAside(const std::filesystem::path& path,
                                                                         const std::string& ending) {
    const std::string name = path.filename().string() + ending;
    std::vector<std::pair<std::filesystem::path, std::uint64_t>> copies;
    std::error_code error;
    // A bare file name has an empty parent, so the current directory is listed instead.
    const auto folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    // With an error code, an unreadable folder or a failed step ends the listing with what was
    // found so far, instead of throwing.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string entry = it->path().filename().string();
        // Keeps only entries that begin with the file name followed by the ending.
        if (entry.compare(0, name.size(), name) != 0) continue;
        std::uint64_t number = 1;
        // Anything after the name must be '-' and then 1 to 9 digits, so stoull cannot overflow.
        // For the name "f.bad", "f.bad-12" gives 12, while "f.bad.old" and "f.bad-" are skipped.
        if (entry.size() > name.size()) {
            const std::string_view digits = std::string_view(entry).substr(name.size() + 1);
            if (entry[name.size()] != '-' || digits.empty() || digits.size() > 9 ||
                digits.find_first_not_of("0123456789") != std::string_view::npos)
                continue;
            number = std::stoull(std::string(digits));
        }
        copies.emplace_back(it->path(), number);
    }
    return copies;
}

/// The first number to try for a name aside.
int firstNumber(const std::filesystem::path& path, const std::string& ending, Files::Numbering numbering) {
    // From 1, moveAside and keepCopyAside step past each name that is taken.
    if (numbering == Files::Numbering::firstFree) return 1;
    std::uint64_t highest = 0;
    for (const auto& [copy, number] : copiesAside(path, ending)) highest = std::max(highest, number);
    // Copies numbered 1, 2 and 5 give 6, so a gap left by pruning is never reused; with no copies
    // the result is 1.
    return static_cast<int>(highest + 1);
}

}  // namespace

std::filesystem::path Files::dataDirectory() {
    {
        std::lock_guard lock(filesMutex());
        // Read under the same lock that setDataDirectoryOverride takes; when an override is set,
        // the environment is not consulted.
        if (dataOverride()) return *dataOverride();
    }
    // The XDG rules: only an absolute XDG_DATA_HOME counts.
    auto xdg = fromEnvironment("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, and the lookup falls through to HOME.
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
    // /proc/self/exe is the Linux link to the running executable. When it cannot be read, both
    // guesses beside it are skipped.
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        auto beside = executable.parent_path().parent_path() / "resources";
        if (std::filesystem::is_directory(beside, error)) return beside;
        // Installed: <prefix>/bin/quillmere and <prefix>/share/quillmere/resources.
        auto installed = executable.parent_path().parent_path() / "share" / "quillmere" / "resources";
        if (std::filesystem::is_directory(installed, error)) return installed;
    }
    // QLM_SOURCE_DIR is a macro supplied at build time.
    return std::filesystem::path(QLM_SOURCE_DIR) / "resources";
}

std::optional<std::filesystem::path> Files::resourcePath(const std::string& name) {
    if (name.empty()) return std::nullopt;
    auto path = resourceDirectory() / name;
    std::error_code error;
    // A missing file, a folder or a failed check all give nothing. is_regular_file follows
    // symbolic links, so a link to a file counts.
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    return path;
}

void Files::setDataDirectoryOverride(std::optional<std::filesystem::path> directory) {
    std::lock_guard lock(filesMutex());
    dataOverride() = std::move(directory);
}

std::optional<std::filesystem::path> Files::moveAside(const std::filesystem::path& path, const std::string& ending,
                                                     std::error_code& error, Numbering numbering) {
    constexpr int kNames = 1000;
    error.clear();
    const int first = firstNumber(path, ending, numbering);
    // Tries at most 1000 names from first. With firstFree, when "x.bad" and "x.bad-2" are taken,
    // the file is renamed to "x.bad-3".
    for (int n = first; n < first + kNames; ++n) {
        std::filesystem::path aside = path.string() + ending + (n > 1 ? "-" + std::to_string(n) : std::string());
        // A failed existence check stops the search rather than treating the name as free.
        if (std::filesystem::exists(aside, error) || error) {
            if (error) return std::nullopt;
            continue;
        }
        std::filesystem::rename(path, aside, error);
        if (error) return std::nullopt;
        return aside;
    }
    // Every one of the 1000 names was taken.
    error = std::make_error_code(std::errc::file_exists);
    return std::nullopt;
}

void Files::pruneCopiesAside(const std::filesystem::path& path, const std::string& ending, std::size_t keep) {
    auto copies = copiesAside(path, ending);
    if (copies.size() <= keep) return;
    // Sorted highest number first, so the entries from index keep onward are the oldest. With keep
    // 3 and copies 1 to 5, copies 2 and 1 are removed.
    std::sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (std::size_t i = keep; i < copies.size(); ++i) {
        std::error_code error;
        // remove returns false without an error when the file is already gone; that case says
        // nothing.
        if (std::filesystem::remove(copies[i].first, error))
            console("Removed " + copies[i].first.string() + ", an older copy kept aside (the newest " +
                    std::to_string(keep) + " are kept)");
        else if (error)
            console("WARNING: could not remove " + copies[i].first.string() + ", an older copy kept aside: " +
                    error.message());
    }
}

int Files::writeInPlace(const std::filesystem::path& path, std::uintmax_t expectedSize, std::uintmax_t offset,
                        std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return -1;
    // errno is set after close, so that close cannot overwrite the reason.
    const auto fail = [fd](int reason) {
        ::close(fd);
        errno = reason;
        return -1;
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail(errno);
    // A different size means another writer changed the file; an offset past the end would leave
    // no tail to save. Both cases give ESTALE.
    if (static_cast<std::uintmax_t>(info.st_size) != expectedSize || offset > expectedSize) return fail(ESTALE);
    // What is written over, to put back when the write fails half way.
    std::string old(static_cast<std::size_t>(expectedSize - offset), '\0');
    for (std::size_t done = 0; done < old.size();) {
        const ssize_t n = ::pread(fd, old.data() + done, old.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // A read of 0 bytes before the tail is complete means the file shrank meanwhile; it is
        // reported as EIO.
        if (n <= 0) return fail(n < 0 ? errno : EIO);
        done += static_cast<std::size_t>(n);
    }
    // The room first, without changing the file: on a full disk nothing is
    // written at all. (A file system without it goes on to the write.)
    if (!bytes.empty() &&
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(bytes.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        // errno is saved before ftruncate can change it.
        const int reason = errno;
        [[maybe_unused]] const int ignored = ::ftruncate(fd, static_cast<off_t>(expectedSize));  // frees the room taken
        return fail(reason);
    }
    // Loops over short writes and EINTR. A write of zero bytes becomes EIO, so errno always
    // explains a false result.
    const auto writeAt = [fd](std::string_view what, std::uintmax_t at) {
        for (std::size_t done = 0; done < what.size();) {
            const ssize_t n = ::pwrite(fd, what.data() + done, what.size() - done, static_cast<off_t>(at + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n == 0) errno = EIO;
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    };
    // Truncating drops the old tail when the new bytes are shorter: a 1000-byte file written at
    // 900 with 40 bytes ends at 940 bytes.
    if (!writeAt(bytes, offset) || ::ftruncate(fd, static_cast<off_t>(offset + bytes.size())) != 0) {
        // Saved before the restoring writes can change errno.
        const int reason = errno;
        // Put the old end back; should that fail too, the caller writes the
        // file whole (the reason says so).
        const bool restored = writeAt(old, offset) && ::ftruncate(fd, static_cast<off_t>(expectedSize)) == 0;
        return fail(restored ? reason : EIO);
    }
    // On success the descriptor stays open and passes to the caller.
    return fd;
}

std::optional<std::string> Files::readFile(const std::filesystem::path& path, std::string& error) {
    // fail reads errno when called, which is why each path below puts errno back after close.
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
    // A folder or a device is refused rather than read: a folder gives EISDIR and anything else
    // EINVAL.
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return fail("cannot read");
    }
    std::string text;
    // The size from stat is only a hint; the loop reads until end of file, so a file that changed
    // size meanwhile is still read whole.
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
    // symlink_status does not follow links, so only a regular file at that name is removed. A
    // missing file or an error also returns here.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(temporary, error))) return;
    if (std::filesystem::remove(temporary, error))
        console("Removed " + temporary.string() + ", left by a save that did not finish");
    else if (error)
        console("WARNING: could not remove " + temporary.string() + ", left by a save that did not finish: " +
                error.message());
}

std::optional<std::filesystem::path> Files::keepCopyAside(const std::filesystem::path& path, std::string_view bytes,
                                                          const std::string& ending, std::error_code& error,
                                                          Numbering numbering) {
    constexpr int kNames = 1000;
    error.clear();
    const int first = firstNumber(path, ending, numbering);
    for (int n = first; n < first + kNames; ++n) {
        std::filesystem::path aside = path.string() + ending + (n > 1 ? "-" + std::to_string(n) : std::string());
        // Made only when the name is free.
        const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // O_EXCL makes the check and the creation one step, so an existing copy is never
        // overwritten. EEXIST moves on to the next number, and any other failure ends the search.
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            error = std::error_code(errno, std::generic_category());
            return std::nullopt;
        }
        bool ok = true;
        // A write of 0 bytes ends the loop with ok false.
        for (std::size_t done = 0; ok && done < bytes.size();) {
            const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (written < 0 && errno == EINTR) continue;
            ok = written > 0;
            if (ok) done += static_cast<std::size_t>(written);
        }
        // fsync puts the copy on disk before it is reported as made.
        ok = ok && ::fsync(fd) == 0;
        // Falls back to EIO when errno holds no reason.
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
