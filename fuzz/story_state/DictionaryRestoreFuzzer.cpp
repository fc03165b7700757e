// Any dictionary as a saved story: restoring must keep what it can read and
// never crash, and what it restores saves and restores to the same form.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Console.hpp"
#include "platform/PropertyList.hpp"
#include "story/state/TWNStory.hpp"
#include "utilities/BKFSerializable.hpp"

namespace {

// Keys the story form and its nested values use, so that the fuzzer reaches
// the readers of every entry.
const char* const vocabulary[] = {
    "CurrentPassageKey", "ValueDict", "PreviousDict", "OutputElements", "OutputElements_EN", "OutputElements_DE",
    "LastFollowedLink_EN", "LastFollowedLink_DE", "LinksFollowedCount", "History", "InternalGameTime",
    "RealTimeStartDate", "DataFormatVersion", "ContentType", "Text", "FileName", "Subtitle", "Link", "Command",
    "Payload", "Conditional", "Minutes", "LinkAnswer", "ValueType", "Value", "Content", "LinkedPassageKey",
    "WaitMinutes", "VariableKey", "ConditionOperator", "ComparisonValue", "text", "link", "image", "empty",
    "delaySeconds", "autoSwitchIf", "command", "soundEffect", "music", "linkAnswer", "String", "Int", "Date",
    "VariableKey", "Bool", "readMore", "waitMinutes", "invalid", "unparsed", "$x", " is ", "==", "Start§§§1"};

platform::PlistValue value(FuzzedDataProvider& in, int depth);

std::string text(FuzzedDataProvider& in) {
    if (in.ConsumeBool()) return vocabulary[in.ConsumeIntegralInRange<std::size_t>(0, std::size(vocabulary) - 1)];
    return in.ConsumeRandomLengthString(24);
}

platform::PlistDictionary dictionary(FuzzedDataProvider& in, int depth) {
    platform::PlistDictionary result;
    const auto count = in.ConsumeIntegralInRange<int>(0, 8);
    for (int i = 0; i < count && in.remaining_bytes() > 0; ++i) result[text(in)] = value(in, depth + 1);
    return result;
}

platform::PlistValue value(FuzzedDataProvider& in, int depth) {
    switch (in.ConsumeIntegralInRange<int>(0, depth > 6 ? 4 : 6)) {
        case 0: return text(in);
        case 1: return in.ConsumeIntegral<std::int64_t>();
        case 2: return in.ConsumeFloatingPoint<double>();
        case 3: return in.ConsumeBool();
        case 4: return platform::Date{in.ConsumeFloatingPoint<double>()};
        case 5: {
            platform::PlistArray array;
            const auto count = in.ConsumeIntegralInRange<int>(0, 6);
            for (int i = 0; i < count && in.remaining_bytes() > 0; ++i) array.push_back(value(in, depth + 1));
            return array;
        }
        default: return dictionary(in, depth);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static platform::ConsoleCapture* quiet = new platform::ConsoleCapture();
    quiet->clear();
    // A property list holding a dictionary (a saved story, as the seeds cut
    // from a played game's settings) is taken as it is; any other bytes make
    // one up.
    platform::PlistDictionary stored;
    if (auto parsed = platform::parsePropertyList(std::string_view(reinterpret_cast<const char*>(data), size));
        parsed && parsed->isDictionary()) {
        stored = std::move(*parsed->dictionary());
    } else {
        FuzzedDataProvider in(data, size);
        stored = dictionary(in, 0);
    }
    (void)TWNStory::unreadableSavedStory(platform::PlistDictionary{{TWNStory::userDefaultsKey, stored}});
    const auto story = TWNStory::fromDictionary(&stored);
    if (!story) __builtin_trap();
    const auto saved = BKFSerializable::serialize(*story);
    const auto again = TWNStory::fromDictionary(&saved);
    if (!again || BKFSerializable::serialize(*again) != saved) __builtin_trap();
    (void)story->links();
    (void)story->autoSwitchLink();
    return 0;
}
