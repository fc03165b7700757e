// The authored content: every story with an outline in content/outline is
// held to it in both exports.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "content/ContentChecks.hpp"
#include "content/SpellingCheck.hpp"
#include "content/StoryOutline.hpp"

namespace {

namespace fs = std::filesystem;
using content_check::ExportedStories;
using content_check::Problems;

// The content folder is a sibling of the test data folder that the build passes in
// QLM_TEST_DATA_DIR.
fs::path contentDir() {
    return fs::path(QLM_TEST_DATA_DIR) / ".." / "content";
}

// Outline read errors are kept as problems rather than thrown, so one bad outline fails only the
// test that reports them.
struct Content {
    std::vector<outline::StoryOutline> outlines;
    Problems outlineProblems;
    std::map<std::string, ExportedStories> exports;
};

// The static is filled once, on first call and thread-safe by the language rules. Every test
// shares the same outlines and exports instead of reading the files again.
const Content& content() {
    static const Content loaded = [] {
        Content c;
        for (const auto& file : outline::outlineFiles(contentDir() / "outline")) {
            try {
                c.outlines.push_back(outline::readOutline(file));
            } catch (const outline::OutlineError& error) {
                // The message is reported later by OutlinesReadAndNameTheirStory; the story is
                // left out of every other check.
                c.outlineProblems.push_back(error.what());
            }
        }
        for (const auto& language : outline::languages()) {
            // Each language's export is read from "export-<language>.html" in the content folder.
            c.exports.emplace(language,
                              content_check::readExportFile(contentDir() / ("export-" + language + ".html"), language));
        }
        return c;
    }();
    return loaded;
}

// Each problem becomes a separate failure, capped at 60. For example, 75 problems give 60 failures
// plus "… and 15 more problems".
void expectNoProblems(const Problems& problems) {
    constexpr std::size_t shown = 60;
    for (std::size_t i = 0; i < problems.size() && i < shown; ++i) {
        ADD_FAILURE() << problems[i];
    }
    if (problems.size() > shown) {
        ADD_FAILURE() << "… and " << problems.size() - shown << " more problems";
    }
}

// Runs a check for every outlined story in each language.
template <typename Check>
void forEveryStoryAndLanguage(Check check) {
    // Problems from all stories and languages are collected first, so one run shows every fault
    // and not just the first story's.
    Problems problems;
    for (const auto& story : content().outlines) {
        for (const auto& [language, exported] : content().exports) {
            const auto found = check(story, exported);
            problems.insert(problems.end(), found.begin(), found.end());
        }
    }
    expectNoProblems(problems);
}

// Characters 5 and 6 of the file name give the story number, for example "story01.txt" gives "01",
// which is 1. A second outline with the same number fails the set insert.
TEST(ContentExports, OutlinesReadAndNameTheirStory) {
    expectNoProblems(content().outlineProblems);
    ASSERT_FALSE(content().outlines.empty()) << "no outline in " << contentDir() / "outline";
    std::set<std::int64_t> stories;
    for (const auto& story : content().outlines) {
        const auto file = story.file.filename().string();
        EXPECT_EQ(std::stoll(file.substr(5, 2)), story.story) << file << " holds another story";
        EXPECT_TRUE(stories.insert(story.story).second) << "two outlines for story " << story.story;
    }
}

TEST(ContentExports, ReadWithFifteenStoriesAndNoRejectedPassage) {
    for (const auto& [language, exported] : content().exports) {
        expectNoProblems(exported.problems);
        // Exactly 15 story elements per export; passages the parser rejected are reported before
        // the count.
        EXPECT_EQ(exported.byStory.size(), 15u) << language;
    }
}

TEST(ContentExports, MatchTheirOutlines) {
    forEveryStoryAndLanguage(content_check::compareWithOutline);
}

TEST(ContentExports, HoldTheirCensusLines) {
    forEveryStoryAndLanguage(content_check::checkCensus);
}

TEST(ContentExports, WrittenStoriesKeepTheSizesOfTheirTexts) {
    forEveryStoryAndLanguage(content_check::checkTextSizes);
}

// Every story whose texts hold no draft line any more, in each language;
// and the word lists hold no word that no story uses any more (a word for
// both languages is spare only when neither uses it).
TEST(ContentExports, WrittenStoriesAreSpeltRight) {
    Problems problems;
    std::map<std::string, int> spare;
    for (const auto& [language, exported] : content().exports) {
        // Each language gets its own checker over the hunspell dictionaries and the content word
        // list. Its unasked entries then show which list words that language never needed.
        const content_check::SpellChecker checker(language, "/usr/share/hunspell", contentDir() / "wordlist");
        // Every story of the export is spelt, not only those with an outline; checkSpelling is
        // given the story number.
        for (const auto& [story, passages] : exported.byStory) {
            const auto found = content_check::checkSpelling(story, exported, checker);
            problems.insert(problems.end(), found.begin(), found.end());
        }
        for (const auto& entry : checker.unaskedListEntries()) ++spare[entry];
    }
    expectNoProblems(problems);

    Problems unused;
    // With two exports, a shared entry counted once is still used by the other language. Only a
    // count of 2 makes it spare, while an entry that entryLanguage marks is spare after one count.
    const auto languages = static_cast<int>(content().exports.size());
    for (const auto& [entry, count] : spare) {
        if (content_check::entryLanguage(entry) || count == languages) unused.push_back("word list entry \"" + entry + "\" is used by no story");
    }
    expectNoProblems(unused);
}

TEST(ContentExports, InlineVariablesKeepTheirBlanks) {
    forEveryStoryAndLanguage(content_check::checkInlineVariableSpacing);
}

TEST(ContentExports, LinkTargetsResolveByTheBuiltInSearchOrder) {
    Problems pending;
    forEveryStoryAndLanguage([&](const outline::StoryOutline& story, const ExportedStories& exported) {
        // The check adds to the same `pending` across every story and language; those targets are
        // printed, not failed.
        return content_check::checkLinkTargets(story, exported, &pending);
    });
    // Until every story is written a target may still come with a later one.
    for (const auto& target : pending) {
        std::cout << "pending until every story is written: " << target << "\n";
    }
}

TEST(ContentExports, LanguagesDifferOnlyWhereTheOutlineSays) {
    Problems problems;
    for (const auto& story : content().outlines) {
        // at() throws if either export is absent, which fails the test instead of comparing
        // against an empty export.
        const auto found = content_check::compareLanguages(story, content().exports.at("DE"), content().exports.at("EN"));
        problems.insert(problems.end(), found.begin(), found.end());
    }
    expectNoProblems(problems);
}

// The text keys the program asks the interface strings for, by the part of
// the program that asks (letter case does not matter).
const std::vector<std::pair<std::string, std::vector<std::string>>>& programTextKeys() {
    // Keys repeat across readers and in letter case, such as "newMessages" and "NewMessages".
    // After interfaceStringName they ask for the same table entry, so a repeat costs only a second
    // check.
    static const std::vector<std::pair<std::string, std::vector<std::string>>> keys{
        {"chat", {"newMessages", "noNewMessages", "connectionLost", "justAMoment", "Answer", "swipeLeft", "swipeRight",
                  "swipeDown", "Image", "ClockQuoteCanceled", "ClockQuoteBooked", ""}},
        {"main screen", {"Menu", "Popup", "speakTextVolume", "textSpeed", "newMessages", "noNewMessages",
                         "justAMoment", "emailSubject", "emailBody", "twitterBody"}},
        {"title", {"none", "chat", "gallery", "cancelTrip", "archive", "button", "credits", "end", "popup", "End"}},
        {"menu", {"Menu", "Volumes", "Navigation", "Other", "Debug", "LanguageAndSwipe", "chat", "archive",
                  "cancelTrip", "credits", "end", "NotificationSettings", "reset", "restart", "ReportBug",
                  "chapterSelect", "Back", "Autoplay", "fastMode", "SwipeMode", "SpeedMode", "activate", "deactivate",
                  "language", "systemLanguage", "German", "English", "SpeakTextVolume", "TextSpeed", "MusicVolume",
                  "SoundEffectsVolume", "off", "none", "gallery", "button", "popup"}},
        {"credits", {"DevelopedBy", "PublishedBy", "StoryAndArtDirection", "StoryAndCode", "EnglishTranslation",
                     "EnglishNativeLanguageRevision", "AdditionalCodeAndSupport", "Music", "ABigThanksTo", "allTesters",
                     "Links", "Support"}},
        {"start screen", {"PushTheButton"}},
        {"popup", {"swipeLeft", "swipeRight", "button"}},
        {"swipe screen", {"Answer", "swipeLeft", "swipeRight", "swipeDown"}},
        {"end screen", {"Continue", "Twitter", "BackToEpilogue"}},
        {"notifications", {"Show", "View", "Later", "NewMessages"}},
        {"code entry", {"Submit"}},
        {"archive", {"ConnectionLost", "TripBooked", "TripCanceled"}},
        {"watch", {"PushTheButton", "NewMessages", "NoNewMessages", "JustAMoment", "ConnectionLost", "WaitingForReply",
                   "CancelTripWatch", "Chat", "Updating", "Submit", "Enter", "CancelTrip", "Disconnected"}},
        {"chapter text", {"$LOCALIZEDcancelTrip", "$LOCALIZEDcancelTripWatch"}},
    };
    return keys;
}

TEST(ContentExports, EveryInterfaceTextKeyOfTheProgramResolvesInBothLanguages) {
    std::map<std::string, std::set<std::string>> namesByLanguage;
    for (const auto& [language, exported] : content().exports) {
        SCOPED_TRACE(language);
        // The interface strings passage sits in story 0 under its key with "§§§0".
        const auto& system = exported.story(0);
        const auto passage = std::find_if(system.begin(), system.end(), [](const TWNPassage& p) {
            return p.key == "LocalizedStrings§§§0";
        });
        ASSERT_NE(passage, system.end()) << "no \"LocalizedStrings§§§0\" in the " << language << " export";
        Problems problems;
        const auto texts = content_check::interfaceStrings(*passage, problems);
        // Duplicate, case-clashing or non-text setters in either language fail here, before the
        // keys are looked up.
        expectNoProblems(problems);
        for (const auto& [name, text] : texts) {
            // Every name is kept per language, so the sets can be compared after the loop.
            namesByLanguage[language].insert(name);
        }
        for (const auto& [reader, keys] : programTextKeys()) {
            for (const auto& key : keys) {
                // Every reader's key must map to a name in the table, so each missing key fails
                // separately with the reader that asks for it.
                EXPECT_TRUE(texts.contains(content_check::interfaceStringName(key)))
                    << "the " << reader << " asks for \"" << key << "\"";
            }
        }
        // The empty key and the interface state "none" show nothing.
        EXPECT_EQ(texts.at(content_check::interfaceStringName("")), "");
        EXPECT_EQ(texts.at(content_check::interfaceStringName("none")), "");
    }
    // Both languages answer the same keys; only English has "lend".
    namesByLanguage["EN"].erase(content_check::interfaceStringName("lend"));
    // Any key defined in only one language, other than "lend", makes the sets differ.
    EXPECT_EQ(namesByLanguage["DE"], namesByLanguage["EN"]);
}

}  // namespace

