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
// - Memory is the master. A setter changes memory at once and returns; the
//   change is written on the serial queue soon after, in call order, several
//   pending changes written together as the latest state. A write appends
//   what changed since the last one to the journal beside the file
//   ("<file>.journal", see SettingsJournal) and syncs it once; now and then
//   (no journal yet, the journal grown past twice the file or 64 KiB, a
//   journal cut off by a crash, another writer's change, the store closed
//   with changes in its journal) the file itself is written whole instead
//   (temp file, fsync, rename, folder fsync: see writePropertyListFile) and
//   the journal starts again after it. A load reads the file and replays
//   its journal, so the values after a write are the same either way.
//   `flush` writes what is pending and waits for it; the program calls it
//   when it resigns active, goes to the background or ends, so a kill loses
//   at most the changes of the last moment (the write in flight) and the
//   file is always the old or the new one. A write that fails keeps what
//   the disk held, keeps the new value in memory for this run, says so on
//   the console (once, until a write succeeds again) and makes `synchronize`
//   and `flush` return false; the next write is a whole one.
// - A journal damaged before its end (not merely a write cut off at its
//   end) is replayed up to the damage; it is kept aside as
//   "<file>.journal.broken" (numbered, the newest three kept), one console
//   line says how many changes were not applied, and the next write is a
//   whole one.
// - A read takes only a short in-memory lock and never touches the disk.
//   The file is checked for another process's changes when the program
//   becomes active (`reloadIfChanged`) and, on a background queue, at most
//   once a second when `synchronize` is called; a change is taken in only
//   while this store has nothing pending.
// - A file that cannot be read (not a property list, truncated, no
//   dictionary at the top, or values the content check refuses) is renamed to "<file>.unreadable" (numbered when
//   that name is taken) for inspection; the store then starts empty.
// - A store made without a file keeps its values in memory only (tools and
//   tests that must never touch a person's saved game).
//
// Every member is safe from any thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>
#include <optional>
#include <string>

#include "platform/NotificationCenter.hpp"
#include "platform/PlistValue.hpp"
#include "platform/SettingsJournal.hpp"

namespace platform {

class SettingsStore {
public:
    /// The stored values; each is replaced whole, never changed in place.
    using Values = SettingsJournal::Values;

    /// The shared store. Where the program is put together it is opened on
    /// the player's file (`openStandard`); everywhere else (tools, tests) it
    /// starts in memory only, so a build or a test never reads, writes or
    /// moves aside a person's saved game.
    static SettingsStore& standard();
    /// Opens the shared store on `file` (the program's composition root).
    static SettingsStore& openStandard(const std::filesystem::path& file);

    /// A store kept in memory only.
    SettingsStore();
    explicit SettingsStore(std::filesystem::path file);
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;
    /// Writes what is pending before it goes.
    ~SettingsStore();

    /// Switches to another file (an empty path: memory only): writes what is
    /// pending to the old one, drops the values and the registered defaults
    /// and loads the new one.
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
    /// The value stored under the key itself (no registered default), shared
    /// rather than copied; a later write puts a new value in its place, so a
    /// caller can tell by the pointer whether the entry was replaced.
    std::shared_ptr<const PlistValue> entry(const std::string& key) const;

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

    /// Never waits for the disk: returns false when the last write of this
    /// store did not reach it, and at most once a second has the file checked
    /// on a background queue for another process's changes.
    bool synchronize();
    /// Takes in another process's changes to the file now (the program calls
    /// it when it becomes active). Nothing changes while a write is pending.
    void reloadIfChanged();
    /// Writes what is pending, waiting for a write already running; returns
    /// false when the file could not be written.
    bool flush();
    /// Flushes when `center` posts that the program resigns active, goes to
    /// the background or ends, and reloads a changed file when it becomes
    /// active, for as long as this store lives.
    void followApplicationLife(NotificationCenter& center);

    /// A check of the values a file holds, for what the program cannot go on
    /// from: gives the reason, or nothing when they are fine. A file the
    /// check refuses is treated as an unreadable one (kept aside, the store
    /// starts empty, `takeSetAsideSuffix` gives its ending). Set it before
    /// the file is opened; it stays across `reopen`.
    using ContentCheck = std::function<std::optional<std::string>(const PlistDictionary&)>;
    void setContentCheck(ContentCheck check);

    /// From now on the file is only read: changes stay in memory for this
    /// run (a data folder on a read-only file system). `reopen` ends it.
    void setReadOnly();
    bool isReadOnly() const;

    /// Called on the writing thread before every write of the file, with no
    /// lock of the readers held: lets a test hold a write up.
    void setBeforeWriteHook(std::function<void()> hook);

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
    struct Writer;
    /// What the disk holds: the file's values with its journal replayed.
    struct Stored;
    static FileStamp stampOf(const std::filesystem::path& file);
    static std::filesystem::path journalPath(const std::filesystem::path& file);
    static Stored readStored(const std::filesystem::path& file);
    void loadLocked();
    /// Takes in what was read (a readable, accepted file).
    void takeStoredLocked(Stored&& stored);
    void changedLocked();
    /// A background write appends to the journal when it can; a closing
    /// one also writes the file whole when the journal holds changes.
    enum class WriteKind { background, closing };
    // With Writer::writing held.
    void writeIfBehind(WriteKind kind = WriteKind::background);
    void reloadIfDiskChanged();
    std::optional<PlistValue> lookupLocked(const std::string& key) const;

    mutable std::mutex mutex_;  // guards the members below; never held over the disk
    std::filesystem::path file_;
    Values values_;
    PlistDictionary defaults_;
    FileStamp stamp_, journalStamp_;
    /// The values the disk holds as this store last wrote or read them.
    Values writtenValues_;
    /// The journal header that continues the file as it is; empty when
    /// there is no readable file (the next write is a whole one).
    std::string journalHeader_;
    /// The journal's length as this store left it; 0 when the next append
    /// starts it.
    std::uintmax_t journalSize_ = 0, fileSize_ = 0;
    bool wholeWriteNext_ = false;
    /// This store appended to the journal since the file was last written.
    bool journalHasOwnChanges_ = false;
    std::uint64_t generation_ = 0, writtenGeneration_ = 0;
    bool writeQueued_ = false, checkQueued_ = false;
    std::chrono::steady_clock::time_point lastCheck_{};
    std::function<void()> beforeWrite_;
    ContentCheck contentCheck_;
    bool lastWriteFailed_ = false;
    bool readOnly_ = false;
    std::shared_ptr<Writer> writer_;
    std::vector<ObserverToken> lifeObservers_;
    std::optional<std::string> setAsideSuffix_;
    std::atomic<std::uint64_t> changeCount_{0};
};

/// A 64-bit number narrowed to the nearest 32-bit float and widened again;
/// values beyond the float range become infinities.
double roundedToFloat(double value);

}  // namespace platform
