#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/IsolatedSettings.hpp"
#include "utilities/BKFPrintableAsCode.hpp"
#include "utilities/BKFSerializable.hpp"
#include "utilities/BKFSerializableFromUserDefaults.hpp"

namespace {

using platform::PlistDictionary;
using platform::PlistValue;

// A small conformer: one required text entry.
struct Note {
    static constexpr std::string_view userDefaultsKey = "DefaultNote";
    std::string text;

    PlistDictionary serializeEntries(PlistDictionary dictionary) const {
        dictionary["Text"] = text;
        return dictionary;
    }
    static std::optional<Note> fromDictionary(const PlistDictionary* dictionary) {
        if (!dictionary) return std::nullopt;
        auto entry = platform::lookup(*dictionary, "Text");
        if (!entry || !entry->isString()) return std::nullopt;
        return Note{*entry->string()};
    }
    std::string asCode() const { return "Note{" + BKFCode::stringLiteral(text) + "}"; }
    bool operator==(const Note&) const = default;
};
static_assert(BKFPrintableAsCode<Note>);
static_assert(!BKFPrintableAsCode<int>);

TEST(BKFSerializable, TheVersionEntryComesFirstAndReadsBack) {
    const auto dictionary = BKFSerializable::serialize(Note{"hi"});
    EXPECT_EQ(dictionary, (PlistDictionary{{"DataFormatVersion", 0.1}, {"Text", "hi"}}));
    EXPECT_EQ(BKFSerializable::storedDataFormatVersion(dictionary), 0.1);
    EXPECT_EQ(BKFSerializable::storedDataFormatVersion({}), 0.0);
    EXPECT_EQ(BKFSerializable::storedDataFormatVersion({{"DataFormatVersion", "0.1"}}), 0.0);
    EXPECT_EQ(BKFSerializable::storedDataFormatVersion({{"DataFormatVersion", 2}}), 2.0);
}

TEST(BKFSerializableFromUserDefaults, SaveRemoveAndLoadUnderTheKey) {
    IsolatedSettings settings;
    auto& store = platform::SettingsStore::standard();
    using namespace BKFSerializableFromUserDefaults;

    EXPECT_EQ(fromUserDefaults<Note>(), std::nullopt);
    ASSERT_TRUE(saveToUserDefaults(Note{"saved"}, store));
    EXPECT_EQ(store.dictionary("DefaultNote"), BKFSerializable::serialize(Note{"saved"}));
    settings.relaunch();
    EXPECT_EQ(fromUserDefaults<Note>(), Note{"saved"});

    ASSERT_TRUE(saveToUserDefaults(Note{"other"}, store, "OtherKey"));
    EXPECT_EQ(fromUserDefaults<Note>(&store, "OtherKey"), Note{"other"});
    ASSERT_TRUE(removeFromUserDefaults<Note>(store));
    EXPECT_EQ(fromUserDefaults<Note>(), std::nullopt);
    EXPECT_EQ(fromUserDefaults<Note>(&store, "OtherKey"), Note{"other"});

    // Anything but a readable dictionary gives nothing.
    for (const PlistValue& stored : {PlistValue(5), PlistValue("text"), PlistValue(PlistDictionary{{"Text", 1}})}) {
        store.set("DefaultNote", stored);
        EXPECT_EQ(fromUserDefaults<Note>(), std::nullopt);
    }
}

// The printed literal must be exactly the text a programmer would write, so
// that the compiled literal is the value printed: each case is written once,
// as a literal, and compared with its own spelling.
#define EXPECT_STRING_LITERAL(literal) EXPECT_EQ(BKFCode::stringLiteral(literal), #literal)
#define EXPECT_REAL_LITERAL(literal) EXPECT_EQ(BKFCode::realLiteral(literal), #literal)

TEST(BKFPrintableAsCode, LiteralsCompileBackToTheirValues) {
    EXPECT_STRING_LITERAL("");
    EXPECT_STRING_LITERAL("plain text – with ümlauts and §§§");
    EXPECT_STRING_LITERAL("say \"hi\" to C:\\path");
    EXPECT_STRING_LITERAL("line\nbreak\r\ttab \001\0377 del\177");
    EXPECT_STRING_LITERAL("not UTF-8: \377\300");
    EXPECT_STRING_LITERAL("(if: $x is \"a\")[\\n]");

    EXPECT_REAL_LITERAL(5.0);
    EXPECT_REAL_LITERAL(0.5);
    EXPECT_REAL_LITERAL(-1.0);
    EXPECT_REAL_LITERAL(0.1);
    EXPECT_REAL_LITERAL(0.15000000596046448);
    EXPECT_REAL_LITERAL(1.0e+300);
    EXPECT_REAL_LITERAL(5.0e-324);
    EXPECT_REAL_LITERAL(-0.0);
    EXPECT_EQ(BKFCode::realLiteral(std::numeric_limits<double>::infinity()), "std::numeric_limits<double>::infinity()");
    EXPECT_EQ(BKFCode::realLiteral(std::nan("")), "std::numeric_limits<double>::quiet_NaN()");

    EXPECT_EQ(BKFCode::integerLiteral(42), "42");
    EXPECT_EQ(BKFCode::integerLiteral(-7), "-7");
    EXPECT_EQ(BKFCode::integerLiteral(std::numeric_limits<std::int64_t>::min()), "(-9223372036854775807 - 1)");
    EXPECT_EQ((-9223372036854775807 - 1), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(BKFCode::boolLiteral(true), "true");
    EXPECT_EQ(Note{"a\"b"}.asCode(), "Note{\"a\\\"b\"}");
}

}  // namespace
