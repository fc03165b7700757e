/*
 * Checks what a parsed passage shows and which variable values it leaves behind when evaluated
 * against given values and a language. Each case goes through `evaluate`, which parses the markup
 * and runs the passage. `codes` turns the resulting output elements into their source-code
 * strings, so whole sequences compare as strings and a mismatch prints readable code. Console
 * output is captured so warnings do not reach the test log, except where a test reads it back.
 */
#include <gtest/gtest.h>

#include "platform/Console.hpp"
#include "story/engine/TWNPassage.hpp"
#include "support/FakeLocalizationProvider.hpp"

namespace {

using L = TWNPassage::LogicElement;
using O = TWNPassage::OutputElement;
using V = TWNValue;
using C = TWNLink::Content;

// Maps each element to its `asCode` string, keeping order, so a failed comparison shows which
// element differs.
std::vector<std::string> codes(const std::vector<O>& elements) {
    std::vector<std::string> out;
    for (const auto& e : elements) out.push_back(e.asCode());
    return out;
}

// Gives the expected code string of a single text output element.
std::string text(const std::string& t) { return O::text(t).asCode(); }

// One table row: the markup, the variable values it starts with, and the expected output codes in
// order.
struct EvaluationCase {
    std::string markup;
    TWNVariables values;
    std::vector<std::string> expected;
};

// Parses for story 1 and wraps the result in a passage with key "P§§§1", no tags and the numbers
// 1, 1, so link targets gain "§§§1"; the language defaults to EN.
TWNPassage::OutputData evaluate(const std::string& markup, const TWNVariables& values, const std::string& language = "EN") {
    // The capture lives until the return, so it covers both the parse and the evaluation.
    platform::ConsoleCapture quiet;
    const TWNPassage passage(TWNPassage::parseText(markup, 1), "P§§§1", {}, 1, 1);
    return passage.evaluate(values, language);
}

TEST(TWNPassageEvaluation, MessagesAndElements) {
    // Blanks next to a variable are dropped, but a double blank leaves one ("Hello  $name  !"
    // gives "Hello Anna !"). Empty lines give no element, and null values show nothing. A `set`
    // inside a failed block never runs, so `$y` stays empty.
    const EvaluationCase cases[] = {
        {"A $v B", {{"$v", V::intValue(5)}}, {text("A5B")}},
        {"Hello $name how are you", {{"$name", V::stringValue("Anna")}}, {text("HelloAnnahow are you")}},
        {"Hello  $name  !", {{"$name", V::stringValue("Anna")}}, {text("Hello Anna !")}},
        {"A\nB", {}, {text("A"), text("B")}},
        {"A\n\nB", {}, {text("A"), text("B")}},
        {"\nA", {}, {text("A")}},
        {"(image: \"i.png\")\nA", {}, {O::image("i.png", "").asCode(), text("A")}},
        {"A $v B", {{"$v", V::intValue(std::nullopt)}}, {text("AB")}},
        {"$v", {{"$v", V::stringValue(std::nullopt)}}, {}},
        {"(delay: x)", {}, {O::delaySeconds(-1).asCode()}},
        {"A(delay:2)B", {}, {text("A"), O::delaySeconds(2).asCode(), text("B")}},
        {"(set: $x to 1)(if: $x is 1)[shown]", {}, {text("shown")}},
        {"(if: $x is 1)[(set: $y to 2)]$y", {}, {}},
        {"(if: $a is 1)[A(if: $b is 1)[B]C]D", {{"$a", V::intValue(1)}}, {text("ACD")}},
        {"(if: $a is 0)[A(if: $b is 0)[B]C]D", {{"$a", V::intValue(1)}}, {text("D")}},
        // The key's variables are filled in too; a reference runs to the next
        // blank, so the name must be followed by one to leave the story
        // number alone.
        {"[[Go to $room->$room]]", {{"$room", V::stringValue("Hall")}},
         {O::link(TWNLink(C::text("Go toHall"), "")).asCode()}},
        {"[[Go to $room->$room ]]", {{"$room", V::stringValue("Hall")}},
         {O::link(TWNLink(C::text("Go toHall"), "Hall§§§1")).asCode()}},
        {"[[wait:5->$room ]]", {{"$room", V::stringValue("Hall")}},
         {O::link(TWNLink(C::waitMinutes(5), "Hall§§§1")).asCode()}},
        {"(AUTOSWITCHIF: $a is 1)[[Go $x->Next]]", {{"$x", V::intValue(1)}},
         {O::autoSwitchIf(TWNCondition("$a", TWNCondition::ConditionOperator::EqualLiteral, V::intValue(1)),
                          TWNLink(C::text("Go $x"), "Next§§§1")).asCode()}},
        {"(command: \"ShowScreen\")(soundeffect: \"s\")(music: \"m\"§§§\"t\")", {},
         {O::command("ShowScreen", std::nullopt).asCode(), O::soundEffect("s", "").asCode(), O::music("m", "t").asCode()}},
        // The trait percentages are updated after every setter.
        {"(set: $wittyUp++)(if: $AUTOWitty is 100)[witty]", {}, {text("witty")}},
        {"(if: $AUTOWitty is 50)[even]", {}, {text("even")}},
    };
    // The markup is streamed into each failure message so the failing row can be told apart.
    for (const auto& c : cases) EXPECT_EQ(codes(evaluate(c.markup, c.values).outputElements), c.expected) << c.markup;
}

TEST(TWNPassageEvaluation, ValuesAfterThePassage) {
    // `$n` starts unset and two increments make 2, so the check for 3 fails and `$never` is never
    // written; `$wittyUp` 5 and `$wittyDown` 2 give 71, which fits 5 of 7 as a whole percentage
    // (71.4).
    const auto output = evaluate("(set: $n++)(set: $n++)(if: $n is 2)[(set: $seen to true)](if: $n is 3)[(set: $never to 1)]",
                                 {{"$wittyUp", V::intValue(5)}, {"$wittyDown", V::intValue(2)}});
    EXPECT_EQ(output.dict.at("$n"), V::intValue(2));
    EXPECT_EQ(output.dict.at("$seen"), V::boolValue(true));
    EXPECT_FALSE(output.dict.contains("$never"));
    EXPECT_EQ(output.dict.at("$AUTOWitty"), V::intValue(71));
    EXPECT_EQ(output.dict.at("$AUTORisky"), V::intValue(50));
}

// Variables with no value show their translation in the requested language (DE here), not the
// current one (EN), and that also holds for link captions.
TEST(TWNPassageEvaluation, VariablesWithoutValueShowTheirTranslation) {
    ScopedFakeLocalization localization;
    localization->tables["EN"] = {{"$greeting", "Hello"}, {"$same", "$SAME"}};
    localization->tables["DE"] = {{"$greeting", "Hallo"}};
    localization->currentLanguage = "EN";
    EXPECT_EQ(codes(evaluate("$greeting", {}, "DE").outputElements), std::vector<std::string>{text("Hallo")});
    EXPECT_EQ(codes(evaluate("[[$greeting->X]]", {}, "DE").outputElements),
              std::vector<std::string>{O::link(TWNLink(C::text("Hallo"), "X§§§1")).asCode()});

    // Neither value nor translation (a translation that differs only in
    // letter case counts as none): nothing shown, and a console line with
    // the current language's text of the name.
    platform::ConsoleCapture console;
    // This passage is built by hand rather than through `evaluate`, so its own console capture
    // stays readable afterwards.
    const TWNPassage passage(TWNPassage::parseText("A $same B $missing", 1), "P§§§1", {}, 1, 1);
    const auto output = passage.evaluate({}, "EN");
    EXPECT_EQ(codes(output.outputElements), std::vector<std::string>{text("AB")});
    // The console shows "$SAME", the EN text of `$same`, and `$missing` as it stands, because it
    // has no EN entry.
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"$SAME", "$missing"}));
}

