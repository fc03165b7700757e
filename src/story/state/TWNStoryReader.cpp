// Reading a story from a Twine export in archive form: one or more
// top-level "tw-storydata" elements, each holding its "tw-passagedata"
// elements. The position of a story element among them is its story number.

#include <pugixml.hpp>

#include "platform/Console.hpp"
#include "story/state/TWNStory.hpp"
#include "story/state/TwineArchiveMarkup.hpp"

TWNStory TWNStory::fromSource(const std::string& source, const std::string& language) {
    TWNStory story;
    story.linksFollowedCount = 0;
    story.internalGameTime = initialGameTime();
    story.realTimeStartDate = now();
    story.lastFollowedLinkByLanguage = {{"DE", std::nullopt}, {"EN", std::nullopt}};
    story.outputElementsByLanguage = {{"DE", {}}, {"EN", {}}};
    story.dict = resetCharacterTraits({});

    // Wrapping the source gives a sequence of story elements one root. The
    // parser builds what it can of a document that is not well-formed; it
    // loads no external entities.
    const std::string wrapped = "<things>" + twineArchiveAsXml(source) + "</things>";
    pugi::xml_document document;
    document.load_buffer(wrapped.data(), wrapped.size(), pugi::parse_default, pugi::encoding_utf8);

    for (const pugi::xml_node things : document.children("things")) {
        std::int64_t storyNumber = 0;
        for (const pugi::xml_node storyElement : things.children("tw-storydata")) {
            for (const pugi::xml_node passageElement : storyElement.children("tw-passagedata")) {
                auto passage = TWNPassage::fromXmlElement(passageElement, storyNumber);
                if (!passage) continue;
                if (auto found = findPassage(passage->key, story.passages, language))
                    platform::console("******* WARNING: passage " + passage->key +
                                      " already defined in other story:" + found->key);
                if (passage->key.starts_with("Start")) story.firstPassageKey = passage->key;
                story.passages.insert_or_assign(tableKey(passage->key), std::move(*passage));
            }
            ++storyNumber;
        }
    }
    return story;
}