namespace {

// Twine tools know a story by its ifid: every story element of both exports
// carries its own, fixed in the file, so an import never invents one.
TEST(ContentExport, EveryStoryElementHasItsOwnIfid) {
    // Upper-case hexadecimal in groups of 8-4-4-4-12.
    const auto isUuid = [](const std::string& id) {
        if (id.size() != 36) return false;
        for (std::size_t i = 0; i < id.size(); ++i) {
            const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            const char c = id[i];
            if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
        }
        return true;
    };
    std::set<std::string> seen;
    for (const auto& language : outline::languages()) {
        std::ifstream in(contentDir() / ("export-" + language + ".html"), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        int stories = 0;
        // The blank after the tag name matches only opening tags with attributes and never
        // "</tw-storydata>". The search goes on from one character past each hit.
        for (auto at = text.find("<tw-storydata "); at != std::string::npos; at = text.find("<tw-storydata ", at + 1)) {
            ++stories;
            // The tag text runs up to, but not including, its closing '>'.
            const std::string tag = text.substr(at, text.find('>', at) - at);
            const auto attribute = tag.find(" ifid=\"");
            ASSERT_NE(attribute, std::string::npos) << language << ": " << tag;
            // Seven characters skip ` ifid="`, and the next 36 must be the id.
            const std::string id = tag.substr(attribute + 7, 36);
            // The quote right after the 36 characters rejects a longer id that starts with a valid
            // one.
            EXPECT_TRUE(isUuid(id) && tag[attribute + 7 + 36] == '"') << language << ": " << tag;
            // `seen` spans both languages, so the German and English exports may not share an
            // ifid.
            EXPECT_TRUE(seen.insert(id).second) << "ifid used twice: " << id;
        }
        // Fifteen opening tags per file, the same count the story numbering from 0 to 14 needs.
        EXPECT_EQ(stories, 15) << language;
    }
}

}  // namespace
