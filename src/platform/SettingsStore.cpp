/*
 * Keeps the settings as a map of key to shared, never-modified values in memory, with registered
 * defaults looked up behind them, and persists them to an XML property list file plus a journal of
 * changes beside it. Changes bump a generation and queue one write on a serial queue. That write
 * either appends a journal record for the difference from what was last written, or rewrites the
 * whole file atomically and starts a new journal. Other writers are detected by comparing stat
 * stamps, and a reload happens only when nothing of this store is pending. `writer_->writing`
 * serialises writes and reloads and is always taken before `mutex_`, which guards the fields.
 */
#include "platform/SettingsStore.hpp"

#include <algorithm>
#include <utility>

#include <cmath>
#include <limits>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Application.hpp"
#include "platform/Console.hpp"
#include "platform/DispatchQueue.hpp"
#include "platform/Files.hpp"
#include "platform/PropertyList.hpp"

namespace platform {

// Rounds to the nearest float but keeps a double, so 0.1 comes back as 0.100000001490116… and NaN
// passes through unchanged.
double roundedToFloat(double value) {
    if (std::isnan(value)) return value;
    constexpr double kMax = std::numeric_limits<float>::max();
    // Out of float range, a plain cast is undefined, so overflow is decided by hand here.
    if (value > kMax || value < -kMax) {
        // Values that round to the largest float still do; beyond, infinity.
        const float nearest = std::nextafter(std::numeric_limits<float>::max(), 0.0f);
        const double halfStep = (static_cast<double>(std::numeric_limits<float>::max()) - nearest) / 2;
        // Round-to-nearest: anything less than half the last float step above the maximum still
        // rounds down to the maximum.
        if (std::fabs(value) < kMax + halfStep) return value > 0 ? kMax : -kMax;
        return value > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    }
    // Inside the range the narrowing cast rounds, and widening back is exact.
    return static_cast<double>(static_cast<float>(value));
}

// Serialises the writes of one store and outlives it: work still queued for
// a store that is gone finds no owner and does nothing.
struct SettingsStore::Writer {
    // Held by every write, reload and close of this store; where `mutex_` is also needed it is
    // taken after this.
    std::mutex writing;
    // Set by the constructor and cleared by the destructor under `writing`, so a queued closure
    // that checks it under `writing` never reaches a destroyed store.
    SettingsStore* owner = nullptr;
};

namespace {
std::mutex standardMutex;
// Created on the first call to `standard()` and never deleted.
SettingsStore* standardStore = nullptr;

// Each value gets its own shared pointer, which later writes compare to skip unchanged entries.
SettingsStore::Values sharedValues(PlistDictionary&& dictionary) {
    SettingsStore::Values values;
    for (auto& [key, value] : dictionary) values.emplace(key, std::make_shared<const PlistValue>(std::move(value)));
    return values;
}

/// The journal may grow to this, or to twice the file when that is more,
/// before the file is written whole again.
constexpr std::uintmax_t kJournalFloor = 64 * 1024;

// A newly created name is durable only once its folder is synced; a folder that cannot be opened
// is silently skipped.
void syncFolderOf(const std::filesystem::path& file) {
    const auto folder = file.parent_path();
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

/// Makes the journal hold exactly `bytes` (a header, perhaps a record);
/// false with the reason in `error` when a step failed. A new journal's
/// name reaches the disk before this returns; its bytes only with `sync`.
bool startJournal(const std::filesystem::path& journal, const std::string& bytes, bool sync, std::string& error) {
    // Checked before the open, which would create the file.
    const bool existed = ::access(journal.c_str(), F_OK) == 0;
    // O_TRUNC: whatever an older journal held is replaced by `bytes`.
    const int fd = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot open " + journal.string() + ": " + std::strerror(errno);
        return false;
    }
    bool ok = true;
    // Retries partial writes and EINTR; a write that makes no progress ends the loop as a failure.
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // The data sync runs only when asked; the error text reports errno from whichever step failed.
    ok = ok && (!sync || ::fdatasync(fd) == 0);
    if (!ok) error = "cannot write " + journal.string() + ": " + std::strerror(errno);
    ::close(fd);
    // Only a name that did not exist before needs the folder sync.
    if (ok && !existed) syncFolderOf(journal);
    return ok;
}

/// Appends to a journal that is `size` bytes long and syncs it.
bool appendToJournal(const std::filesystem::path& journal, std::uintmax_t size, const std::string& record,
                     std::string& error) {
    const int fd = Files::writeInPlace(journal, size, size, record);
    if (fd < 0) {
        error = "cannot append to " + journal.string();
        return false;
    }
    // The record must be on disk before the write counts as done, since the in-memory journal size
    // is advanced on success.
    const bool ok = ::fdatasync(fd) == 0;
    if (!ok) error = "cannot sync " + journal.string() + ": " + std::strerror(errno);
    ::close(fd);
    return ok;
}
}  // namespace

// What one read of the file and journal found, gathered without `mutex_` and then taken over by
// `takeStoredLocked`.
struct SettingsStore::Stored {
    bool fileExists = false;
    /// The values; nothing when the file cannot be read (see `error`).
    std::optional<PlistDictionary> values;
    std::string error;
    std::string journalHeader;
    std::uintmax_t fileSize = 0, journalSize = 0;
    // Set when the journal did not end cleanly, so the next write rewrites the file instead of
    // appending after a broken tail.
    bool wholeWriteNext = false;
    /// The journal stopped at damage (not at a write cut off at its end).
    bool journalDamaged = false;
    std::size_t recordsApplied = 0, recordsNotApplied = 0;
    FileStamp stamp, journalStamp;
};

std::filesystem::path SettingsStore::journalPath(const std::filesystem::path& file) {
    // For example "s.plist" gives "s.plist.journal".
    return file.string() + ".journal";
}

SettingsStore::Stored SettingsStore::readStored(const std::filesystem::path& file) {
    Stored stored;
    // The stamps before the reads: a change meanwhile shows at the next check.
    stored.stamp = stampOf(file);
    stored.journalStamp = stampOf(journalPath(file));
    stored.fileExists = stored.stamp.exists;
    // A missing file is an empty set of values, not an error.
    if (!stored.fileExists) {
        stored.values = PlistDictionary{};
        return stored;
    }
    const auto bytes = Files::readFile(file, stored.error);
    // Read, parse and shape failures leave `values` empty with `error` set; the caller moves the
    // file aside.
    if (!bytes) return stored;
    auto value = parsePropertyList(*bytes, &stored.error);
    if (!value) return stored;
    if (!value->isDictionary()) {
        stored.error = "it holds no dictionary";
        return stored;
    }
    stored.values = std::move(*value->dictionary());
    stored.fileSize = bytes->size();
    // Computed from the exact bytes read, so it matches only this version of the file.
    stored.journalHeader = SettingsJournal::header(*bytes);
    std::string ignored;
    // A journal that cannot be read is treated as absent.
    const auto journal = stored.journalStamp.exists ? Files::readFile(journalPath(file), ignored) : std::nullopt;
    if (!journal) return stored;  // the next write starts it
    const auto replay = SettingsJournal::replay(*bytes, *journal, *stored.values);
    // With a mismatched header, `journalSize` stays 0, so the next journal write truncates it and
    // starts over.
    if (!replay.continuesFile) return stored;  // it belongs to an older file
    // A clean journal is appended to from its current end.
    if (replay.clean) stored.journalSize = journal->size();
    else stored.wholeWriteNext = true;  // a write cut off: nothing may follow it
    stored.journalDamaged = replay.damaged;
    stored.recordsApplied = replay.records;
    stored.recordsNotApplied = replay.recordsNotApplied;
    return stored;
}

SettingsStore& SettingsStore::standard() {
    std::lock_guard lock(standardMutex);
    if (!standardStore) standardStore = new SettingsStore();
    return *standardStore;
}

SettingsStore& SettingsStore::openStandard(const std::filesystem::path& file) {
    SettingsStore& store = standard();
    // `reopen` first writes what the store held for its previous file.
    store.reopen(file);
    return store;
}

// The writer exists before anything can queue work that names it.
SettingsStore::SettingsStore() : writer_(std::make_shared<Writer>()) { writer_->owner = this; }

SettingsStore::SettingsStore(std::filesystem::path file) : SettingsStore() {
    std::lock_guard lock(mutex_);
    file_ = std::move(file);
    // Loaded under `mutex_` before any write of this store can be queued.
    loadLocked();
}

SettingsStore::~SettingsStore() {
    lifeObservers_.clear();
    std::lock_guard writing(writer_->writing);
    // The last pending changes are written whole, and then the owner is cleared, so work still
    // queued does nothing.
    writeIfBehind(WriteKind::closing);
    writer_->owner = nullptr;
}

void SettingsStore::reopen(std::filesystem::path file) {
    std::lock_guard writing(writer_->writing);
    // The old file gets its pending changes before the path changes; `writeIfBehind` takes
    // `mutex_` itself, so it is locked only afterwards.
    writeIfBehind(WriteKind::closing);
    std::lock_guard lock(mutex_);
    file_ = std::move(file);
    // Defaults, the failure flag and read-only are reset, while the content check and the write
    // hook stay.
    defaults_.clear();
    lastWriteFailed_ = false;
    readOnly_ = false;
    loadLocked();
}

std::optional<std::string> SettingsStore::takeSetAsideSuffix() {
    std::lock_guard lock(mutex_);
    // Handed out once: a second call returns nothing until another load sets a file aside.
    return std::exchange(setAsideSuffix_, std::nullopt);
}

std::filesystem::path SettingsStore::filePath() const {
    std::lock_guard lock(mutex_);
    return file_;
}

SettingsStore::FileStamp SettingsStore::stampOf(const std::filesystem::path& file) {
    struct stat info {};
    // An empty path or a failed stat gives the default stamp, which marks the file as absent.
    if (file.empty() || ::stat(file.c_str(), &info) != 0) return FileStamp{};
    // A rename over the file changes the inode, and an in-place edit changes the size or the
    // nanosecond modification time.
    return FileStamp{static_cast<std::uintmax_t>(info.st_ino), static_cast<std::uintmax_t>(info.st_size),
                     static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec, true};
}

void SettingsStore::loadLocked() {
    changeCount_.fetch_add(1, std::memory_order_acq_rel);
    setAsideSuffix_.reset();
    values_.clear();
    writtenValues_.clear();
    journalHeader_.clear();
    journalSize_ = fileSize_ = 0;
    wholeWriteNext_ = journalHasOwnChanges_ = false;
    // The freshly loaded state counts as written, so no write is pending.
    writtenGeneration_ = ++generation_;
    stamp_ = journalStamp_ = FileStamp{};
    if (file_.empty()) return;
    // Called with the writer held or before it ever ran: no write of ours is
    // making the temporary file now.
    Files::removeStaleTemporary(file_);
    Stored stored = readStored(file_);
    if (stored.values) {
        // A non-empty reason from the content check refuses the values just as a parse error
        // would.
        auto refused = contentCheck_ ? contentCheck_(*stored.values) : std::nullopt;
        if (!refused) return takeStoredLocked(std::move(stored));
        stored.error = std::move(*refused);
    }
    // Without a file there is nothing to keep aside; the empty values are taken.
    if (!stored.fileExists) return takeStoredLocked(std::move(stored));
    // Keep the unreadable file (and its journal) for inspection and start
    // from the defaults.
    std::error_code ec;
    if (const auto aside = Files::moveAside(file_, ".unreadable", ec)) {
        // The suffix is what `moveAside` appended to the name; the journal is moved with the same
        // suffix so the pair stays matched.
        setAsideSuffix_ = aside->string().substr(file_.string().size());
        std::error_code ignored;
        if (std::filesystem::exists(journalPath(file_), ignored))
            Files::moveAside(journalPath(file_), *setAsideSuffix_, ignored);
        console("Settings: the settings file " + file_.string() + " cannot be read (" + stored.error + "); kept as " +
                aside->string() + ", the defaults are used");
    } else {
        console("Settings: the settings file " + file_.string() + " cannot be read (" + stored.error +
                ") nor moved aside (" + ec.message() + "); the defaults are used");
    }
    // Stamps of what is now on disk, so a later check reloads only when the files change again.
    stamp_ = stampOf(file_);
    journalStamp_ = stampOf(journalPath(file_));
}

void SettingsStore::takeStoredLocked(Stored&& stored) {
    // For example, 3 records applied and 1 not applied gives "damaged after 3 changes; 1 change
    // was not applied … from before it".
    if (stored.journalDamaged) {
        // The values stop at the damage; what came after it stays in the
        // journal kept aside, and the next write starts a new one.
        const auto journal = journalPath(file_);
        std::error_code ec;
        const auto aside = Files::moveAside(journal, ".broken", ec, Files::Numbering::afterHighest);
        std::string line = "Settings: the journal " + journal.string() + " is damaged after " +
                           std::to_string(stored.recordsApplied) + " changes; " +
                           std::to_string(stored.recordsNotApplied) +
                           (stored.recordsNotApplied == 1 ? " change was" : " changes were") +
                           " not applied and the settings go on from before " +
                           (stored.recordsNotApplied == 1 ? "it" : "them");
        if (aside) {
            line += "; the journal is kept as " + aside->string();
            Files::pruneCopiesAside(journal, ".broken");
        } else {
            line += "; the journal could not be kept aside (" + ec.message() +
                    "), so nothing is saved in this run and it stays as it is";
        }
        console(line);
        stored.journalStamp = stampOf(journal);
        // The journal has moved away, so the next write is a whole one that starts a new journal.
        stored.journalSize = 0;
        stored.wholeWriteNext = true;
        // If the journal could not be moved, writing would overwrite the only copy of the
        // unapplied records.
        if (!aside) readOnly_ = true;  // never write over the only copy of what it holds
    }
    values_ = sharedValues(std::move(*stored.values));
    // Sharing the pointers lets `SettingsJournal::record` skip every entry whose pointer is
    // unchanged.
    writtenValues_ = values_;
    journalHeader_ = std::move(stored.journalHeader);
    journalSize_ = stored.journalSize;
    fileSize_ = stored.fileSize;
    wholeWriteNext_ = stored.wholeWriteNext;
    journalHasOwnChanges_ = false;
    stamp_ = stored.stamp;
    journalStamp_ = stored.journalStamp;
}

void SettingsStore::changedLocked() {
    changeCount_.fetch_add(1, std::memory_order_acq_rel);
    ++generation_;
    // At most one write is queued; it snapshots the values when it runs, so later changes ride
    // along with it.
    if (file_.empty() || readOnly_ || writeQueued_) return;
    writeQueued_ = true;
    // Captures the shared writer rather than `this`, so a store destroyed before this runs is not
    // touched.
    serialQueue().async([writer = writer_] {
        std::lock_guard writing(writer->writing);
        if (writer->owner) writer->owner->writeIfBehind();
    });
}

void SettingsStore::writeIfBehind(WriteKind kind) {
    Values snapshot, written;
    std::filesystem::path file;
    std::uint64_t generation = 0;
    std::function<void()> hook;
    std::string header;
    std::uintmax_t journalSize = 0, fileSize = 0;
    bool whole = false, behind = false, appended = false, failedBefore = false;
    FileStamp stamp, journalStamp;
    {
        std::lock_guard lock(mutex_);
        // Cleared first, so a change made after this snapshot queues another write.
        writeQueued_ = false;
        if (file_.empty() || readOnly_) return;
        failedBefore = lastWriteFailed_;
        behind = generation_ != writtenGeneration_;
        // A store that closes leaves its file whole when it wrote changes to
        // the journal, unless another writer changed the files since.
        if (!behind && !(kind == WriteKind::closing && journalHasOwnChanges_ && !lastWriteFailed_)) return;
        snapshot = values_;
        written = writtenValues_;
        file = file_;
        generation = generation_;
        hook = beforeWrite_;
        header = journalHeader_;
        journalSize = journalSize_;
        fileSize = fileSize_;
        stamp = stamp_;
        journalStamp = journalStamp_;
        // Whole when the journal tail is unusable, no header is known, the store is closing, or
        // the journal outgrew its limit. With a 40 KiB file the limit is 80 KiB; with a 10 KiB
        // file it is 64 KiB.
        whole = wholeWriteNext_ || header.empty() || kind == WriteKind::closing ||
                journalSize > std::max(kJournalFloor, 2 * fileSize);
    }
    const auto journal = journalPath(file);
    // Compared without the lock against the stamps this store last wrote or read.
    const bool changedElsewhere = stampOf(file) != stamp || stampOf(journal) != journalStamp;
    // Nothing of this store is pending: another writer's change stays.
    if (!behind && changedElsewhere) return;
    // The hook runs with `writing` held but without `mutex_`.
    if (hook) hook();
    // Another writer's change to the files: this store's values are written
    // whole over it, as the latest state.
    if (changedElsewhere) whole = true;

    std::string error;
    bool ok = true;
    std::string fileBytes;
    std::optional<std::string> record;
    if (!whole) {
        // Nothing differs, for example a key set again to an equal value: no record is written,
        // yet the generation still counts as written.
        record = SettingsJournal::record(written, snapshot);
        if (record) {
            // A journal of size 0 is created with the header and the record and synced; otherwise
            // the record is appended at the known end.
            ok = journalSize == 0 ? startJournal(journal, header + *record, true, error)
                                  : appendToJournal(journal, journalSize, *record, error);
            // For example, a 60-byte header plus a 100-byte record leaves the journal at 160
            // bytes.
            if (ok) journalSize = (journalSize == 0 ? header.size() : journalSize) + record->size();
            appended = ok;
        }
    } else {
        // The values themselves are never changed in place: this copy of the
        // pointers lets the readers go on while the text is made.
        PlistDictionary dictionary;
        for (const auto& [key, value] : snapshot) dictionary.emplace(key, *value);
        fileBytes = propertyListXml(PlistValue(std::move(dictionary)));
        ok = writeFileAtomically(file, fileBytes, &error);
        if (ok) {
            header = SettingsJournal::header(fileBytes);
            fileSize = fileBytes.size();
            // The file holds everything now; a journal that could not be
            // started is started by the next write.
            std::string journalError;
            // The journal is started without a sync; on failure its size stays 0, so the next
            // record starts it again with the header.
            journalSize = startJournal(journal, header, false, journalError) ? header.size() : 0;
        }
    }
    // Reports only the first failure of a run and the first success after it.
    if (!ok && !failedBefore) console("Settings: the settings were not saved: " + error);
    if (ok && failedBefore) console("Settings: the settings are saved again");
    // Taken before the lock, after this store's own write, so that write is not later mistaken for
    // another writer's.
    const FileStamp newStamp = stampOf(file), newJournalStamp = stampOf(journal);
    std::lock_guard lock(mutex_);
    // A reopen in the meantime made this result belong to another file.
    if (file != file_) return;
    lastWriteFailed_ = !ok;
    if (!ok) {
        // The generation is not advanced, so the store stays behind and the next attempt writes
        // whole.
        wholeWriteNext_ = true;
        return;
    }
    writtenGeneration_ = generation;
    writtenValues_ = std::move(snapshot);
    journalHeader_ = std::move(header);
    journalSize_ = journalSize;
    fileSize_ = fileSize;
    wholeWriteNext_ = false;
    // A whole write leaves a journal without changes; an append marks it as holding this store's
    // changes.
    journalHasOwnChanges_ = whole ? false : (journalHasOwnChanges_ || appended);
    stamp_ = newStamp;
    journalStamp_ = newJournalStamp;
}

bool SettingsStore::flush() {
    std::lock_guard writing(writer_->writing);
    writeIfBehind();
    std::lock_guard lock(mutex_);
    // True when the last write succeeded, and also when nothing was pending and no earlier write
    // had failed.
    return !lastWriteFailed_;
}

void SettingsStore::setContentCheck(ContentCheck check) {
    std::lock_guard lock(mutex_);
    contentCheck_ = std::move(check);
}

void SettingsStore::setReadOnly() {
    std::lock_guard lock(mutex_);
    readOnly_ = true;
}

bool SettingsStore::isReadOnly() const {
    std::lock_guard lock(mutex_);
    return readOnly_;
}

void SettingsStore::setBeforeWriteHook(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    beforeWrite_ = std::move(hook);
}

void SettingsStore::reloadIfChanged() {
    // Holding the writer keeps this store's own write from running meanwhile.
    std::lock_guard writing(writer_->writing);
    reloadIfDiskChanged();
}

void SettingsStore::reloadIfDiskChanged() {
    std::filesystem::path file;
    FileStamp known, knownJournal;
    {
        std::lock_guard lock(mutex_);
        // Reloads only when nothing of this store is pending and its last write did not fail, so
        // memory is never overwritten.
        if (file_.empty() || readOnly_ || generation_ != writtenGeneration_ || lastWriteFailed_) return;
        file = file_;
        known = stamp_;
        knownJournal = journalStamp_;
    }
    // Unchanged stamps on both files mean there is nothing to read.
    if (stampOf(file) == known && stampOf(journalPath(file)) == knownJournal) return;
    Stored stored = readStored(file);
    std::lock_guard lock(mutex_);
    // Memory is the master: a change made meanwhile keeps it.
    if (file != file_ || generation_ != writtenGeneration_) return;
    // Refused or unreadable content goes through `loadLocked`, which reads again and moves the
    // file aside.
    if (!stored.values || (contentCheck_ && contentCheck_(*stored.values))) {
        loadLocked();  // keeps the unreadable file aside
        return;
    }
    takeStoredLocked(std::move(stored));
    // The reloaded state counts as written, and the change count tells readers that the values
    // moved.
    writtenGeneration_ = ++generation_;
    changeCount_.fetch_add(1, std::memory_order_acq_rel);
}

void SettingsStore::followApplicationLife(NotificationCenter& center) {
    // Each closure captures `this`, which the destructor handles by clearing `lifeObservers_`
    // before anything else.
    const auto flushNow = [this](const Notification&) { flush(); };
    lifeObservers_.push_back(center.addObserver(Application::willResignActiveNotification, nullptr, flushNow));
    lifeObservers_.push_back(center.addObserver(Application::didEnterBackgroundNotification, nullptr, flushNow));
    // A program that ends leaves its file whole, as a closing store does,
    // so that the file alone holds everything.
    lifeObservers_.push_back(center.addObserver(Application::willTerminateNotification, nullptr,
                                                [this](const Notification&) {
                                                    std::lock_guard writing(writer_->writing);
                                                    writeIfBehind(WriteKind::closing);
                                                }));
    lifeObservers_.push_back(center.addObserver(Application::didBecomeActiveNotification, nullptr,
                                                [this](const Notification&) { reloadIfChanged(); }));
}

std::optional<PlistValue> SettingsStore::lookupLocked(const std::string& key) const {
    // Stored values take precedence over the registered defaults.
    if (auto v = values_.find(key); v != values_.end()) return *v->second;
    if (auto v = lookup(defaults_, key)) return *v;
    return std::nullopt;
}

std::optional<PlistValue> SettingsStore::object(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return lookupLocked(key);
}

std::optional<std::string> SettingsStore::string(const std::string& key) const {
    auto v = object(key);
    if (!v || !v->isString()) return std::nullopt;
    return *v->string();
}

std::int64_t SettingsStore::integer(const std::string& key) const {
    auto v = object(key);
    // Only numbers and booleans convert; a string or a missing key gives 0.
    if (!v || !(v->isNumber() || v->isBool())) return 0;
    return v->integer().value_or(0);
}

double SettingsStore::floatValue(const std::string& key) const { return roundedToFloat(doubleValue(key)); }

double SettingsStore::doubleValue(const std::string& key) const {
    auto v = object(key);
    if (!v || !(v->isNumber() || v->isBool())) return 0;
    return v->real().value_or(0);
}

bool SettingsStore::boolean(const std::string& key) const {
    auto v = object(key);
    if (!v || !(v->isNumber() || v->isBool())) return false;
    return v->boolean().value_or(false);
}

std::optional<Date> SettingsStore::date(const std::string& key) const {
    auto v = object(key);
    return v ? v->date() : std::nullopt;
}

std::optional<PlistArray> SettingsStore::array(const std::string& key) const {
    auto v = object(key);
    if (!v || !v->isArray()) return std::nullopt;
    return std::move(*v->array());
}

std::optional<PlistDictionary> SettingsStore::dictionary(const std::string& key) const {
    auto v = object(key);
    if (!v || !v->isDictionary()) return std::nullopt;
    return std::move(*v->dictionary());
}

std::shared_ptr<const PlistValue> SettingsStore::entry(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto v = values_.find(key);
    return v == values_.end() ? nullptr : v->second;
}

bool SettingsStore::set(const std::string& key, PlistValue value) {
    std::lock_guard lock(mutex_);
    // The pointer is always replaced, even for an equal value, and the journal record later
    // compares by value.
    values_[key] = std::make_shared<const PlistValue>(std::move(value));
    changedLocked();
    return true;
}

bool SettingsStore::setFloat(const std::string& key, double value) {
    return set(key, PlistValue(roundedToFloat(value)));
}

bool SettingsStore::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    // Removing an absent key changes nothing and queues no write.
    if (values_.erase(key) == 0) return true;
    changedLocked();
    return true;
}

void SettingsStore::registerDefaults(const PlistDictionary& defaults) {
    std::lock_guard lock(mutex_);
    // Later registrations override earlier ones; defaults are never written and do not advance the
    // generation.
    for (const auto& [key, value] : defaults) defaults_[key] = value;
    changeCount_.fetch_add(1, std::memory_order_acq_rel);
}

bool SettingsStore::synchronize() {
    constexpr auto kCheckInterval = std::chrono::seconds(1);
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    // Schedules at most one disk check per second, and only when none is already queued.
    if (!file_.empty() && !checkQueued_ && now - lastCheck_ >= kCheckInterval) {
        checkQueued_ = true;
        lastCheck_ = now;
        globalQueue(QualityOfService::Utility).async([writer = writer_] {
            std::lock_guard writing(writer->writing);
            if (!writer->owner) return;
            SettingsStore& store = *writer->owner;
            {
                std::lock_guard lock(store.mutex_);
                // Cleared before the check runs, so a later `synchronize` may schedule the next
                // one.
                store.checkQueued_ = false;
            }
            store.reloadIfDiskChanged();
        });
    }
    return !lastWriteFailed_;
}

}  // namespace platform
