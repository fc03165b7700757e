#pragma once
// The stored dictionary form of model values, and their source-text form.
//
// A conformer provides `serializeEntries(dict)` (adds its own entries) and a
// static `fromDictionary(const PlistDictionary*)` returning std::optional
// (the reader: nothing for a missing dictionary or a missing or mistyped
// required entry). `BKFSerializable::serialize(value)` adds the version entry
// first, then the conformer's entries.

#include <optional>
#include <string>

#include "platform/PlistValue.hpp"
#include "utilities/BKFSerializableFwd.hpp"

namespace BKFSerializable {

inline constexpr const char* kDataFormatVersionKey = "DataFormatVersion";
inline constexpr double kDataFormatVersion = 0.1;

/// The "DataFormatVersion" entry when it holds a number; 0 otherwise.
inline double storedDataFormatVersion(const Dictionary& dictionary) {
    auto it = dictionary.find(kDataFormatVersionKey);
    if (it == dictionary.end() || !it->second.isNumber()) return 0;
    return *it->second.real();
}

template <typename T>
Dictionary serialize(const T& value) {
    Dictionary dictionary;
    dictionary[kDataFormatVersionKey] = kDataFormatVersion;
    return value.serializeEntries(std::move(dictionary));
}

}  // namespace BKFSerializable
