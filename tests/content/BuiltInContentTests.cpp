// The stories built into the program are printed from the two exports at
// build time: every passage of an export is built in, alike. The English
// stories take the wait minutes and delay seconds they leave open (-1) from
// the German passage of the same key, in order.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <variant>

#include "content/ContentChecks.hpp"
#include "story/state/TWNPrebuiltStory.hpp"

namespace {

using content_check::ExportedStories;
using content_check::Problems;
using Element = TWNPassage::LogicElement;

std::filesystem::path contentDir() {
    return std::filesystem::path(QLM_TEST_DATA_DIR) / ".." / "content";
}

// The English passage as the printer builds it in: each wait of -1 takes the
// first German wait to the same target not taken yet (-1 without one), each
// delay of -1 the first German delay not taken yet (0 without one).
TWNPassage withGermanAmounts(TWNPassage english, const TWNPassage* german) {
    std::map<std::string, std::deque<double>> waits;
    std::deque<double> delays;
    if (german) {
        for (const auto& element : german->logicElements) {
            if (const auto* link = std::get_if<Element::Link>(&element.value())) {
                if (const auto minutes = link->link.content.waitMinutesValue()) {
                    waits[link->link.linkedPassageKey].push_back(*minutes);
                }
            } else if (const auto* delay = std::get_if<Element::DelaySeconds>(&element.value())) {
                delays.push_back(delay->seconds);
            }
        }
    }
    for (auto& element : english.logicElements) {
        if (const auto* link = std::get_if<Element::Link>(&element.value())) {
            auto& queue = waits[link->link.linkedPassageKey];
            if (link->link.content.waitMinutesValue() == -1.0 && !queue.empty()) {
                element = Element::link(TWNLink(TWNLink::Content::waitMinutes(queue.front()), link->link.linkedPassageKey));
                queue.pop_front();
            }
        } else if (const auto* delay = std::get_if<Element::DelaySeconds>(&element.value())) {
            if (delay->seconds == -1.0) {
                element = Element::delaySeconds(delays.empty() ? 0.0 : delays.front());
                if (!delays.empty()) {
                    delays.pop_front();
                }
            }
        }
    }
    return english;
}

TEST(BuiltInContent, HoldsEveryExportedPassageAlike) {
    const auto german = content_check::readExportFile(contentDir() / "export-DE.html", "DE");
    const auto english = content_check::readExportFile(contentDir() / "export-EN.html", "EN");
    Problems problems;
    std::size_t compared = 0;
    for (const auto* exported : {&german, &english}) {
        for (const auto& [story, passages] : exported->byStory) {
            for (const auto& passage : passages) {
                const auto name = TWNPassage::splitKey(passage.key).name;
                const auto builtIn = TWNPrebuiltStory::passageForKeyInAnyStory(name, story, exported->language);
                const auto* germanTwin = [&]() -> const TWNPassage* {
                    for (const auto& p : german.story(story)) {
                        if (p.key == passage.key) {
                            return &p;
                        }
                    }
                    return nullptr;
                }();
                const auto expected =
                    exported->language == "EN" ? withGermanAmounts(passage, germanTwin) : passage;
                ++compared;
                if (!builtIn) {
                    problems.push_back(exported->language + " \"" + passage.key + "\" is not built in");
                } else if (!(*builtIn == expected)) {
                    problems.push_back(exported->language + " \"" + passage.key + "\" is built in otherwise:\n  " +
                                       builtIn->asCode() + "\nthe export:\n  " + expected.asCode());
                }
            }
        }
    }
    EXPECT_GT(compared, 0u);
    for (const auto& problem : problems) {
        ADD_FAILURE() << problem;
    }
}

// The program finds link targets with the built-in lookup; it finds the
// passage the exports give by the same search order, or none where they
// have none.
TEST(BuiltInContent, LookupFindsEveryLinkTargetWhereTheExportsHaveIt) {
    std::size_t links = 0;
    for (const auto& language : {"DE", "EN"}) {
        const auto exported =
            content_check::readExportFile(contentDir() / ("export-" + std::string(language) + ".html"), language);
        for (const auto& [story, passages] : exported.byStory) {
            for (const auto& passage : passages) {
                for (const auto& element : passage.logicElements) {
                    const TWNLink* link = content_check::linkOf(element);
                    if (!link) {
                        continue;
                    }
                    ++links;
                    const auto [name, own] = TWNPassage::splitKey(link->linkedPassageKey);
                    const auto* inExport = exported.resolve(link->linkedPassageKey);
                    const auto builtIn = TWNPrebuiltStory::passageForKeyInAnyStory(name, own, language);
                    EXPECT_EQ(builtIn ? builtIn->key : "none", inExport ? inExport->key : "none")
                        << language << " \"" << passage.key << "\" links to \"" << link->linkedPassageKey << "\"";
                }
            }
        }
    }
    EXPECT_GT(links, 0u);
}

}  // namespace
