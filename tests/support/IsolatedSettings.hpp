#pragma once
// Points the standard settings store and the data directory at a fresh
// temporary folder for the life of the object, with no registered defaults
// (on disk unless asked for in memory).

#include <filesystem>

#include "platform/Files.hpp"
#include "platform/SettingsStore.hpp"
#include "support/TemporaryDirectory.hpp"

class IsolatedSettings {
public:
    explicit IsolatedSettings(TemporaryDirectory::Medium medium = TemporaryDirectory::Medium::disk)
        : previous_(platform::Files::dataDirectory()), directory_(medium) {
        platform::Files::setDataDirectoryOverride(directory_.path());
        platform::SettingsStore::standard().reopen(settingsFile());
    }
    ~IsolatedSettings() {
        platform::Files::setDataDirectoryOverride(previous_);
        platform::SettingsStore::standard().reopen(previous_ / "settings.plist");
    }
    IsolatedSettings(const IsolatedSettings&) = delete;
    IsolatedSettings& operator=(const IsolatedSettings&) = delete;

    const std::filesystem::path& directory() const { return directory_.path(); }
    std::filesystem::path settingsFile() const { return directory_.path() / "settings.plist"; }
    /// Opens the store again from its file, as a new launch would.
    void relaunch() { platform::SettingsStore::standard().reopen(settingsFile()); }

private:
    std::filesystem::path previous_;
    TemporaryDirectory directory_;
};
