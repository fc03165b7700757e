// Arbitrary passage text through the markup parser, the evaluator and the
// source forms: nothing may crash, hang or grow without bound.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Console.hpp"
#include "story/engine/TWNPassage.hpp"
#include "utilities/BKFSerializable.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::ConsoleCapture quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    TWNPassage passage(TWNPassage::parseText(text, 1), "Fuzz§§§1", {}, 1, 1);
    const auto output = passage.evaluate({{"$x", TWNValue::intValue(1)}}, "EN");
    for (const auto& element : output.outputElements) {
        const auto dictionary = BKFSerializable::serialize(element);
        if (!TWNPassage::OutputElement::fromDictionary(&dictionary)) __builtin_trap();
    }
    (void)passage.asCode();
    return 0;
}
