#include "platform/SettingsStore.hpp"

#include <utility>

#include <cmath>
#include <limits>

#include <sys/stat.h>

#include "platform/Application.hpp"
#include "platform/Console.hpp"
#include "platform/DispatchQueue.hpp"
#include "platform/Files.hpp"
#include "platform/PropertyList.hpp"

namespace platform {

double roundedToFloat(double value) {
    if (std::isnan(value)) return value;
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax || value < -kMax) {
        // Values that round to the largest float still do; beyond, infinity.
        const float nearest = std::nextafter(std::numeric_limits<float>::max(), 0.0f);
        const double halfStep = (static_cast<double>(std::numeric_limits<float>::max()) - nearest) / 2;
        if (std::fabs(value) < kMax + halfStep) return value > 0 ? kMax : -kMax;
        return value > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    }
    return static_cast<double>(static_cast<float>(value));
}

// Serialises the writes of one store and outlives it: work still queued for
// a store that is gone finds no owner and does nothing.
struct SettingsStore::Writer {
    std::mutex writing;
    SettingsStore* owner = nullptr;
};

namespace {
std::mutex standardMutex;
SettingsStore* standardStore = nullptr;

SettingsStore::Values sharedValues(PlistDictionary&& dictionary) {
    SettingsStore::Values values;
    for (auto& [key, value] : dictionary) values.emplace(key, std::make_shared<const PlistValue>(std::move(value)));
    return values;
}
}  // namespace

SettingsStore& SettingsStore::standard() {
    std::lock_guard lock(standardMutex);
    if (!standardStore) standardStore = new SettingsStore();
    return *standardStore;
}

SettingsStore& SettingsStore::openStandard(const std::filesystem::path& file) {
    SettingsStore& store = standard();
    store.reopen(file);
    return store;
}

SettingsStore::SettingsStore() : writer_(std::make_shared<Writer>()) { writer_->owner = this; }

SettingsStore::SettingsStore(std::filesystem::path file) : SettingsStore() {
    std::lock_guard lock(mutex_);
    file_ = std::move(file);
    loadLocked();
}

SettingsStore::~SettingsStore() {
    lifeObservers_.clear();
    std::lock_guard writing(writer_->writing);
    writeIfBehind();
    writer_->owner = nullptr;
}

void SettingsStore::reopen(std::filesystem::path file) {
    std::lock_guard writing(writer_->writing);
    writeIfBehind();
    std::lock_guard lock(mutex_);
    file_ = std::move(file);
    defaults_.clear();
    lastWriteFailed_ = false;
    loadLocked();
}

std::optional<std::string> SettingsStore::takeSetAsideSuffix() {
    std::lock_guard lock(mutex_);
    return std::exchange(setAsideSuffix_, std::nullopt);
}

std::filesystem::path SettingsStore::filePath() const {
    std::lock_guard lock(mutex_);
    return file_;
}

SettingsStore::FileStamp SettingsStore::stampOf(const std::filesystem::path& file) {
    struct stat info {};
    if (file.empty() || ::stat(file.c_str(), &info) != 0) return FileStamp{};
    return FileStamp{static_cast<std::uintmax_t>(info.st_ino), static_cast<std::uintmax_t>(info.st_size),
                     static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec, true};
}

void SettingsStore::loadLocked() {
    changeCount_.fetch_add(1, std::memory_order_acq_rel);
    setAsideSuffix_.reset();
    values_.clear();
    writtenGeneration_ = ++generation_;
    // Called with the writer held or before it ever ran: no write of ours is
    // making the temporary file now.
    Files::removeStaleTemporary(file_);
    stamp_ = stampOf(file_);
    if (!stamp_.exists) return;
    std::string error;
    auto value = readPropertyListFile(file_, &error);
    if (value && value->isDictionary()) {
        auto refused = contentCheck_ ? contentCheck_(*value->dictionary()) : std::nullopt;
        if (!refused) {
            values_ = sharedValues(std::move(*value->dictionary()));
            return;
        }
        error = std::move(*refused);
    } else if (value) {
        error = "it holds no dictionary";
    }
    // Keep the unreadable file for inspection and start from the defaults.
    std::error_code ec;
    if (const auto aside = Files::moveAside(file_, ".unreadable", ec)) {
        setAsideSuffix_ = aside->string().substr(file_.string().size());
        console("Settings: the settings file " + file_.string() + " cannot be read (" + error + "); kept as " +
                aside->string() + ", the defaults are used");
    } else {
        console("Settings: the settings file " + file_.string() + " cannot be read (" + error +
                ") nor moved aside (" + ec.message() + "); the defaults are used");
    }
    stamp_ = stampOf(file_);
}

