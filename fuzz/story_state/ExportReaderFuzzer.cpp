// Any text as a Twine export: the reader must give a story, never crash;
// where the one-pass reading of the plain form takes the text, it finds what
// the XML reading finds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Console.hpp"
#include "story/state/TWNStory.hpp"
#include "story/state/TwineArchiveMarkup.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static platform::ConsoleCapture* quiet = new platform::ConsoleCapture();
    quiet->clear();
    const std::string source(reinterpret_cast<const char*>(data), size);
    if (const auto plain = TwineArchive::readPlain(source)) {
        const TwineArchive xml = TwineArchive::readAsXml(source);
        if (plain->passages().size() != xml.passages().size()) __builtin_trap();
        for (std::size_t i = 0; i < xml.passages().size(); ++i)
            if (plain->passages()[i].storyNumber != xml.passages()[i].storyNumber ||
                !(plain->passages()[i].fields == xml.passages()[i].fields))
                __builtin_trap();
    }
    const TWNStory story = TWNStory::fromSource(source, "EN");
    if (!story.firstPassageKey.empty() && story.passages.empty()) __builtin_trap();
    // What was read can be entered and printed.
    const TWNStory started = story.start();
    (void)started.links();
    (void)story.prebuiltStoryCode({"EN"}, true);
    return 0;
}
