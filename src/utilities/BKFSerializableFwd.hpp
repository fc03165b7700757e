#pragma once
// The dictionary type of the stored form, for headers that only declare a
// conformer's `serializeEntries` and `fromDictionary`. The helpers that
// build and read dictionaries are in BKFSerializable.hpp.

#include "platform/PlistFwd.hpp"

namespace BKFSerializable {

using Dictionary = platform::PlistDictionary;

}  // namespace BKFSerializable
