/*
 * Checks how passage markup is parsed into logic elements, how source text is cut into typed
 * source lines, and how a passage is read from a story XML element. `parse` runs the parser for
 * story 2, so link targets end in "§§§2". `codes` prints each element on its own line, so a
 * mismatch shows element by element. `readElement` reads the first child of an XML string for
 * story 7 and can hand back what reached the console.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "platform/Console.hpp"
#include "story/engine/TWNPassage.hpp"

namespace {

using L = TWNPassage::LogicElement;
using C = TWNLink::Content;
using V = TWNValue;
using Op = TWNCondition::ConditionOperator;

// One element per line, so failure output lines up element by element.
std::string codes(const std::vector<L>& elements) {
    std::string out;
    for (const auto& e : elements) out += e.asCode() + "\n";
    return out;
}

// Story 2 is given to the parser so that the appended link-target number is visible in the
// expectations.
std::vector<L> parse(const std::string& text) {
    platform::ConsoleCapture quiet;
    return TWNPassage::parseText(text, 2);
}

// Short builders for the expected elements; `link` always builds a text caption.
L text(const char* t) { return L::text(t); }
L var(const char* n) { return L::variable(n); }
L start(const char* key, Op op, V value) { return L::conditionalStart(TWNCondition(key, op, std::move(value))); }
L link(const char* caption, const char* target) { return L::link(TWNLink(C::text(caption), target)); }

struct ParseCase {
    std::string markup;
    std::vector<L> expected;
};

TEST(TWNPassageParser, TextRunsAndVariables) {
    // A variable runs from "$" to the next blank, so "$name," keeps its comma, while "US$5" stays
    // text because its "$" does not start a word. One blank next to a variable is dropped and a
    // second one stays. A line of only blanks leaves just its new line.
    const ParseCase cases[] = {
        {"Hello $name how are you", {text("Hello"), var("$name"), text("how are you")}},
        {"$name", {var("$name")}},
        {"Hi $name", {text("Hi"), var("$name")}},
        {"No variables here.", {text("No variables here.")}},
        {"  padded  ", {text("  padded  ")}},
        {"$a x $b y $c z", {var("$a"), text("x"), var("$b"), text("y"), var("$c"), text("z")}},
        {"$a $b", {var("$a"), var("$b")}},
        {"US$5 for $x", {text("US$5 for"), var("$x")}},
        {"$name, hi", {var("$name,"), text("hi")}},
        {"Two  $x  blanks", {text("Two "), var("$x"), text(" blanks")}},
        {"a\nb", {text("a"), L::newLine(), text("b")}},
        {"\n\n", {L::newLine(), L::newLine()}},
        {"   \nx", {L::newLine(), text("x")}},
        // "§§§" separates macro arguments and never shows in a text.
        {"a§§§b", {text("a"), text("b")}},
    };
    // The printed forms are compared as whole strings, with the markup as the failure message.
    for (const auto& c : cases) EXPECT_EQ(codes(parse(c.markup)), codes(c.expected)) << c.markup;
}

TEST(TWNPassageParser, ConditionalBlocks) {
    // A condition that cannot be read, such as comparing two variables, loses its start but keeps
    // its end. Without a closing match, a block runs to the last "]". Without a "[", the macro
    // stays plain text, with `$a` still read as a variable.
    const ParseCase cases[] = {
        {"(if: $x is 1)[Yes]No",
         {start("$x", Op::EqualLiteral, V::intValue(1)), text("Yes"), L::conditionalEnd(), text("No")}},
        {"A(if: $a is 1)[x(if: $b > 2)[y]z]B",
         {text("A"), start("$a", Op::EqualLiteral, V::intValue(1)), text("x"), start("$b", Op::GreaterThan, V::intValue(2)),
          text("y"), L::conditionalEnd(), text("z"), L::conditionalEnd(), text("B")}},
        {"(if: $a is 1)[one](if: $a is 2)[two]",
         {start("$a", Op::EqualLiteral, V::intValue(1)), text("one"), L::conditionalEnd(),
          start("$a", Op::EqualLiteral, V::intValue(2)), text("two"), L::conditionalEnd()}},
        {"(if: $a is 1)[line1\nline2 [[Go->Next]]]",
         {start("$a", Op::EqualLiteral, V::intValue(1)), text("line1"), L::newLine(), text("line2 "),
          link("Go", "Next§§§2"), L::conditionalEnd()}},
        // An unreadable condition still closes its block.
        {"(if: $a is $b)[x]", {text("x"), L::conditionalEnd()}},
        // Unbalanced: the block runs to the last "]".
        {"(if: $a is 1)[x[y]", {start("$a", Op::EqualLiteral, V::intValue(1)), text("x[y"), L::conditionalEnd()}},
        {"(if: $a is 1) no brackets", {text("(if:"), var("$a"), text("is 1) no brackets")}},
        // An automatic switch inside a block stays in the block.
        {"(if: $a is 1)[(AUTOSWITCHIF: $b is 2)[[Go->Next]]]",
         {start("$a", Op::EqualLiteral, V::intValue(1)),
          L::autoSwitchIf(TWNCondition("$b", Op::EqualLiteral, V::intValue(2)), TWNLink(C::text("Go"), "Next§§§2")),
          L::conditionalEnd()}},
    };
    for (const auto& c : cases) EXPECT_EQ(codes(parse(c.markup)), codes(c.expected)) << c.markup;
}

TEST(TWNPassageParser, MacrosAndLinks) {
    // Upper case is accepted for delay, image and music, but only "AUTOSWITCHIF" in capitals is an
    // automatic switch; the lower-case form is dropped. A blank after "delay:" makes the delay
    // unreadable (-1). Settings with unreadable values, links with empty targets, "(delay:1:2)"
    // and "(command: a:b)" are dropped. Unquoted arguments keep their leading blank, and
    // "(Image:x:y.png)" takes everything after the first colon.
    const ParseCase cases[] = {
        {"(set: $x to 1)", {L::varSetter(TWNVarSetter("$x", TWNVarSetter::SetterOperator::setTo(V::intValue(1))))}},
        {"(set: $x++)a(set: $x++)",
         {L::varSetter(TWNVarSetter("$x", TWNVarSetter::SetterOperator::increaseByOne())), text("a"),
          L::varSetter(TWNVarSetter("$x", TWNVarSetter::SetterOperator::increaseByOne()))}},
        {"(set: $x to abc)", {}},
        {"[[Yes->Next]] [[No->Other]]", {link("Yes", "Next§§§2"), link("No", "Other§§§2")}},
        {"[[wait:30->Later]]", {L::link(TWNLink(C::waitMinutes(30), "Later§§§2"))}},
        {"[[Yes->]]", {}},
        {"(delay:3)", {L::delaySeconds(3)}},
        {"(DELAY:2.5)", {L::delaySeconds(2.5)}},
        {"(delay: 3)", {L::delaySeconds(-1)}},
        {"(delay:)", {L::delaySeconds(-1)}},
        {"(delay:x)", {L::delaySeconds(-1)}},
        {"(delay:1:2)", {}},
        // Only delays that are not numbers are unreadable; every finite one
        // stays as written (scheduling bounds it).
        {"(delay:inf)", {L::delaySeconds(-1)}},
        {"(delay:nan)", {L::delaySeconds(-1)}},
        {"(delay:1e300)", {L::delaySeconds(1e300)}},
        {"(delay:-2)", {L::delaySeconds(-2)}},
        {"(delay:86401)", {L::delaySeconds(86401)}},
        {"(image: \"a.png\"§§§\"Sub\")", {L::image("a.png", "Sub")}},
        {"(image: \"a.png\")", {L::image("a.png", "")}},
        {"(image: a.png)", {L::image(" a.png", "")}},
        {"(Image:x:y.png)", {L::image("x:y.png", "")}},
        {"(soundeffect: \"s.wav\"§§§\"t\")", {L::soundEffect("s.wav", "t")}},
        {"(MUSIC: \"m.mp3\")", {L::music("m.mp3", "")}},
        {"(command: \"ShowScreen\")", {L::command("ShowScreen", std::nullopt)}},
        {"(command: \"ShowPopupWithPassageKey\"§§§\"PopupA§§§0\")",
         {L::command("ShowPopupWithPassageKey", V::stringValue("PopupA§§§0"))}},
        {"(command: \"C\"§§§42)", {L::command("C", V::intValue(42))}},
        {"(command: \"C\"§§§)", {L::command("C", std::nullopt)}},
        {"(command: Bare)", {L::command(" Bare", std::nullopt)}},
        {"(command: a:b)", {}},
        {"(autoswitchif: $a is 1)[[Go->Next]]", {}},
        {"(AUTOSWITCHIF: $a is 1)[[Go->Next]]",
         {L::autoSwitchIf(TWNCondition("$a", Op::EqualLiteral, V::intValue(1)), TWNLink(C::text("Go"), "Next§§§2"))}},
        {"Hi(delay:1)\n[[Ok->Next]]", {text("Hi"), L::delaySeconds(1), L::newLine(), link("Ok", "Next§§§2")}},
    };
    // Each case is checked through its printed element list.
    for (const auto& c : cases) EXPECT_EQ(codes(parse(c.markup)), codes(c.expected)) << c.markup;
}

// With 40 levels, the expected counts show the innermost kept levels hold only start and end:
// starts number maximumBlockDepth + 1, all elements twice that, and "deepest" is gone.
TEST(TWNPassageParser, DeepNestingIsBounded) {
    // Blocks nested deeper than the limit keep their start and end but lose
    // their contents, so no input can make the parser recurse without end.
    std::string markup;
    for (int i = 0; i < 40; ++i) markup += "(if: $x is 1)[";
    markup += "deepest";
    for (int i = 0; i < 40; ++i) markup += "]";
    const auto elements = parse(markup);
    const auto starts = std::count_if(elements.begin(), elements.end(), [](const L& e) {
        return std::holds_alternative<L::ConditionalStart>(e.value());
    });
    EXPECT_EQ(starts, TWNPassage::maximumBlockDepth + 1);
    EXPECT_EQ(elements.size(), 2u * (TWNPassage::maximumBlockDepth + 1));
    EXPECT_TRUE(std::holds_alternative<L::ConditionalEnd>(elements.back().value()));

    // Stray bytes that are not UTF-8 stay text.
    EXPECT_EQ(codes(parse("a\xFF" "1\xFE" "b")), codes({text("a\xEF\xBF\xBD" "1\xEF\xBF\xBD" "b")}));
}

// Each source line keeps its markup text and type. A block gives its macro as the start line, then
// the lines inside its brackets, then an end line with empty text.
TEST(TWNPassageParser, SourceLines) {
    using T = TWNPassage::SourceLineType;
    const std::vector<TWNPassage::SourceLine> expected = {
        {"Hi ", T::text}, {"(set: $x++)", T::varSetter}, {"\n", T::newLine},
        {"(if: $x is 1)", T::conditionalStart}, {"[[a->b]]", T::link}, {"", T::conditionalEnd},
    };
    // The inner "[[a->b]]" is taken as a link, not as bracket text, even though it sits directly
    // inside the block's "[".
    EXPECT_EQ(TWNPassage::sourceLines("Hi (set: $x++)\n(if: $x is 1)[[[a->b]]]"), expected);
}

// Cut lines come from the text after stray bytes are replaced, so they match what the parser
// reads. `conditionalBlockLines` gives the same split for a single block.
TEST(TWNPassageParser, SourceLinesOfCorrectedTextAndOfOneTextAfterAnother) {
    using T = TWNPassage::SourceLineType;
    using Lines = std::vector<TWNPassage::SourceLine>;
    // Stray bytes inside a block: its lines are cut from the corrected text.
    EXPECT_EQ(TWNPassage::sourceLines("(if: $x is 1)[a\xFF(set: $y++)]\xFE"),
              (Lines{{"(if: $x is 1)", T::conditionalStart}, {"a\xEF\xBF\xBD", T::text},
                     {"(set: $y++)", T::varSetter}, {"", T::conditionalEnd}, {"\xEF\xBF\xBD", T::text}}));
    EXPECT_EQ(TWNPassage::conditionalBlockLines("(if: $x is 1)[b\xFE]"),
              (Lines{{"(if: $x is 1)", T::conditionalStart}, {"b\xEF\xBF\xBD", T::text}, {"", T::conditionalEnd}}));
    // A text cut after a long nested one owes nothing to it.
    std::string nested;
    for (int i = 0; i < 5; ++i) nested += "(if: $x is 1)[(set: $a to 2)\n[[go->There]](delay: 1)";
    nested += std::string(5, ']');
    // Each of the 5 levels gives a start, a setting, a new line, a link, a delay and an end, so 5
    // × 6 = 30.
    EXPECT_EQ(TWNPassage::sourceLines(nested).size(), 5u * 6u);
    // The next call must not carry over anything from the nested text before it.
    EXPECT_EQ(TWNPassage::sourceLines("(set: $b to 1) plain"),
              (Lines{{"(set: $b to 1)", T::varSetter}, {" plain", T::text}}));
}

// Reads the first child of the XML for story 7. When `console` is given, it receives the lines
// printed while reading.
std::optional<TWNPassage> readElement(const char* xml, std::vector<std::string>* console = nullptr) {
    pugi::xml_document document;
    // The load result is not checked; a failed load leaves no child, which the last test reads as
    // nothing.
    document.load_string(xml);
    platform::ConsoleCapture capture;
    auto passage = TWNPassage::fromXmlElement(document.first_child(), 7);
    if (console) *console = capture.lines();
    return passage;
}

TEST(TWNPassageParser, ReadsPassageElements) {
    std::vector<std::string> console;
    // The XML layer turns "&amp;amp;" into "&amp;", and the passage reader turns that into "&", as
    // the expected "Hi & bye" shows.
    auto passage = readElement(R"(<tw-passagedata pid="12" name="Talk" tags="a  b">Hi &amp;amp; bye
[[Yes->Next]] [[No->Other]]</tw-passagedata>)", &console);
    ASSERT_TRUE(passage.has_value());
    EXPECT_EQ(passage->key, "Talk§§§7");
    // Tags are split on single blanks, so the double blank between "a" and "b" gives an empty
    // middle tag.
    EXPECT_EQ(passage->tags, (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(passage->id, 12);
    EXPECT_EQ(passage->storyId, 7);
    EXPECT_EQ(codes(passage->logicElements), codes({text("Hi & bye"), L::newLine(), link("Yes", "Next§§§7"), link("No", "Other§§§7")}));
    EXPECT_TRUE(console.empty());

    // A pid that is not a number gives id 0, and an empty tags attribute gives no tags at all.
    passage = readElement(R"(<tw-passagedata pid="x" name="Lonely" tags="">Only [[One->Next]]</tw-passagedata>)", &console);
    ASSERT_TRUE(passage.has_value());
    EXPECT_EQ(passage->id, 0);
    EXPECT_TRUE(passage->tags.empty());
    // A passage with a single plain link warns with "CAUTION:" and its key.
    EXPECT_EQ(console, std::vector<std::string>{"CAUTION:\n Lonely§§§7"});

    // Waits, read-more and automatic switches satisfy the census; exempt names never warn.
    const char* quiet[] = {
        R"(<p name="W">[[wait:5->Next]]</p>)",
        R"(<p name="R">[[readmore->Next]]</p>)",
        R"(<p name="A">(AUTOSWITCHIF: $a is 1)[[x->Next]]</p>)",
        R"(<p name="PopupHello">no links</p>)",
        R"(<p name="DEBUGthing"/>)",
        R"(<p name="InitialVariableValues">(set: $a to 1)</p>)",
        R"(<p name="LocalizedStrings"/>)",
    };
    for (const char* xml : quiet) {
        ASSERT_TRUE(readElement(xml, &console).has_value()) << xml;
        EXPECT_TRUE(console.empty()) << xml;
    }
    // A wait link together with one plain link gives no warning.
    readElement(R"(<p name="Mixed">[[wait:5->A]] [[b->B]]</p>)", &console);
    EXPECT_TRUE(console.empty());
    readElement(R"(<p name="Lost">[[wait:5->A]] (AUTOSWITCHIF: $a is 1)[[x->N]] [[readmore->B]]</p>)", &console);
    EXPECT_TRUE(console.empty());

    // A passage without a name is rejected, and so is a null XML node.
    EXPECT_FALSE(readElement(R"(<tw-passagedata pid="1">text</tw-passagedata>)").has_value());
    EXPECT_FALSE(TWNPassage::fromXmlElement(pugi::xml_node(), 1).has_value());
}

}  // namespace