void SettingsStore::changedLocked() {
    changeCount_.fetch_add(1, std::memory_order_acq_rel);
    ++generation_;
    if (file_.empty() || writeQueued_) return;
    writeQueued_ = true;
    serialQueue().async([writer = writer_] {
        std::lock_guard writing(writer->writing);
        if (writer->owner) writer->owner->writeIfBehind();
    });
}

void SettingsStore::writeIfBehind() {
    Values snapshot;
    std::filesystem::path file;
    std::uint64_t generation = 0;
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        writeQueued_ = false;
        if (file_.empty() || generation_ == writtenGeneration_) return;
        snapshot = values_;
        file = file_;
        generation = generation_;
        hook = beforeWrite_;
    }
    if (hook) hook();
    // The values themselves are never changed in place: this copy of the
    // pointers lets the readers go on while the text is made.
    PlistDictionary dictionary;
    for (const auto& [key, value] : snapshot) dictionary.emplace(key, *value);
    std::string error;
    const bool written = writePropertyListFile(file, PlistValue(std::move(dictionary)), &error);
    if (!written) console("Settings: the settings were not saved: " + error);
    const FileStamp stamp = stampOf(file);
    std::lock_guard lock(mutex_);
    if (file != file_) return;
    lastWriteFailed_ = !written;
    if (!written) return;
    writtenGeneration_ = generation;
    stamp_ = stamp;
}

bool SettingsStore::flush() {
    std::lock_guard writing(writer_->writing);
    writeIfBehind();
    std::lock_guard lock(mutex_);
    return !lastWriteFailed_;
}

void SettingsStore::setContentCheck(ContentCheck check) {
    std::lock_guard lock(mutex_);
    contentCheck_ = std::move(check);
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
    FileStamp known;
    {
        std::lock_guard lock(mutex_);
        if (file_.empty() || generation_ != writtenGeneration_ || lastWriteFailed_) return;
        file = file_;
        known = stamp_;
    }
    const FileStamp stamp = stampOf(file);
    if (stamp == known) return;
    auto value = stamp.exists ? readPropertyListFile(file) : std::optional<PlistValue>(PlistDictionary{});
    std::lock_guard lock(mutex_);
    // Memory is the master: a change made meanwhile keeps it.
    if (file != file_ || generation_ != writtenGeneration_) return;
    if (!value || !value->isDictionary() || (contentCheck_ && contentCheck_(*value->dictionary()))) {
        loadLocked();  // keeps the unreadable file aside
        return;
    }
    values_ = sharedValues(std::move(*value->dictionary()));
    stamp_ = stamp;
    writtenGeneration_ = ++generation_;
    changeCount_.fetch_add(1, std::memory_order_acq_rel);
}

void SettingsStore::followApplicationLife(NotificationCenter& center) {
    const auto flushNow = [this](const Notification&) { flush(); };
    lifeObservers_.push_back(center.addObserver(Application::willResignActiveNotification, nullptr, flushNow));
    lifeObservers_.push_back(center.addObserver(Application::didEnterBackgroundNotification, nullptr, flushNow));
    lifeObservers_.push_back(center.addObserver(Application::willTerminateNotification, nullptr, flushNow));
    lifeObservers_.push_back(center.addObserver(Application::didBecomeActiveNotification, nullptr,
                                                [this](const Notification&) { reloadIfChanged(); }));
}

std::optional<PlistValue> SettingsStore::lookupLocked(const std::string& key) const {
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

bool SettingsStore::set(const std::string& key, PlistValue value) {
    std::lock_guard lock(mutex_);
    values_[key] = std::make_shared<const PlistValue>(std::move(value));
    changedLocked();
    return true;
}

bool SettingsStore::setFloat(const std::string& key, double value) {
    return set(key, PlistValue(roundedToFloat(value)));
}

bool SettingsStore::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (values_.erase(key) == 0) return true;
    changedLocked();
    return true;
}

void SettingsStore::registerDefaults(const PlistDictionary& defaults) {
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : defaults) defaults_[key] = value;
    changeCount_.fetch_add(1, std::memory_order_acq_rel);
}

bool SettingsStore::synchronize() {
    constexpr auto kCheckInterval = std::chrono::seconds(1);
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (!file_.empty() && !checkQueued_ && now - lastCheck_ >= kCheckInterval) {
        checkQueued_ = true;
        lastCheck_ = now;
        globalQueue(QualityOfService::Utility).async([writer = writer_] {
            std::lock_guard writing(writer->writing);
            if (!writer->owner) return;
            SettingsStore& store = *writer->owner;
            {
                std::lock_guard lock(store.mutex_);
                store.checkQueued_ = false;
            }
            store.reloadIfDiskChanged();
        });
    }
    return !lastWriteFailed_;
}

}  // namespace platform
