#pragma once
// A typed key-value store for settings and progress, kept in one XML
// property-list file per store.
//
// - Reads give the stored value, else the registered default, else the
//   type's zero (empty text is "nothing" for the optional reads). A stored
//   value of another kind than the read expects counts as absent.
// - Registered defaults live in memory only and are never written.
// - Floats are kept as 32-bit numbers: setFloat narrows, floatValue gives
//   the stored 32-bit value widened (0.15 reads back as 0.15000000596046448).
// - Every write reaches the disk before it returns (see
//   writePropertyListFile). A write that fails keeps the previous file,
//   keeps the new value in memory for this run, says so on the console and
//   returns false.
// - A file that cannot be read (not a property list, truncated, or no
//   dictionary at the top) is renamed to "<file>.unreadable" (numbered when
//   that name is taken) for inspection; the store then starts empty.
// - `synchronize` reloads the file when another process has changed it.
//
// Every member is safe from any thread.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/PlistValue.hpp"

namespace platform {

class SettingsStore {
public:
    /// The program's store: "settings.plist" in the data directory (see
    /// Files), opened on first use.
    static SettingsStore& standard();

    explicit SettingsStore(std::filesystem::path file);
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    /// Switches to another file: drops the values and the registered
    /// defaults of the old one and loads the new one. Meant for tests.
    void reopen(std::filesystem::path file);
    std::filesystem::path filePath() const;

    std::optional<PlistValue> object(const std::string& key) const;
    std::optional<std::string> string(const std::string& key) const;
    /// Integers, reals (truncated toward zero when they fit) and booleans.
    std::int64_t integer(const std::string& key) const;
    /// The value as a 32-bit float, widened.
    double floatValue(const std::string& key) const;
    double doubleValue(const std::string& key) const;
    /// Booleans, and numbers as "not zero".
    bool boolean(const std::string& key) const;
    std::optional<Date> date(const std::string& key) const;
    std::optional<PlistArray> array(const std::string& key) const;
    std::optional<PlistDictionary> dictionary(const std::string& key) const;

    bool set(const std::string& key, PlistValue value);
    bool setString(const std::string& key, std::string value) { return set(key, PlistValue(std::move(value))); }
    bool setInteger(const std::string& key, std::int64_t value) { return set(key, PlistValue(value)); }
    /// Stores the value narrowed to 32 bits.
    bool setFloat(const std::string& key, double value);
    bool setDouble(const std::string& key, double value) { return set(key, PlistValue(value)); }
    bool setBool(const std::string& key, bool value) { return set(key, PlistValue(value)); }
    bool setDate(const std::string& key, Date value) { return set(key, PlistValue(value)); }
    bool setArray(const std::string& key, PlistArray value) { return set(key, PlistValue(std::move(value))); }
    bool setDictionary(const std::string& key, PlistDictionary value) { return set(key, PlistValue(std::move(value))); }
    bool remove(const std::string& key);

    /// Adds to (or replaces entries of) the registered defaults.
    void registerDefaults(const PlistDictionary& defaults);

    /// Picks up changes another process made to the file. Returns false when
    /// the last write of this store did not reach the disk.
    bool synchronize();

    /// Grows whenever a value may have changed: a write, a removal, new
    /// defaults, or a (re)load of the file. A reader that keeps a value may
    /// keep it while the count stays the same.
    std::uint64_t changeCount() const { return changeCount_.load(std::memory_order_acquire); }

    /// When the last load found the file unreadable and kept it aside, the
    /// ending its name was given (".unreadable", ".unreadable-2", ...), once:
    /// the files that belong with the settings (the message archive) are kept
    /// aside under the same ending, so a new game starts clean and nothing is
    /// deleted. Later calls give nothing until another file is kept aside.
    std::optional<std::string> takeSetAsideSuffix();

private:
    struct FileStamp {
        std::uintmax_t inode = 0, size = 0;
        std::int64_t modified = 0;
        bool exists = false;
        bool operator==(const FileStamp&) const = default;
    };
    FileStamp stampLocked() const;
    void loadLocked();
    bool writeLocked();
    std::optional<PlistValue> lookupLocked(const std::string& key) const;

    mutable std::mutex mutex_;
    std::filesystem::path file_;
    PlistDictionary values_;
    PlistDictionary defaults_;
    FileStamp stamp_;
    bool lastWriteFailed_ = false;
    std::optional<std::string> setAsideSuffix_;
    std::atomic<std::uint64_t> changeCount_{0};
};

/// A 64-bit number narrowed to the nearest 32-bit float and widened again;
/// values beyond the float range become infinities.
double roundedToFloat(double value);

}  // namespace platform
