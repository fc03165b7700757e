// Any bytes as a settings or archive file: the property-list reader refuses
// them or reads them, and what it reads is written and read back to the same
// values (after the first write, which may replace characters XML cannot
// hold). An archive's elements are read as the archive reads them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Console.hpp"
#include "platform/PropertyList.hpp"
#include "story/engine/TWNPassage.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static platform::ConsoleCapture* quiet = new platform::ConsoleCapture();
    quiet->clear();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto read = platform::parsePropertyList(bytes);
    if (!read) return 0;
    if (const auto* array = read->array()) {
        for (const auto& element : *array) (void)TWNPassage::OutputElement::fromDictionary(element.dictionary());
    }
    const auto once = platform::parsePropertyList(platform::propertyListXml(*read));
    if (!once) __builtin_trap();  // the writer wrote what its reader refuses
    // From here on nothing changes. Compared as written text: a NaN is not
    // equal to itself as a value. (The first write may have replaced
    // characters in keys, which also moves them in the key order.)
    const std::string second = platform::propertyListXml(*once);
    const auto twice = platform::parsePropertyList(second);
    if (!twice || platform::propertyListXml(*twice) != second) __builtin_trap();
    return 0;
}
