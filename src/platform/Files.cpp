#include "platform/Files.hpp"

#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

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

}  // namespace platform
