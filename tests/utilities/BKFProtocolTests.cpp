/*
 * Defines a one-field Note that meets BKFSerializable's and BKFPrintableAsCode's requirements,
 * then checks round trips through plist dictionaries and the settings store. serialize adds a
 * DataFormatVersion entry next to the Note's own entries. The user defaults helpers save, load and
 * remove under the type's key or a given one. Any stored value that is not a readable dictionary
 * loads as nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/IsolatedSettings.hpp"
#include "utilities/BKFPrintableAsCode.hpp"
#include "utilities/BKFSerializable.hpp"
#include "utilities/BKFSerializableFromUserDefaults.hpp"
#include "utilities/BKFText.hpp"

namespace {

using platform::PlistDictionary;
using platform::PlistValue;

// A small conformer: one required text entry.
struct Note {
    // The key the user defaults helpers use when no key is passed.
    static constexpr std::string_view userDefaultsKey = "DefaultNote";
    std::string text;

    // Receives the dictionary serialize has begun, which already holds the version entry, and adds
    // the text.
    PlistDictionary serializeEntries(PlistDictionary dictionary) const {
        dictionary["Text"] = text;
        return dictionary;
    }
    // A null dictionary, a missing "Text" entry or a non-string entry each give nullopt.
    static std::optional<Note> fromDictionary(const PlistDictionary* dictionary) {
        if (!dictionary) return std::nullopt;
        auto entry = platform::lookup(*dictionary, "Text");
        if (!entry || !entry->isString()) return std::nullopt;
        return Note{*entry->string()};
    }
    std::string asCode() const { return "Note{" + BKFText::codeLiteral(text) + "}"; }
    bool operator==(const Note&) const = default;
};
// Note meets the concept through asCode(); a plain int does not.
static_assert(BKFPrintableAsCode<Note>);
static_assert(!BKFPrintableAsCode<int>);

TEST(BKFSerializable, TheVersionEntryComesFirstAndReadsBack) {
    const auto dictionary = BKFSerializable::serialize(Note{"hi"});
    EXPECT_EQ(dictionary, (PlistDictionary{{"DataFormatVersion", 0.1}, {"Text", "hi"}}));
    EXPECT_EQ(BKFSerializable::storedDataFormatVersion(dictionary), 0.1);
    // With no version entry the version is 0.0; a string "0.1" also reads as 0.0, while an integer
    // 2 reads as 2.0.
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
    // The value saved under "DefaultNote" is still there after the relaunch.
    settings.relaunch();
    EXPECT_EQ(fromUserDefaults<Note>(), Note{"saved"});

    ASSERT_TRUE(saveToUserDefaults(Note{"other"}, store, "OtherKey"));
    EXPECT_EQ(fromUserDefaults<Note>(&store, "OtherKey"), Note{"other"});
    // Only the default key is removed; "OtherKey" keeps its note.
    ASSERT_TRUE(removeFromUserDefaults<Note>(store));
    EXPECT_EQ(fromUserDefaults<Note>(), std::nullopt);
    EXPECT_EQ(fromUserDefaults<Note>(&store, "OtherKey"), Note{"other"});

    // Anything but a readable dictionary gives nothing.
    for (const PlistValue& stored : {PlistValue(5), PlistValue("text"), PlistValue(PlistDictionary{{"Text", 1}})}) {
        // The integer and the string are not dictionaries, and {"Text", 1} fails Note's string
        // check, so each loads as nothing.
        store.set("DefaultNote", stored);
        EXPECT_EQ(fromUserDefaults<Note>(), std::nullopt);
    }
}

}  // namespace
