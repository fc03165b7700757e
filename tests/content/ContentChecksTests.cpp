// The content checks on a small fixture: each kind of fault in an export is
// found, and a right export passes.
#include <gtest/gtest.h>

#include <algorithm>

#include "content/ContentChecks.hpp"

namespace {

using namespace content_check;

// Story 1 has two passages. The census counts match the fixture below: the texts are "Hello" and
// "Yes", and there is one answer link, one wait and one if. The wait's target "Next" is not in
// story 1, so the link check must find it in a later story.
const char* const fixtureOutline = R"(story 1
census DE passages=2 text=2 link=1 wait=1 if=1
census EN passages=2 text=2 link=1 wait=1 if=1
passage 1 Ask
  text
  nl
  if $x is true
    text
  end
  link -> Answer
passage 2 Answer
  wait 20 -> Next             # found in story 2
)";

// Story 1 of the export, one element per outline line in the same order: the text "Hello", the
// line break after it, the if hook with its text "Yes", the answer link to "Answer", and in
// "Answer" a wait of 20 to "Next". The cases below break one of these.
const char* const fixtureStory1 =
    R"(<tw-passagedata pid="1" name="Ask" tags="">Hello
(if: $x is true)[Yes][[Sure->Answer]]</tw-passagedata>
<tw-passagedata pid="2" name="Answer" tags="">[[wait:20->Next]]</tw-passagedata>)";

// Fifteen stories: story 1 as given, "Next" in story 2, one passage in each
// of the others.
std::string exportText(const std::string& story1) {
    // Every story from 0 to 14 gets a passage, so all stories count as written and a target found
    // nowhere is a problem rather than pending.
    std::string text;
    for (int story = 0; story <= 14; ++story) {
        const std::string body =
            story == 1 ? story1
                       : "<tw-passagedata pid=\"1\" name=\"" + std::string(story == 2 ? "Next" : "Other") +
                             "\" tags=\"\">End</tw-passagedata>";
        // Stories are numbered by their place in the document, so the fifteenth element here is
        // story 14.
        text += "<tw-storydata>" + body + "</tw-storydata>\n";
    }
    return text;
}

// Only the first match is replaced. For example, "Next " in the outline hits the wait line, not
// the comment after it. If the piece is missing, the current case fails through EXPECT_NE and
// keeps its text, so the loop still runs the remaining cases.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Picks the single check a case runs, so each case's expected problem comes from exactly one
// check.
enum class Check { outline, census, links, languages, spacing, sizes };

// One fixture variant: the outline and the German story 1 may each be altered, while the English
// export stays the fixture.
struct Case {
    std::string name;
    std::string outlineText;
    std::string germanStory1;  // the English export keeps the fixture
    Check check;
    std::string expected;  // a piece of the one problem; "" for none
};