TEST(TWNPassageEvaluation, UnbalancedSections) {
    // `$a` is never given a value, so this condition fails in both passages below.
    const TWNCondition never("$a", TWNCondition::ConditionOperator::EqualLiteral, V::intValue(1));
    // An end without an open section is ignored.
    TWNPassage passage({L::text("A"), L::conditionalEnd(), L::text("B")}, "P§§§1", {}, 1, 1);
    // The stray end produces nothing, and the two text elements are joined into one "AB".
    EXPECT_EQ(codes(passage.evaluate({}, "EN").outputElements), std::vector<std::string>{text("AB")});
    // A failed section that is never closed skips the rest.
    passage.logicElements = {L::text("A"), L::conditionalStart(never), L::text("B"), L::conditionalEnd(),
                             L::conditionalStart(never), L::newLine(), L::text("C")};
    // The first failed block is closed, so only "B" is skipped. The second is never closed, so the
    // new line and "C" are skipped as well, leaving "A".
    EXPECT_EQ(codes(passage.evaluate({}, "EN").outputElements), std::vector<std::string>{text("A")});
}

TEST(TWNPassageEvaluation, KeepsTheGivenPassageAndValues) {
    // Source, empty and stray-end elements produce no output, so "t" is the only element shown.
    const TWNPassage passage({L::varSetter(TWNVarSetter("$x", TWNVarSetter::SetterOperator::increaseByOne())),
                              L::source("s"), L::empty(), L::conditionalEnd(), L::text("t")},
                             "P§§§1", {}, 1, 1);
    const TWNVariables values{{"$x", V::intValue(1)}};
    const auto copy = passage;
    const auto output = passage.evaluate(values, "EN");
    // Evaluation is const, and both the passage and the caller's values must come out unchanged;
    // only the returned `dict` holds the incremented `$x`.
    EXPECT_EQ(passage, copy);
    EXPECT_EQ(values.at("$x"), V::intValue(1));
    EXPECT_EQ(output.dict.at("$x"), V::intValue(2));
    EXPECT_EQ(codes(output.outputElements), std::vector<std::string>{text("t")});
}

}  // namespace
