#pragma once
// Finds a sound or music file by base name: "<name>.mp3", then ".wav",
// ".aiff", ".m4a" and ".mp4" in the sounds folder of the resources; the first
// that exists wins. The base name is used as it is (blanks, dots and
// underscores included); a name that would leave the folder finds nothing.

#include <filesystem>
#include <optional>
#include <string_view>

std::optional<std::filesystem::path> audioFileURL(std::string_view baseName);

/// Replaces the folder searched (tests); nothing restores the default, which
/// is the "sounds" folder of platform::Files::resourceDirectory().
void setAudioFileDirectory(std::optional<std::filesystem::path> directory);