// Each case changes one thing and names a piece of the problem text it expects. Examples: removing
// the newline after "Hello" takes away the outline's line break, and an extra newline after the
// wait gives "Answer" 2 elements against 1. The size cases trace like this. 69 'a' plus "Yes" is
// 72 bytes, which is 8 below 80 and exactly a tenth, so it passes. 8 bytes against 10 is 2 off,
// more than a tenth of 10, so it fails. "Grüße" is 7 UTF-8 bytes but 5 characters. An "EN" census
// line is ignored when the German export is checked.
TEST(ContentChecks, FindEachKindOfFaultOnAFixture) {
    const std::string outlineText = fixtureOutline;
    const std::string story1 = fixtureStory1;
    const std::vector<Case> cases{
        {"right export", outlineText, story1, Check::outline, ""},
        {"right census", outlineText, story1, Check::census, ""},
        {"targets resolve in a later story", outlineText, story1, Check::links, ""},
        {"same structure in both languages", outlineText, story1, Check::languages, ""},
        {"other condition", outlineText, replaced(story1, "$x is true", "$x is false"), Check::outline,
         "not this condition"},
        {"other wait", outlineText, replaced(story1, "wait:20", "wait:30"), Check::outline, "another wait"},
        {"wait became an answer", outlineText, replaced(story1, "wait:20", "Later"), Check::outline,
         "another kind of link"},
        {"other target", outlineText, replaced(story1, "Sure->Answer", "Sure->Ask"), Check::outline, "another target"},
        {"element missing", outlineText, replaced(story1, "Hello\n", "Hello"), Check::outline, "no line break"},
        {"element more", outlineText, replaced(story1, "[[wait:20", "Hm\n[[wait:20"), Check::outline,
         "no link"},
        {"trailing element", outlineText, replaced(story1, "->Next]]", "->Next]]\n"), Check::outline,
         "has 2 elements, the outline 1"},
        {"passage missing", outlineText,
         replaced(story1, "<tw-passagedata pid=\"2\" name=\"Answer\" tags=\"\">[[wait:20->Next]]</tw-passagedata>", ""),
         Check::outline, "\"Answer\" is missing"},
        {"passage more", outlineText, story1 + "<tw-passagedata pid=\"3\" name=\"Extra\" tags=\"\">x</tw-passagedata>",
         Check::outline, "\"Extra§§§1\" is in the export but not in the outline"},
        {"name with a section sign", outlineText, replaced(story1, "name=\"Ask\"", "name=\"Ask§\""), Check::outline,
         "holds no \"§\""},
        {"name with a trailing blank", outlineText, replaced(story1, "name=\"Ask\"", "name=\"Ask \""),
         Check::outline, "ends with a blank"},
        {"other pid", outlineText, replaced(story1, "pid=\"2\"", "pid=\"3\""), Check::outline, "has pid 3"},
        {"census total", replaced(outlineText, "census DE passages=2 text=2", "census DE passages=2 text=3"), story1,
         Check::census, "text=3, the export has 2"},
        {"dead link", replaced(outlineText, "Next ", "Nowhere "), replaced(story1, "->Next", "->Nowhere"),
         Check::links, "which no story holds"},
        {"dead link the outline allows", replaced(outlineText, "Next ", "Nowhere ") + "unresolved Nowhere\n",
         replaced(story1, "->Next", "->Nowhere"), Check::links, ""},
        {"languages differ unmarked", outlineText, replaced(story1, "$x is true", "$x is false"), Check::languages,
         "differs between the languages"},
        {"languages differ where marked",
         replaced(outlineText, "  if $x is true\n", "  DE: if $x is false\n  EN: if $x is true\n"),
         replaced(story1, "$x is true", "$x is false"), Check::languages, ""},
        // The texts are "Hello" and "Yes": 8 bytes, the shortest 3, the longest 5.
        {"right sizes", outlineText + "census DE textbytes=8 textchars=8 textmin=3 textmax=5\n", story1, Check::sizes,
         ""},
        {"total within a tenth", outlineText + "census DE textbytes=80\n", replaced(story1, "Hello", std::string(69, 'a')),
         Check::sizes, ""},
        {"total beyond a tenth", outlineText + "census DE textbytes=10\n", story1, Check::sizes,
         "textbytes=10 (within 10 %), the texts have 8"},
        {"longest text is exact", outlineText + "census DE textmax=6\n", story1, Check::sizes,
         "textmax=6, the texts have 5"},
        {"characters are not bytes", outlineText + "census DE textmax=7 textcharsmax=5\n",
         replaced(story1, "Hello", "Grüße"), Check::sizes, ""},
        {"a story with a draft line is not measured yet", outlineText + "census DE textmax=6\n",
         replaced(story1, "Hello", "DRAFT: Hello"), Check::sizes, ""},
        {"a draft line after a blank", outlineText + "census DE textmax=6\n",
         replaced(story1, "Hello", " DRAFT: Hello"), Check::sizes, ""},
        {"the other language's sizes", outlineText + "census EN textmax=6\n", story1, Check::sizes, ""},
        {"variable with doubled blanks", outlineText, replaced(story1, "Hello", "In  $year  we met"), Check::spacing, ""},
        {"variable between punctuation", outlineText, replaced(story1, "Hello", "Code: „ $code “."), Check::spacing,
         ""},
        {"variable glued to the word before", outlineText, replaced(story1, "Hello", "In $year  we met"),
         Check::spacing, "$year is glued to the word before it"},
        {"variable glued to the word after", outlineText, replaced(story1, "Hello", "Year:  $year über"),
         Check::spacing, "$year is glued to the word after it"},
    };
    // Built once from the unchanged fixture; only compareLanguages reads it.
    const auto english = readExport(exportText(story1), "EN");
    ASSERT_TRUE(english.problems.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case parses its own outline text, because some cases add census, "unresolved" or
        // "DE:"/"EN:" lines.
        const auto story = outline::parseOutline(c.outlineText, "story01.txt");
        const auto german = readExport(exportText(c.germanStory1), "DE");
        // An altered fixture must still read without rejected passages, so each fault is found by
        // the check under test and not by the parser.
        ASSERT_TRUE(german.problems.empty());
        Problems problems;
        switch (c.check) {
            case Check::outline:
                problems = compareWithOutline(story, german);
                break;
            case Check::census:
                problems = checkCensus(story, german);
                break;
            case Check::links:
                problems = checkLinkTargets(story, german);
                break;
            case Check::languages:
                problems = compareLanguages(story, german, english);
                break;
            case Check::spacing:
                problems = checkInlineVariableSpacing(story, german);
                break;
            case Check::sizes:
                problems = checkTextSizes(story, german);
                break;
        }
        // With no expected piece the list must be empty. Otherwise one matching problem is enough,
        // and any others the same change causes are tolerated.
        if (c.expected.empty()) {
            EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
        } else {
            EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                                    [&](const std::string& p) { return p.find(c.expected) != std::string::npos; }))
                << testing::PrintToString(problems);
        }
    }
}

