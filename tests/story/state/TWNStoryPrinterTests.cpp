/*
 * Tests TWNStory's source printer, which turns a read story into C++ text. It covers
 * prebuiltStoryCode for chosen languages and asCode, checked against a golden fixture, against a
 * second language pass, by counting the printed functions and cases, and through appendCodeLine's
 * brace-level indentation. Printing leaves state for later passes in GeneralPersistence's wait and
 * delay dictionaries and in TWNStory's static per-language passage tables, so each printing test
 * clears them first. The German pass must run before the English one, which compares against and
 * takes values from what German recorded. Console output is captured to keep reader warnings apart
 * and to check printer messages.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Console.hpp"
#include "story/state/StateTestSupport.hpp"
#include "story/state/TWNStory.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

using statetest::fixture;

// The capture lasts only for the read, so warnings the reader prints never reach a capture that a
// test opens afterwards.
TWNStory readQuietly(const std::string& name) {
    platform::ConsoleCapture quiet;
    return TWNStory::fromSource(fixture(name), "EN");
}

// Clears everything one printing pass records for the next; without it a test would compare
// against, or take values from, a pass run by an earlier test.
void forgetEarlierPrinting() {
    auto& persistence = GeneralPersistence::shared();
    persistence.parsingCodeWaitDict.clear();
    persistence.parsingCodeDelayDict.clear();
    TWNStory::passagesDE().clear();
    TWNStory::passagesEN().clear();
}

// Counts matches that do not overlap: the search resumes after each whole match, so "aa" occurs
// twice in "aaaaa", at 0 and 2, not four times.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

TEST(TWNStoryPrinter, PrintsTheWholeSourceOfASmallStoryAsInTheGoldenFile) {
    forgetEarlierPrinting();
    const TWNStory story = readQuietly("printer-DE.html");
    platform::ConsoleCapture console;
    const std::string printed = story.prebuiltStoryCode({"DE"}, false);
    std::string golden = fixture("printer-DE.golden.cpp");
    // The printed code has no final newline while the fixture file may end with one, so one is
    // dropped before comparing.
    if (golden.ends_with('\n')) golden.pop_back();
    EXPECT_EQ(printed, golden);
}

TEST(TWNStoryPrinter, EnglishPassTakesOpenValuesFromTheGermanPassAndReportsDifferences) {
    forgetEarlierPrinting();
    const TWNStory german = readQuietly("printer-DE.html");
    const TWNStory english = readQuietly("printer-EN.html");
    platform::ConsoleCapture console;
    const std::string germanCode = german.prebuiltStoryCode({"DE"}, true);
    // Nothing English recorded yet: no comparison.
    EXPECT_FALSE(console.contains("Different element count"));
    // Only messages of the English pass are checked from here on.
    console.clear();
    const std::string englishCode = english.prebuiltStoryCode({"EN"}, true);

    // The English wait and delay left open (-1) print the German values.
    EXPECT_NE(englishCode.find("TWNLink::Content::waitMinutes(45.0)"), std::string::npos);
    EXPECT_NE(englishCode.find("delaySeconds(3.0)"), std::string::npos);
    // No "-1.0" anywhere shows that every open value was replaced, not just the two checked above.
    EXPECT_EQ(englishCode.find("-1.0"), std::string::npos);

    // "Next" has one link more in German: its count line once per German
    // element that counts; the open English wait is no difference.
    const auto lines = console.lines();
    const auto countLines = std::count(lines.begin(), lines.end(), "Next§§§1 : Different element count!\n");
    std::size_t germanElements = 0;
    // Elements with an empty transcription signature are skipped here, matching the count lines
    // the printer writes.
    for (const auto& element : german.passages.at("Next§§§1").logicElements)
        if (!element.transcriptionSignature().empty()) ++germanElements;
    EXPECT_EQ(static_cast<std::size_t>(countLines), germanElements);
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                             [](const std::string& line) { return line.find("\u2260") != std::string::npos; }));

    // The English pass is wrapped in its START_EN and END_EN markers and opens with the lookup
    // function for story 0.
    EXPECT_TRUE(englishCode.starts_with("//§§§START_EN§§§2§§§\nstatic std::optional<TWNPassage> passageForKeyInStory0WithLanguageEN("));
    EXPECT_TRUE(englishCode.ends_with("//§§§END_EN§§§"));
}

TEST(TWNStoryPrinter, StoryCountAndFunctionCountFollowThePassages) {
    forgetEarlierPrinting();
    platform::ConsoleCapture quiet;
    const std::string none = TWNStory::fromSource("", "EN").asCode();
    EXPECT_NE(none.find("private: static std::int64_t storyCount() {return 1;}"), std::string::npos);
    EXPECT_EQ(occurrences(none, "case "), 1u);
    // Even with no passages, 20 lookup functions are printed around a single case line.
    EXPECT_EQ(occurrences(none, "static std::optional<TWNPassage> passageForKeyInStory"), 20u);
    EXPECT_NE(none.find("//§§§START_EN§§§1§§§"), std::string::npos);
    EXPECT_NE(none.find("\n    \n"), std::string::npos);  // blank lines inside the type
    EXPECT_FALSE(none.ends_with("\n"));
    EXPECT_TRUE(none.ends_with("\n};"));

    std::string many;
    // Each of the 23 stories holds one passage "P", so every story has exactly one passage to
    // print.
    for (int s = 0; s < 23; ++s) many += "<tw-storydata><tw-passagedata pid=\"1\" name=\"P\">x</tw-passagedata></tw-storydata>";
    const std::string printed = TWNStory::fromSource(many, "EN").prebuiltStoryCode({"DE", "EN"}, true);
    // 46 is 23 stories times the two languages DE and EN.
    EXPECT_EQ(occurrences(printed, "static std::optional<TWNPassage> passageForKeyInStory"), 46u);
    // Only the first language gets passage cases.
    EXPECT_EQ(occurrences(printed, "else if (probe == "), 23u);
    EXPECT_EQ(occurrences(printed, "WithLanguageEN([[maybe_unused]] const std::string& key) {\n    return std::nullopt;\n}"), 23u);

    // With no language asked for, nothing is printed, not even the markers.
    EXPECT_EQ(TWNStory::fromSource("", "EN").prebuiltStoryCode({}, true), "");
}

TEST(TWNStoryPrinter, LinesAreIndentedByTheirBraceLevel) {
    struct Case {
        std::string line;
        int level;
        std::string printed;
        int after;
    };
    // A line is indented four spaces per level at the lower of the level before and after it. The
    // returned level is the old one plus opening braces minus closing ones, kept at 0 or above.
    // "}" at 2 ends at 1 and prints at 1, "} else {" stays at 2, and "}}}" at 1 would reach -2 and
    // returns 0. Braces inside quotes count too.
    const Case cases[] = {
        {"struct X {", 0, "struct X {", 1},
        {"return x;", 2, "        return x;", 2},
        {"}", 2, "    }", 1},
        {"if (a) {return b;}", 1, "    if (a) {return b;}", 1},
        {"", 1, "    ", 1},
        {"text(\"{ open\")", 1, "    text(\"{ open\")", 2},
        {"} else {", 2, "        } else {", 2},
        {"}}}", 1, "}}}", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> lines;
        EXPECT_EQ(TWNStory::appendCodeLine(c.line, lines, c.level), c.after);
        EXPECT_EQ(lines, std::vector<std::string>{c.printed});
    }
}

}  // namespace
