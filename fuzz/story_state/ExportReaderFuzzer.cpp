// Any text as a Twine export: the reader must give a story, never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Console.hpp"
#include "story/state/TWNStory.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static platform::ConsoleCapture* quiet = new platform::ConsoleCapture();
    quiet->clear();
    const std::string source(reinterpret_cast<const char*>(data), size);
    const TWNStory story = TWNStory::fromSource(source, "EN");
    if (!story.firstPassageKey.empty() && story.passages.empty()) __builtin_trap();
    // What was read can be entered and printed.
    const TWNStory started = story.start();
    (void)started.links();
    (void)story.prebuiltStoryCode({"EN"}, true);
    return 0;
}
