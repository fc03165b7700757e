// Any text as a Twine export: the reader must give a story, never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Console.hpp"
#include "platform/SettingsStore.hpp"
#include "story/state/TWNStory.hpp"
#include "utilities/GeneralPersistence.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static platform::ConsoleCapture* quiet = new platform::ConsoleCapture();
    // Starting and printing read the settings service: one over a store in
    // memory, installed once for the process.
    static const bool installed = [] {
        GeneralPersistence::install(GeneralPersistence::create(*new platform::SettingsStore()));
        return true;
    }();
    static_cast<void>(installed);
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
