#pragma once
// The names of the property-list value, its arrays and its dictionaries, for
// headers that only pass them along (declare readers and writers of the
// stored form). Whoever builds, reads or copies one includes PlistValue.hpp.

#include <map>
#include <string>
#include <vector>

namespace platform {

class PlistValue;
using PlistArray = std::vector<PlistValue>;
using PlistDictionary = std::map<std::string, PlistValue>;

}  // namespace platform
