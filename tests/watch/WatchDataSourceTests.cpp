/*
 * Checks WatchDataSource's conversion between its fields and a PlistDictionary. Construction reads
 * a dictionary entry by entry and falls back per entry on bad values, and dictionary() writes the
 * fields back. connectionStatus is derived from uiState, links, waitMinutes and sentFromWatch, and
 * fireDate from referenceDate plus waitMinutes. Each test creates a VirtualTime first, so clock
 * reads such as recievedTime and setReferenceDateIfMissing see a controlled now.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/PassageData.hpp"
#include "support/VirtualTime.hpp"
#include "utilities/BKFSerializable.hpp"
#include "watch/WatchDataSource.hpp"

namespace {

using platform::Date;
using platform::PlistArray;
using platform::PlistDictionary;
using platform::PlistValue;
using Status = TWNConnectionStatus;
using Element = TWNOutputElement;

// Elements and links are compared through their serialized plist values.
PlistValue serialized(const Element& element) { return BKFSerializable::serialize(element); }
PlistValue serialized(const TWNLink& link) { return BKFSerializable::serialize(link); }

std::vector<PlistValue> serializedAll(const std::vector<Element>& elements) {
    std::vector<PlistValue> result;
    for (const auto& e : elements) result.push_back(serialized(e));
    return result;
}

// Shared links: one with text content and one with a five-minute wait.
const TWNLink kTextLink(TWNLink::Content::text("Ja"), "Ja§§§1");
const TWNLink kWaitLink(TWNLink::Content::waitMinutes(5), "Later§§§1");

TEST(WatchDataSource, AnEmptyDictionaryGivesTheInitialValues) {
    VirtualTime time;
    const WatchDataSource source(PlistDictionary{});
    // An empty dictionary yields caller "-", the chat state, no links and ConnectionLost.
    EXPECT_EQ(source.caller, "-");
    EXPECT_EQ(source.uiState, QLMUIState::chat);
    EXPECT_TRUE(source.links.empty());
    EXPECT_EQ(source.connectionStatus(), Status::ConnectionLost);
    // An empty key translates to an empty string, while an unknown key yields nullopt.
    EXPECT_EQ(source.translation(""), "");
    EXPECT_EQ(source.translation("ok"), std::nullopt);
    // With no received time in the dictionary, the virtual clock's now is used.
    EXPECT_EQ(source.recievedTime(), time.clock().now());
}

TEST(WatchDataSource, WritesAndReadsBackEveryField) {
    VirtualTime time;
    WatchDataSource source;
    source.caller = "Kai";
    source.currentPassageKey = "Start§§§1";
    source.followedLinkCount = 4;
    source.translations = {{"OK", "Gut"}};
    source.popupData = PopupData::fromDictionary(nullptr).value_or(PopupData());
    source.referenceDate = Date{1000};
    source.uiState = QLMUIState::archive;
    source.answer = "Ja";
    source.messages = {Element::text("Hallo"), Element::delaySeconds(2)};
    source.links = {kTextLink, kWaitLink};
    source.waitMinutes = 1.5;
    source.displayedElementsCount = 2;
    source.currentTimeStamp = 17;

    const auto dictionary = source.dictionary();
    // With popupData and referenceDate both set, the dictionary holds 14 entries.
    EXPECT_EQ(dictionary.size(), 14u);
    const WatchDataSource back(dictionary);
    EXPECT_EQ(back.dictionary(), dictionary);
    EXPECT_EQ(back.caller, "Kai");
    EXPECT_EQ(back.followedLinkCount, 4);
    // The lookup with "ok" finds the entry stored under "OK".
    EXPECT_EQ(back.translation("ok"), "Gut");
    EXPECT_TRUE(back.popupData);
    EXPECT_EQ(back.uiState, QLMUIState::archive);
    // The reference date plus the wait: 1000 + 1.5 × 60 = 1090.
    EXPECT_EQ(back.fireDate(), (Date{1090}));

    WatchDataSource bare;
    const auto bareDictionary = bare.dictionary();
    // Unset optional fields are left out of the dictionary instead of written empty.
    EXPECT_EQ(bareDictionary.count("ReferenceDate") + bareDictionary.count("PopupData"), 0u);
}

TEST(WatchDataSource, ThePhoneAlwaysWritesThatItWasNotSentFromTheWatch) {
    VirtualTime time;
    WatchDataSource source;
    source.sentFromWatch = true;
    // A true sentFromWatch alone gives NewMessages, even with no links.
    EXPECT_EQ(source.connectionStatus(), Status::NewMessages);
    const auto dictionary = source.dictionary();
    EXPECT_EQ(dictionary.at("SentFromWatch"), PlistValue(false));
    const WatchDataSource back(dictionary);
    EXPECT_FALSE(back.sentFromWatch);
    EXPECT_EQ(back.connectionStatus(), Status::ConnectionLost);
}

TEST(WatchDataSource, UndecodableEntriesFallBackOneByOne) {
    VirtualTime time;
    const PlistDictionary dictionary{
        {"Messages", PlistArray{serialized(Element::text("eins")), PlistValue("junk"), serialized(Element::text("drei"))}},
        {"Links", PlistArray{PlistValue(PlistDictionary{{"Content", 3}}), serialized(kTextLink)}},
        {"UIState", "sideways"},
        {"WaitMinutes", 3},  // an integer is taken for the minutes
        {"FollowedLinkCount", "many"},
        {"Caller", 7},
        {"PopupData", PlistDictionary{{"Nonsense", true}}},
        {"Translations", PlistDictionary{{"OK", 1}}},
        {"ReferenceDate", "yesterday"},
        {"Unrelated", "ignored"},
    };
    const WatchDataSource source(dictionary);
    EXPECT_EQ(serializedAll(source.messages),
              (std::vector<PlistValue>{serialized(Element::text("eins")), serialized(Element::text("drei"))}));
    ASSERT_EQ(source.links.size(), 1u);
    EXPECT_EQ(serialized(source.links[0]), serialized(kTextLink));
    EXPECT_EQ(source.uiState, QLMUIState::chat);
    // The integer 3 is read as 3.0 minutes, while each other malformed field keeps its default.
    EXPECT_EQ(source.waitMinutes, 3.0);
    EXPECT_EQ(source.followedLinkCount, 0);
    EXPECT_EQ(source.caller, "-");
    EXPECT_FALSE(source.popupData);
    // A translation with a non-string value leaves a single empty-to-empty entry.
    EXPECT_EQ(source.translations, (std::map<std::string, std::string>{{"", ""}}));
    EXPECT_FALSE(source.referenceDate);
}

TEST(WatchDataSource, ConnectionStatus) {
    VirtualTime time;
    struct Case {
        const char* name;
        QLMUIState state;
        std::vector<TWNLink> links;
        double waitMinutes;
        Status expected;
    };
    const TWNLink readMore(TWNLink::Content::readMore(), "More§§§1");
    const std::vector<Case> cases{
        {"start screen wins over links", QLMUIState::button, {kTextLink, kTextLink}, 0, Status::NotStarted},
        {"two answers", QLMUIState::chat, {kTextLink, kWaitLink}, 5, Status::Answer},
        {"one text answer", QLMUIState::chat, {kTextLink}, 5, Status::Answer},
        {"one wait, no minutes left", QLMUIState::chat, {kWaitLink}, 0, Status::NewMessages},
        {"one wait, half a minute", QLMUIState::chat, {kWaitLink}, 0.5, Status::NoNewMessages},
        {"read more, waiting", QLMUIState::chat, {readMore}, 2, Status::NoNewMessages},
        {"no links", QLMUIState::chat, {}, 5, Status::ConnectionLost},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WatchDataSource source;
        source.uiState = c.state;
        source.links = c.links;
        source.waitMinutes = c.waitMinutes;
        EXPECT_EQ(source.connectionStatus(), c.expected);
    }
}

TEST(WatchDataSource, FireDateAndReferenceDate) {
    VirtualTime time;
    WatchDataSource source;
    EXPECT_EQ(source.fireDate(), std::nullopt);
    // The first call sets the reference date to now; the call after the 30-unit advance leaves it
    // unchanged.
    source.setReferenceDateIfMissing();
    EXPECT_EQ(source.referenceDate, time.clock().now());
    EXPECT_EQ(source.fireDate(), source.referenceDate);  // no wait: the reference date itself
    time.loop().advance(30);
    source.setReferenceDateIfMissing();
    EXPECT_NE(source.referenceDate, time.clock().now());
    source.waitMinutes = -1;  // no lower bound
    // A wait of -1 minutes puts the fire date 60 seconds before the reference date.
    EXPECT_EQ(source.fireDate()->secondsSince1970, source.referenceDate->secondsSince1970 - 60);
}

TEST(WatchDataSource, ReadsThePassageSnapshotWhereTheKeysAgree) {
    VirtualTime time;
    // PassageData's passage key and count of 3 are not read back (they come out empty and 0),
    // while the answer, messages, links, wait, counts, time stamp and date are.
    const PassageData snapshot("Start§§§1", 3, "Ja", {Element::text("Hallo")}, {kWaitLink}, 2.5, 1, 42, Date{500});
    const WatchDataSource source(snapshot.dictionary());
    EXPECT_EQ(source.currentPassageKey, "");
    EXPECT_EQ(source.followedLinkCount, 0);
    EXPECT_EQ(source.answer, "Ja");
    EXPECT_EQ(serializedAll(source.messages), serializedAll(snapshot.messages));
    ASSERT_EQ(source.links.size(), 1u);
    EXPECT_EQ(serialized(source.links[0]), serialized(kWaitLink));
    EXPECT_EQ(source.waitMinutes, 2.5);
    EXPECT_EQ(source.referenceDate, (Date{500}));
    EXPECT_EQ(source.displayedElementsCount, 1);
    EXPECT_EQ(source.currentTimeStamp, 42.0);
}

}  // namespace
