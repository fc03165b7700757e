#include "platform/SettingsStore.hpp"

#include <utility>

#include <cmath>
#include <limits>

#include <sys/stat.h>

#include "platform/Console.hpp"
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

SettingsStore& SettingsStore::standard() {
    static SettingsStore* store = new SettingsStore(Files::dataDirectory() / "settings.plist");
    return *store;
}

SettingsStore::SettingsStore(std::filesystem::path file) : file_(std::move(file)) {
    std::lock_guard lock(mutex_);
    loadLocked();
}

void SettingsStore::reopen(std::filesystem::path file) {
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

SettingsStore::FileStamp SettingsStore::stampLocked() const {
    struct stat info {};
    if (::stat(file_.c_str(), &info) != 0) return FileStamp{};
    return FileStamp{static_cast<std::uintmax_t>(info.st_ino), static_cast<std::uintmax_t>(info.st_size),
                     static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec, true};
}

void SettingsStore::loadLocked() {
    changeCount_.fetch_add(1, std::memory_order_acq_rel);
    setAsideSuffix_.reset();
    values_.clear();
    stamp_ = stampLocked();
    if (!stamp_.exists) return;
    std::string error;
    auto value = readPropertyListFile(file_, &error);
    if (value && value->isDictionary()) {
        values_ = std::move(*value->dictionary());
        return;
    }
    if (value) error = "it holds no dictionary";
    // Keep the unreadable file for inspection and start from the defaults.
    std::filesystem::path aside = file_.string() + ".unreadable";
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(aside, ec) && n < 1000; ++n)
        aside = file_.string() + ".unreadable-" + std::to_string(n);
    std::filesystem::rename(file_, aside, ec);
    if (!ec) setAsideSuffix_ = aside.string().substr(file_.string().size());
    if (ec) {
        console("Settings: the settings file " + file_.string() + " cannot be read (" + error +
                ") nor moved aside (" + ec.message() + "); the defaults are used");
    } else {
        console("Settings: the settings file " + file_.string() + " cannot be read (" + error + "); kept as " +
                aside.string() + ", the defaults are used");
    }
    stamp_ = stampLocked();
}

bool SettingsStore::writeLocked() {
    std::string error;
    if (!writePropertyListFile(file_, PlistValue(values_), &error)) {
        lastWriteFailed_ = true;
        console("Settings: the settings were not saved: " + error);
        return false;
    }
    lastWriteFailed_ = false;
    stamp_ = stampLocked();
    return true;
}

std::optional<PlistValue> SettingsStore::lookupLocked(const std::string& key) const {
    if (auto v = lookup(values_, key)) return *v;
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
    return *v->array();
}

std::optional<PlistDictionary> SettingsStore::dictionary(const std::string& key) const {
    auto v = object(key);
    if (!v || !v->isDictionary()) return std::nullopt;
    return *v->dictionary();
}

bool SettingsStore::set(const std::string& key, PlistValue value) {
    std::lock_guard lock(mutex_);
    values_[key] = std::move(value);
    changeCount_.fetch_add(1, std::memory_order_acq_rel);
    return writeLocked();
}

bool SettingsStore::setFloat(const std::string& key, double value) {
    return set(key, PlistValue(roundedToFloat(value)));
}

bool SettingsStore::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (values_.erase(key) == 0 && !lastWriteFailed_) return true;
    changeCount_.fetch_add(1, std::memory_order_acq_rel);
    return writeLocked();
}

void SettingsStore::registerDefaults(const PlistDictionary& defaults) {
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : defaults) defaults_[key] = value;
    changeCount_.fetch_add(1, std::memory_order_acq_rel);
}

bool SettingsStore::synchronize() {
    std::lock_guard lock(mutex_);
    // After a failed write the memory is ahead of the file: reloading would
    // lose those values, and the next write saves them all.
    if (lastWriteFailed_) return false;
    if (stampLocked() != stamp_) loadLocked();
    return true;
}

}  // namespace platform
