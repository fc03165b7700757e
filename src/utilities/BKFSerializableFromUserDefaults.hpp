#pragma once
// Values stored under a key of the settings store, in their dictionary form
// (see BKFSerializable.hpp). A conformer is a BKFSerializable conformer that
// also names its key:
//
//   static constexpr std::string_view userDefaultsKey = "DefaultStory";
//
// Every operation synchronises the store. A given key replaces the
// conformer's own.

#include <optional>
#include <string>

#include "platform/SettingsStore.hpp"
#include "utilities/BKFSerializable.hpp"

namespace BKFSerializableFromUserDefaults {

template <typename T>
std::string keyFor(const std::optional<std::string>& key) {
    return key ? *key : std::string(T::userDefaultsKey);
}

/// Stores the value's dictionary form under the key. False when it did not
/// reach the disk (the store has said why on the console).
template <typename T>
bool saveToUserDefaults(const T& value, platform::SettingsStore& store,
                        const std::optional<std::string>& key = std::nullopt) {
    const bool saved = store.setDictionary(keyFor<T>(key), BKFSerializable::serialize(value));
    return store.synchronize() && saved;
}

/// Removes whatever is stored under the key.
template <typename T>
bool removeFromUserDefaults(platform::SettingsStore& store, const std::optional<std::string>& key = std::nullopt) {
    const bool removed = store.remove(keyFor<T>(key));
    return store.synchronize() && removed;
}

/// The value stored under the key (in the standard store when none is
/// given); nothing when the entry is absent, no dictionary, or unreadable.
template <typename T>
std::optional<T> fromUserDefaults(platform::SettingsStore* store = nullptr,
                                  const std::optional<std::string>& key = std::nullopt) {
    platform::SettingsStore& source = store ? *store : platform::SettingsStore::standard();
    source.synchronize();
    const std::string name = keyFor<T>(key);
    if (const auto stored = source.entry(name)) {
        const auto* dictionary = stored->dictionary();
        if (!dictionary) return std::nullopt;
        return T::fromDictionary(dictionary);
    }
    auto dictionary = source.dictionary(name);
    if (!dictionary) return std::nullopt;
    return T::fromDictionary(&*dictionary);
}

}  // namespace BKFSerializableFromUserDefaults