// Story 0 is empty and only two stories exist, so the export is not fully written. "Nowhere" is
// then reported in `pending` under the link's key with story 1 appended, and not among the
// problems.
TEST(ContentChecks, TargetsFoundNowhereWaitWhileAStoryIsUnwritten) {
    const auto story = outline::parseOutline("story 1\npassage 1 Ask\n  link -> Nowhere\n", "story01.txt");
    const auto exported = readExport("<tw-storydata></tw-storydata><tw-storydata><tw-passagedata pid=\"1\" "
                                     "name=\"Ask\" tags=\"\">[[Go->Nowhere]]</tw-passagedata></tw-storydata>",
                                     "DE");
    Problems pending;
    EXPECT_TRUE(checkLinkTargets(story, exported, &pending).empty());
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_NE(pending[0].find("\"Nowhere§§§1\""), std::string::npos) << pending[0];
}

// Stories 0, 1 and 3 hold "A", and story 2 holds "B". For example, "A§§§2" misses in story 2 and
// finds story 3. "B§§§3" finds nothing from 3 up to 14 and wraps to 0, 1 and then 2. "A§§§4" names
// an absent story, runs up to 14, then wraps and stops at story 0. A key without a number is
// looked up as story 0.
TEST(ContentChecks, ResolveSearchesTheOwnStoryThenLaterThenEarlierOnes) {
    const auto exported = readExport(
        "<tw-storydata><tw-passagedata pid=\"1\" name=\"A\" tags=\"\">0</tw-passagedata></tw-storydata>"
        "<tw-storydata><tw-passagedata pid=\"1\" name=\"A\" tags=\"\">1</tw-passagedata></tw-storydata>"
        "<tw-storydata><tw-passagedata pid=\"1\" name=\"B\" tags=\"\">2</tw-passagedata></tw-storydata>"
        "<tw-storydata><tw-passagedata pid=\"1\" name=\"A\" tags=\"\">3</tw-passagedata></tw-storydata>",
        "EN");
    const std::vector<std::pair<std::string, std::string>> cases{
        {"A§§§1", "A§§§1"}, {"A§§§2", "A§§§3"}, {"A§§§3", "A§§§3"}, {"B§§§0", "B§§§2"},
        {"B§§§3", "B§§§2"}, {"A§§§4", "A§§§0"}, {"A", "A§§§0"},
    };
    for (const auto& [key, found] : cases) {
        const auto* passage = exported.resolve(key);
        ASSERT_NE(passage, nullptr) << key;
        EXPECT_EQ(passage->key, found) << key;
    }
    EXPECT_EQ(exported.resolve("C§§§1"), nullptr);
}

// The problems come in passage order. "on" is set again as "an", then "On" clashes with "on" once
// upper-cased. The numeric "count" and the bare line "Text" each lack a text setter, while the
// blank line passes.
TEST(ContentChecks, InterfaceStringsFollowTheLocalisationRules) {
    const auto exported = readExport(R"(<tw-storydata><tw-passagedata pid="1" name="LocalizedStrings" tags="">(set: $LOCALIZEDdevelopedBy to "Developed by")
(set: $LOCALIZEDon to "on")

(set: $LOCALIZEDon to "an")
(set: $LOCALIZEDOn to "on")
(set: $LOCALIZEDcount to 3)
Text
</tw-passagedata></tw-storydata>)",
                                     "EN");
    // The only story element is story 0, where the interface strings passage is looked for.
    ASSERT_EQ(exported.story(0).size(), 1u);
    Problems problems;
    const auto texts = interfaceStrings(exported.story(0)[0], problems);
    // "DevelopedBy" finds the text set as "$LOCALIZEDdevelopedBy" because both sides are
    // upper-cased.
    EXPECT_EQ(texts.at(interfaceStringName("DevelopedBy")), "Developed by");
    EXPECT_EQ(interfaceStringName(""), "$LOCALIZED");
    // A key that already starts with "$LOCALIZED" is upper-cased without a second prefix.
    EXPECT_EQ(interfaceStringName("$LOCALIZEDcancelTrip"), "$LOCALIZEDCANCELTRIP");
    ASSERT_EQ(problems.size(), 4u) << testing::PrintToString(problems);
    EXPECT_NE(problems[0].find("set twice with different texts"), std::string::npos);
    EXPECT_NE(problems[1].find("differ only in letter case"), std::string::npos);
    EXPECT_NE(problems[2].find("no setter of a text"), std::string::npos);
    EXPECT_NE(problems[3].find("no setter of a text"), std::string::npos);
}

}  // namespace
