/*
 * Checks the passage data model without parsing markup. It round-trips output elements through
 * their dictionary form, which carries a format version of 0.1 and a "ContentType" key. It checks
 * which stored dictionaries read with defaults and which are rejected. It also covers the
 * source-code forms and transcription signatures of logic elements, passage equality and printing,
 * and how one `OutputData` appends another.
 */
#include <gtest/gtest.h>

#include "story/engine/TWNPassage.hpp"
#include "utilities/BKFSerializable.hpp"

namespace {

using L = TWNPassage::LogicElement;
using O = TWNPassage::OutputElement;
using C = TWNLink::Content;
using V = TWNValue;
using Op = TWNCondition::ConditionOperator;

// Shared fixtures: a condition on `$x` and a text link to "Next§§§1", reused by several tests.
const TWNCondition kCondition("$x", Op::EqualLiteral, V::intValue(1));
const TWNLink kLink(C::text("Go"), "Next§§§1");

TEST(TWNPassageOutputElement, DictionaryFormRoundTrips) {
    // One element of each output kind, including quotes inside a text, a command with and without
    // a payload, and a wait link as an answer.
    const O elements[] = {
        O::text("Hi \"you\""),
        O::image("a.png", "Sub"),
        O::link(kLink),
        O::delaySeconds(2.5),
        O::autoSwitchIf(kCondition, kLink),
        O::command("ShowScreen", std::nullopt),
        O::command("ShowPopupWithPassageKey", V::stringValue("PopupX§§§0")),
        O::soundEffect("s.wav", ""),
        O::music("m.mp3", "mood"),
        O::linkAnswer(TWNLink(C::waitMinutes(30), "W§§§2")),
        O::empty(),
    };
    // Each element must survive serialize, read and serialize again: the second dictionary must
    // equal the first, so writing is stable and not just readable.
    for (const auto& element : elements) {
        const auto dictionary = BKFSerializable::serialize(element);
        EXPECT_EQ(BKFSerializable::storedDataFormatVersion(dictionary), 0.1);
        EXPECT_EQ(*platform::lookup(dictionary, "ContentType")->string(), element.contentType());
        const auto back = O::fromDictionary(&dictionary);
        ASSERT_TRUE(back.has_value()) << element.asCode();
        EXPECT_EQ(back->asCode(), element.asCode());
        EXPECT_EQ(BKFSerializable::serialize(*back), dictionary);
    }
    // A delay's seconds are stored under "Minutes" unchanged: 2.5 stays 2.5 with no unit
    // conversion.
    const auto delay = BKFSerializable::serialize(O::delaySeconds(2.5));
    EXPECT_EQ(platform::lookup(delay, "Minutes")->real(), 2.5);
    // A command with no payload writes no "Payload" key at all.
    EXPECT_EQ(BKFSerializable::serialize(O::command("X", std::nullopt)).count("Payload"), 0u);
}

// Missing optional fields fall back to defaults: an image without a subtitle reads with "". A
// payload that is a bare string is not a readable value and reads as no payload, but the command
// itself still reads.
TEST(TWNPassageOutputElement, ReadsWithDefaultsAndRejectsTheUnreadable) {
    using D = platform::PlistDictionary;
    const D imageWithoutSubtitle{{"ContentType", "image"}, {"FileName", "a.png"}};
    EXPECT_EQ(O::fromDictionary(&imageWithoutSubtitle)->asCode(), "TWNPassage::OutputElement::image(\"a.png\",\"\")");
    const D commandWithBadPayload{{"ContentType", "command"}, {"Command", "C"}, {"Payload", "x"}};
    EXPECT_EQ(O::fromDictionary(&commandWithBadPayload)->asCode(), "TWNPassage::OutputElement::command(\"C\",std::nullopt)");
    const D empty{{"ContentType", "empty"}};
    EXPECT_EQ(O::fromDictionary(&empty)->contentType(), "empty");
    // A delay stored as a non-finite number reads as no readable delay.
    const D infiniteDelay{{"ContentType", "delaySeconds"}, {"Minutes", std::numeric_limits<double>::infinity()}};
    // Unreadable delays use -1 as their marker, the same value the parser gives "(delay: x)".
    EXPECT_EQ(O::fromDictionary(&infiniteDelay)->asCode(), "TWNPassage::OutputElement::delaySeconds(-1.0)");
    // Every finite stored delay reads back as it was stored.
    for (const double seconds : {-5.0, 100000.0, 1e300}) {
        const D stored{{"ContentType", "delaySeconds"}, {"Minutes", seconds}};
        EXPECT_EQ(O::fromDictionary(&stored)->asCode(), O::delaySeconds(seconds).asCode()) << seconds;
    }

    // Each of these must be rejected: an empty dictionary, a type name in the wrong letter case, a
    // required field that is missing or of the wrong type, and a link stored as a string instead
    // of a dictionary.
    const D unreadable[] = {
        D{},
        D{{"ContentType", "Empty"}},
        D{{"ContentType", "text"}},
        D{{"ContentType", "text"}, {"Text", 3}},
        D{{"ContentType", "image"}, {"Subtitle", "s"}},
        D{{"ContentType", "link"}, {"Link", "x"}},
        D{{"ContentType", "delaySeconds"}, {"Minutes", "2"}},
        D{{"ContentType", "autoSwitchIf"}, {"Link", BKFSerializable::serialize(kLink)}},
        D{{"ContentType", "command"}},
        D{{"ContentType", "linkAnswer"}},
    };
    for (const auto& d : unreadable) EXPECT_FALSE(O::fromDictionary(&d).has_value());
    // A null dictionary pointer reads as nothing instead of failing.
    EXPECT_FALSE(O::fromDictionary(nullptr).has_value());
}

// Signatures differ by kind. Text and delays give only their kind. Variables, links and images add
// the name, target or file, and waits also add the minutes. Source, new lines and empty elements
// give "". Conditions, commands, sounds, music and block ends give their full source form.
TEST(TWNPassageLogicElement, SourceFormsAndSignatures) {
    struct Case {
        L element;
        std::string code;
        std::string signature;
    };
    const std::string p = "TWNPassage::LogicElement::";
    // Prefix shared by every expected logic-element source form.
    const Case cases[] = {
        {L::text("Say \"hi\""), p + "text(\"Say \\\"hi\\\"\")", "text"},
        {L::variable("$name"), p + "variable(\"$name\")", "variable:$name"},
        {L::conditionalStart(kCondition), p + "conditionalStart(" + kCondition.asCode() + ")", p + "conditionalStart(" + kCondition.asCode() + ")"},
        {L::link(kLink), p + "link(TWNLink(TWNLink::Content::text(\"Go\"), \"Next§§§1\"))", "link:Next§§§1"},
        {L::link(TWNLink(C::waitMinutes(30), "W§§§1")), p + "link(TWNLink(TWNLink::Content::waitMinutes(30.0), \"W§§§1\"))", "wait:W§§§1:30.0"},
        {L::image("a.png", "Sub"), p + "image(\"a.png\",\"Sub\")", "image:a.png"},
        {L::source("src"), p + "source(\"src\")", ""},
        {L::delaySeconds(2.5), p + "delaySeconds(2.5)", "delaySeconds"},
        {L::command("ShowScreen", std::nullopt), p + "command(\"ShowScreen\",std::nullopt)", p + "command(\"ShowScreen\",std::nullopt)"},
        {L::command("C", V::intValue(2)), p + "command(\"C\",TWNValue::intValue(2))", p + "command(\"C\",TWNValue::intValue(2))"},
        {L::soundEffect("s", "t"), p + "soundEffect(\"s\",\"t\")", p + "soundEffect(\"s\",\"t\")"},
        {L::music("m", ""), p + "music(\"m\",\"\")", p + "music(\"m\",\"\")"},
        {L::newLine(), p + "newLine()", ""},
        {L::conditionalEnd(), p + "conditionalEnd()", p + "conditionalEnd()"},
        {L::empty(), p + "empty()", ""},
    };
    // Both the printed form and the signature are checked for every case.
    for (const auto& c : cases) {
        EXPECT_EQ(c.element.asCode(), c.code);
        EXPECT_EQ(c.element.transcriptionSignature(), c.signature);
    }
    // An output element's text is printed as a valid literal too.
    EXPECT_EQ(O::text("a\"b").asCode(), "TWNPassage::OutputElement::text(\"a\\\"b\")");
}

// Passages differ on tags, on elements and on id. Elements compare by value, so 2 and 2.0 are
// equal delays. Texts compare after Unicode normalization, so the composed "é" equals "e" followed
// by a combining accent. A text never equals a variable with the same string, and an absent
// payload differs from an empty string.
TEST(TWNPassage, Equality) {
    const TWNPassage a({L::text("Hi"), L::delaySeconds(2), L::link(kLink)}, "P§§§1", {"t1", "t2"}, 4, 1);
    TWNPassage b = a;
    EXPECT_EQ(a, b);
    b.tags[1] = "t3";
    EXPECT_NE(a, b);
    b = a;
    b.logicElements.pop_back();
    EXPECT_NE(a, b);
    b = a;
    b.id = 5;
    EXPECT_NE(a, b);
    EXPECT_EQ(L::delaySeconds(2), L::delaySeconds(2.0));
    EXPECT_NE(L::delaySeconds(2), L::delaySeconds(3));
    EXPECT_EQ(L::text("caf\u00e9"), L::text("cafe\u0301"));
    EXPECT_NE(L::text("x"), L::variable("x"));
    EXPECT_NE(L::command("C", std::nullopt), L::command("C", V::stringValue("")));
    // The passage prints as constructor-call source: elements, key, tags, then the two numbers,
    // with doubles always shown with a decimal point.
    EXPECT_EQ(a.asCode(),
              "TWNPassage({TWNPassage::LogicElement::text(\"Hi\"),TWNPassage::LogicElement::delaySeconds(2.0),"
              "TWNPassage::LogicElement::link(TWNLink(TWNLink::Content::text(\"Go\"), \"Next§§§1\"))}, \"P§§§1\", "
              "{\"t1\",\"t2\"}, 4, 1)");
}

// Appending drops the read-more links of the first output, keeps its other links, adds the next
// output's elements after them, and takes the next output's values.
TEST(TWNPassageOutputData, AppendingDropsReadMoreLinksAndTakesTheNextValues) {
    TWNPassage::OutputData first{{O::text("A"), O::link(TWNLink(C::readMore(), "B§§§1")), O::link(kLink)},
                                 {{"$x", V::intValue(1)}}};
    TWNPassage::OutputData next{{O::text("B")}, {{"$x", V::intValue(2)}}};
    const auto joined = first.appending(next);
    ASSERT_EQ(joined.outputElements.size(), 3u);
    EXPECT_EQ(joined.outputElements[0].asCode(), O::text("A").asCode());
    EXPECT_EQ(joined.outputElements[1].asCode(), O::link(kLink).asCode());
    EXPECT_EQ(joined.outputElements[2].asCode(), O::text("B").asCode());
    EXPECT_EQ(joined.dict.at("$x"), V::intValue(2));
    // With no next output, nothing is dropped: all three elements remain and the values stay the
    // first output's.
    const auto alone = first.appending(std::nullopt);
    EXPECT_EQ(alone.outputElements.size(), 3u);
    EXPECT_EQ(alone.dict.at("$x"), V::intValue(1));
}

}  // namespace
