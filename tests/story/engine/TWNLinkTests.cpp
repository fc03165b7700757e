/*
 * These tests check how TWNLink reads "[[label->target]]" markup into a content and a passage key.
 * The key is the target name, then "§§§", then the story id passed in. Contents are plain text,
 * read-more, a wait in minutes, unparsed or invalid. The tests also cover the dictionary form with
 * its fallbacks, equality and hashing under canonical equivalence, and how TWNPassage composes and
 * splits keys.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "story/engine/TWNLink.hpp"
#include "story/engine/TWNPassage.hpp"
#include "utilities/BKFSerializable.hpp"

namespace {

using C = TWNLink::Content;

TEST(TWNLink, ReadsMarkup) {
    // Spaces are kept in both the label and the target. A text with more than one arrow becomes
    // one text that serves as both label and target. "readmore" matches in any case, but "READ
    // MORE" with a space does not. A wait amount below 0 becomes 0. An empty, non-numeric,
    // space-prefixed or non-finite amount becomes -1, while a finite amount such as 1e300 is kept.
    // Without an arrow, the whole text is both label and target. Extra outer brackets are
    // stripped, and text without brackets is read as well.
    const std::pair<std::string, std::optional<TWNLink>> cases[] = {
        {"[[Yes->Next]]", TWNLink(C::text("Yes"), "Next§§§3")},
        {"[[ Yes -> Next]]", TWNLink(C::text("Yes"), " Next§§§3")},
        {"[[Next]]", TWNLink(C::text("Next"), "Next§§§3")},
        {"[[A->B->C]]", TWNLink(C::text("A->B->C"), "A->B->C§§§3")},
        {"[[readmore->Next]]", TWNLink(C::readMore(), "Next§§§3")},
        {"[[ReadMore->Next]]", TWNLink(C::readMore(), "Next§§§3")},
        {"[[READ MORE->Next]]", TWNLink(C::text("READ MORE"), "Next§§§3")},
        {"[[wait:30->Next]]", TWNLink(C::waitMinutes(30), "Next§§§3")},
        {"[[Wait:0.5->Next]]", TWNLink(C::waitMinutes(0.5), "Next§§§3")},
        {"[[wait:-5->Next]]", TWNLink(C::waitMinutes(0), "Next§§§3")},
        {"[[wait:->Next]]", TWNLink(C::waitMinutes(-1), "Next§§§3")},
        {"[[wait:soon->Next]]", TWNLink(C::waitMinutes(-1), "Next§§§3")},
        {"[[wait: 5->Next]]", TWNLink(C::waitMinutes(-1), "Next§§§3")},
        // Amounts that are not finite are unreadable; every finite one stays
        // (scheduling bounds it).
        {"[[wait:inf->Next]]", TWNLink(C::waitMinutes(-1), "Next§§§3")},
        {"[[wait:-inf->Next]]", TWNLink(C::waitMinutes(-1), "Next§§§3")},
        {"[[wait:nan->Next]]", TWNLink(C::waitMinutes(-1), "Next§§§3")},
        {"[[wait:1e300->Next]]", TWNLink(C::waitMinutes(1e300), "Next§§§3")},
        {"[[wait:525601->Next]]", TWNLink(C::waitMinutes(525601), "Next§§§3")},
        {"[[wait:525600->Next]]", TWNLink(C::waitMinutes(525600), "Next§§§3")},
        {"[[WAIT:5:3->Next]]", std::nullopt},
        {"[[WAIT:30]]", TWNLink(C::waitMinutes(30), "WAIT:30§§§3")},
        {"[[]]", std::nullopt},
        {"[[Yes->]]", std::nullopt},
        {"[[->Next]]", TWNLink(C::text(""), "Next§§§3")},
        {"[[ ]]", TWNLink(C::text(" "), " §§§3")},
        {"Plain->Target", TWNLink(C::text("Plain"), "Target§§§3")},
        {"[[[Deep]]]", TWNLink(C::text("Deep"), "Deep§§§3")},
        {"[[stra\u00dfe->x]]", TWNLink(C::text("stra\u00dfe"), "x§§§3")},
    };
    for (const auto& [markup, expected] : cases) {
        const auto link = TWNLink::fromMarkup(markup, 3);
        ASSERT_EQ(link.has_value(), expected.has_value()) << markup;
        // The links are compared through asCode, so the expected and actual forms must print
        // identically.
        if (link) { EXPECT_EQ(link->asCode(), expected->asCode()) << markup; }
    }
}

TEST(TWNLink, DictionaryForm) {
    const TWNLink links[] = {
        TWNLink(C::text("Yes \"sure\""), "Next§§§1"), TWNLink(C::waitMinutes(0.01), "W§§§2"),
        TWNLink(C::unparsed(), "U§§§0"), TWNLink(C::invalid(), ""), TWNLink(C::readMore(), "R§§§4"),
    };
    for (const auto& link : links) {
        const auto dictionary = BKFSerializable::serialize(link);
        EXPECT_EQ(BKFSerializable::storedDataFormatVersion(dictionary), 0.1);
        EXPECT_EQ(TWNLink::fromDictionary(&dictionary), link) << link.asCode();
    }
    using D = platform::PlistDictionary;
    const D textWithoutText{{"ContentType", ".text"}};
    const D waitWithoutMinutes{{"ContentType", ".waitMinutes"}};
    const D infiniteWait{{"ContentType", ".waitMinutes"}, {"WaitMinutes", std::numeric_limits<double>::infinity()}};
    // Fallbacks: a text content without text reads as "", and a wait without minutes reads as 0.0.
    EXPECT_EQ(C::fromDictionary(&textWithoutText)->asCode(0), "TWNLink::Content::text(\"\")");
    EXPECT_EQ(C::fromDictionary(&waitWithoutMinutes)->asCode(*C::fromDictionary(&waitWithoutMinutes)->waitMinutesValue()),
              "TWNLink::Content::waitMinutes(0.0)");
    // A stored infinite amount reads back as -1, the same value that markup gives for an
    // unreadable amount.
    EXPECT_EQ(C::fromDictionary(&infiniteWait)->waitMinutesValue(), -1.0);
    // Every finite stored amount reads back as it was stored.
    for (const double minutes : {600000.0, -30.0, 1e300, 0.25}) {
        const D stored{{"ContentType", ".waitMinutes"}, {"WaitMinutes", minutes}};
        EXPECT_EQ(C::fromDictionary(&stored)->waitMinutesValue(), minutes);
    }
    const D unknownKind{{"ContentType", ".other"}};
    // An unknown content kind, a missing LinkedPassageKey or a Content that is not a dictionary
    // each make the read fail.
    EXPECT_FALSE(C::fromDictionary(&unknownKind).has_value());
    const D missingKey{{"Content", BKFSerializable::serialize(C::readMore())}};
    EXPECT_FALSE(TWNLink::fromDictionary(&missingKey).has_value());
    const D badContent{{"Content", "x"}, {"LinkedPassageKey", "K"}};
    EXPECT_FALSE(TWNLink::fromDictionary(&badContent).has_value());
}

TEST(TWNLink, EqualityAndHash) {
    const TWNLink a(C::text("Yes"), "Next§§§1");
    const TWNLink b(C::text("No"), "Next§§§1");
    EXPECT_NE(a, b);
    // a and b differ only in label text, yet the test requires equal hashes, so the hash must not
    // depend on that text.
    EXPECT_EQ(std::hash<TWNLink>()(a), std::hash<TWNLink>()(b));
    EXPECT_EQ(a, TWNLink(C::text("Yes"), "Next§§§1"));
    EXPECT_NE(TWNLink(C::waitMinutes(1), "K"), TWNLink(C::waitMinutes(2), "K"));
    EXPECT_NE(TWNLink(C::readMore(), "K"), TWNLink(C::invalid(), "K"));
    // Keys compare by canonical equivalence and hash alike.
    const TWNLink composed(C::readMore(), "Caf\u00e9§§§1");
    const TWNLink decomposed(C::readMore(), "Cafe\u0301§§§1");
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(std::hash<TWNLink>()(composed), std::hash<TWNLink>()(decomposed));
    // The composed and decomposed keys are one element, so the set holds that link and a.
    const std::unordered_set<TWNLink> set{composed, decomposed, a};
    EXPECT_EQ(set.size(), 2u);
}

TEST(TWNPassageKey, ComposeAndSplit) {
    EXPECT_EQ(TWNPassage::composeKey("Start", 1), "Start§§§1");
    // A key splits only when it has exactly one "§§§" followed by an integer, which may be
    // negative or have an empty name. Otherwise the whole key is the name and the story id is 0,
    // as with two separators, a trailing separator or "x1".
    const std::tuple<std::string, std::string, std::int64_t> cases[] = {
        {"Start§§§0", "Start", 0},
        {"LocalizedStrings§§§14", "LocalizedStrings", 14},
        {"Minus§§§-2", "Minus", -2},
        {"NoSeparator", "NoSeparator", 0},
        {"Two§§§1§§§2", "Two§§§1§§§2", 0},
        {"Trailing§§§", "Trailing§§§", 0},
        {"Word§§§x1", "Word§§§x1", 0},
        {"§§§5", "", 5},
    };
    for (const auto& [key, name, story] : cases) {
        const auto split = TWNPassage::splitKey(key);
        EXPECT_EQ(split.name, name) << key;
        EXPECT_EQ(split.storyId, story) << key;
    }
    const auto split = TWNPassage::splitKey("Start§§§0");
    EXPECT_EQ(TWNPassage::composeKey(split.name, split.storyId), "Start§§§0");
}

}  // namespace
