/*
 * Looks up a sound file by base name in one folder, trying the extensions in fixed order. A mutex
 * guards the replaceable folder, and the folder is copied under the lock so the file checks run
 * unlocked.
 */
#include "audio/AudioFileLookup.hpp"

#include <array>
#include <mutex>
#include <string>

#include "platform/Files.hpp"

namespace {
std::mutex directoryMutex;
std::optional<std::filesystem::path>& directoryOverride() {
    static std::optional<std::filesystem::path> directory;
    return directory;
}
}  // namespace

std::optional<std::filesystem::path> audioFileURL(std::string_view baseName) {
    // A slash and the bare names "." and ".." are refused before any path is built.
    if (baseName.empty() || baseName.find('/') != std::string_view::npos || baseName == "." || baseName == "..")
        return std::nullopt;
    std::filesystem::path directory;
    {
        std::lock_guard lock(directoryMutex);
        directory = directoryOverride().value_or(platform::Files::resourceDirectory() / "sounds");
    }
    static constexpr std::array<std::string_view, 5> extensions{"mp3", "wav", "aiff", "m4a", "mp4"};
    for (auto extension : extensions) {
        std::string name(baseName);
        name += '.';
        name += extension;
        auto path = directory / name;
        std::error_code error;
        // With the error_code overload, a failed check counts as absent instead of throwing. For
        // example, "click" tries click.mp3 and then click.wav, and the first regular file is
        // returned.
        if (std::filesystem::is_regular_file(path, error)) return path;
    }
    return std::nullopt;
}

void setAudioFileDirectory(std::optional<std::filesystem::path> directory) {
    std::lock_guard lock(directoryMutex);
    directoryOverride() = std::move(directory);
}
