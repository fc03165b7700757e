/*
 * Exercises parseOutline. One outline that uses every line form must give the expected story,
 * census, passages and elements. Each malformed outline in a table must throw OutlineError whose
 * message names the offending line.
 */
#include <gtest/gtest.h>

#include "content/StoryOutline.hpp"

namespace {

using outline::Element;
using outline::OutlineError;
using outline::parseOutline;

TEST(StoryOutline, ReadsEveryLineForm) {
    const auto parsed = parseOutline(R"(# a comment line
story 3
census DE passages=2 text=1 wait=1   # a comment after the line
census EN passages=2 link=1
passage 1 Drück mich!
  text
  var $name
  DE: nl
  if $x is not true
  end
  set $n to it + 1
  link -> Other Place
  wait 12.5 -> Next
  more -> Next
  auto $AUTORisky > 50 -> Bold
  delay -1
  image eye.png
  sound Door
  music Night
  cmd ButtonType "GreenSmall"
  cmd InitiateGameEnd
passage DE 2 DEBUG
passage DE=13 EN=12 PopupNewMessagesArrived
unresolved 006_b_NM_Vorhalle
)",
                                    "story03.txt");
    EXPECT_EQ(parsed.story, 3);
    ASSERT_EQ(parsed.census.size(), 2u);
    EXPECT_EQ(parsed.census[0].language, "DE");
    // The trailing " # a comment after the line" is cut off before the items are read, so "wait=1"
    // still parses.
    EXPECT_EQ(parsed.census[0].totals, (std::map<std::string, std::int64_t>{{"passages", 2}, {"text", 1}, {"wait", 1}}));
    EXPECT_EQ(parsed.unresolved, std::vector<std::string>{"006_b_NM_Vorhalle"});

    ASSERT_EQ(parsed.passages.size(), 3u);
    const auto& first = parsed.passages[0];
    EXPECT_EQ(first.name, "Drück mich!");
    EXPECT_EQ(first.pidByLanguage, (std::map<std::string, std::int64_t>{{"DE", 1}, {"EN", 1}}));
    EXPECT_EQ(first.line, 5);
    EXPECT_EQ(parsed.passages[1].onlyIn, "DE");
    // A passage limited to DE receives only the DE pid.
    EXPECT_EQ(parsed.passages[1].pidByLanguage, (std::map<std::string, std::int64_t>{{"DE", 2}}));
    EXPECT_EQ(parsed.passages[2].pidByLanguage, (std::map<std::string, std::int64_t>{{"DE", 13}, {"EN", 12}}));
    // DEBUG stands in DE only, so EN sees two of the three passages.
    EXPECT_EQ(parsed.passagesIn("EN").size(), 2u);

    using K = Element::Kind;
    struct Expected {
        K kind;
        std::string argument;
        std::string detail;
        double number;
    };
    // Elements in outline order. "delay -1" keeps its negative number, and the command value keeps
    // its quotes.
    const std::vector<Expected> expected{
        {K::text, "", "", 0},
        {K::variable, "$name", "", 0},
        {K::newLine, "", "", 0},
        {K::condition, "$x is not true", "", 0},
        {K::conditionEnd, "", "", 0},
        {K::setter, "$n to it + 1", "", 0},
        {K::answerLink, "Other Place", "", 0},
        {K::waitLink, "Next", "", 12.5},
        {K::readMoreLink, "Next", "", 0},
        {K::autoSwitch, "Bold", "$AUTORisky > 50", 0},
        {K::delay, "", "", -1},
        {K::image, "eye.png", "", 0},
        {K::sound, "Door", "", 0},
        {K::music, "Night", "", 0},
        {K::command, "ButtonType", "\"GreenSmall\"", 0},
        {K::command, "InitiateGameEnd", "", 0},
    };
    ASSERT_EQ(first.elements.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(first.elements[i].kind, expected[i].kind);
        EXPECT_EQ(first.elements[i].argument, expected[i].argument);
        EXPECT_EQ(first.elements[i].detail, expected[i].detail);
        EXPECT_EQ(first.elements[i].number, expected[i].number);
    }
    EXPECT_EQ(first.elements[2].onlyIn, "DE");
    // "DE: nl" is the only element limited to DE, so EN gets one element fewer.
    EXPECT_EQ(first.elementsIn("EN").size(), expected.size() - 1);
    EXPECT_EQ(first.elementsIn("DE").size(), expected.size());
}

// Each case pairs an outline with a piece its error must contain, mostly ":<line>:". The final
// case, with no story line at all, checks the message text instead.
TEST(StoryOutline, RejectsMalformedLinesNamingTheLine) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"passage 1 A\n", ":1:"},                       // no story line first
        {"story 15\n", ":1:"},                           // no such story
        {"story 1\nstory 2\n", ":2:"},
        {"story 1\ntext\n", ":2:"},                      // element before any passage
        {"story 1\npassage 1 A\n  txt\n", ":3:"},        // unknown element
        {"story 1\npassage 1 A\n  nl x\n", ":3:"},
        {"story 1\npassage 1 A\n  var name\n", ":3:"},   // no "$"
        {"story 1\npassage 1 A\n  wait -> B\n", ":3:"},  // no minutes
        {"story 1\npassage 1 A\n  wait x -> B\n", ":3:"},
        {"story 1\npassage 1 A\n  link B\n", ":3:"},     // no arrow
        {"story 1\npassage 1 A\n  more ->\n", ":3:"},    // no target
        {"story 1\npassage 1 A\n  auto -> B\n", ":3:"},  // no condition
        {"story 1\npassage 1 A\n  delay soon\n", ":3:"},
        {"story 1\npassage 1 A\n  if\n", ":3:"},
        {"story 1\npassage EN 1 A\n  DE: text\n", ":3:"},
        {"story 1\npassage 1\n", ":2:"},                 // no name
        {"story 1\npassage x A\n", ":2:"},
        {"story 1\npassage 0 A\n", ":2:"},
        {"story 1\npassage DE=1 A\n", ":2:"},
        {"story 1\ncensus FR text=1\n", ":2:"},
        {"story 1\ncensus DE words=1\n", ":2:"},
        {"story 1\ncensus DE text\n", ":2:"},
        {"# only a comment\n", "no 'story N' line"},
    };
    // An outline that parses without throwing is recorded as a failure. Any exception other than
    // OutlineError escapes and fails the test.
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        try {
            parseOutline(text, "storyXX.txt");
            ADD_FAILURE() << "no error";
        } catch (const OutlineError& error) {
            EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << error.what();
        }
    }
}

}  // namespace
