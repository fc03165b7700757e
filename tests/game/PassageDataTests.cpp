/*
 * Checks PassageData, the stored snapshot of a passage, in its dictionary form. It also checks the
 * fire date, minutes left and connection status derived from its links, wait and reference date,
 * and how ComplicationEntry turns a snapshot into timeline entries. Reading a dictionary never
 * fails: missing or ill-typed entries fall back to defaults, and a list with one non-dictionary
 * element is dropped whole. Time-dependent cases read a VirtualTime clock that the tests advance
 * explicitly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game/ComplicationEntry.hpp"
#include "game/GameTestSupport.hpp"
#include "game/PassageData.hpp"
#include "support/VirtualTime.hpp"

namespace {

using platform::Date;
using platform::PlistArray;
using platform::PlistDictionary;
using platform::PlistValue;
using Status = TWNConnectionStatus;

const std::string kKey = "Hotel\u00a7\u00a7\u00a71";

// Varies only links, wait minutes and reference date. The other positions are key, followed-links
// count 3, empty answer and messages, and zero displayed-elements count and time stamp.
PassageData snapshot(std::vector<TWNLink> links, double waitMinutes, std::optional<Date> referenceDate) {
    return PassageData(kKey, 3, "", {}, std::move(links), waitMinutes, 0, 0, referenceDate);
}

TEST(PassageData, DictionaryFormBothWays) {
    const PassageData full(kKey, 12, "Go left", {TWNPassage::OutputElement::text("Hi"), TWNPassage::OutputElement::image("a.png", "A")},
                           {textLink("Left", "Left\u00a7\u00a7\u00a71"), waitLink(5, "Wait\u00a7\u00a7\u00a71")}, 5.5, 4,
                           -1, Date{1'800'000'000.5});
    const PlistDictionary written = full.dictionary();
    // Nine entries: unlike a popup, a snapshot writes no DataFormatVersion.
    EXPECT_EQ(written.size(), 9u);
    EXPECT_EQ(written.count("DataFormatVersion"), 0u);
    EXPECT_EQ(written.at("FollowedLinksCount"), PlistValue(12));
    EXPECT_EQ(written.at("WaitMinutes"), PlistValue(5.5));
    EXPECT_EQ(written.at("ReferenceDate"), PlistValue(Date{1'800'000'000.5}));
    EXPECT_EQ(PassageData::fromDictionary(written), full);

    PassageData noDate = full;
    noDate.referenceDate.reset();
    // Without a reference date the entry is left out rather than written empty, giving eight.
    EXPECT_EQ(noDate.dictionary().size(), 8u);
    EXPECT_EQ(PassageData::fromDictionary(noDate.dictionary()).referenceDate, std::nullopt);

    // An empty dictionary yields every default rather than failing.
    const PassageData empty = PassageData::fromDictionary({});
    EXPECT_EQ(empty.passageKey, "");
    EXPECT_EQ(empty.answer, "");
    EXPECT_EQ(empty.followedLinksCount, 0);
    EXPECT_TRUE(empty.messages.empty());
    EXPECT_TRUE(empty.links.empty());
    EXPECT_EQ(empty.waitMinutes, 0);
    EXPECT_EQ(empty.displayedElementsCount, 0);
    EXPECT_EQ(empty.currentTimeStamp, 0);
    EXPECT_EQ(empty.referenceDate, std::nullopt);
}

TEST(PassageData, IllTypedEntriesTakeTheirDefaults) {
    const PlistDictionary goodText = BKFSerializable::serialize(TWNPassage::OutputElement::text("kept"));
    const PlistDictionary goodLink = BKFSerializable::serialize(textLink("Yes", "Yes\u00a7\u00a7\u00a71"));
    PlistDictionary linkWithoutKey = goodLink;
    linkWithoutKey.erase("LinkedPassageKey");
    const double nan = std::numeric_limits<double>::quiet_NaN();

    // A text count, a NaN wait and an infinite date each fall back to their default. A message of
    // unknown kind stays in its place as an empty element, and a link missing its key reads as an
    // empty text link.
    PassageData read = PassageData::fromDictionary({
        {"FollowedLinksCount", "3"},
        {"Messages", PlistArray{goodText, PlistDictionary{{"ContentType", "hologram"}}, goodText}},
        {"Links", PlistArray{linkWithoutKey, goodLink}},
        {"WaitMinutes", nan},
        {"ReferenceDate", Date{std::numeric_limits<double>::infinity()}},
    });
    EXPECT_EQ(read.followedLinksCount, 0);
    ASSERT_EQ(read.messages.size(), 3u);
    EXPECT_EQ(read.messages[1].kind(), TWNPassage::OutputElement::RawValue::empty);
    EXPECT_EQ(read.messages[2].kind(), TWNPassage::OutputElement::RawValue::text);
    ASSERT_EQ(read.links.size(), 2u);
    EXPECT_EQ(read.links[0], textLink("", ""));
    EXPECT_EQ(read.links[1], textLink("Yes", "Yes\u00a7\u00a7\u00a71"));
    EXPECT_EQ(read.waitMinutes, 0);
    EXPECT_EQ(read.referenceDate, std::nullopt);

    // Counts are whole numbers: a fraction or a boolean is no count, while a
    // whole real (as another writer may store it) is.
    read = PassageData::fromDictionary(
        {{"FollowedLinksCount", 2.5}, {"DisplayedElementsCount", true}, {"CurrentTimeStamp", 1700000000.0}});
    EXPECT_EQ(read.followedLinksCount, 0);
    EXPECT_EQ(read.displayedElementsCount, 0);
    // 1700000000.0 is a whole real, so it is read as the integer 1700000000.
    EXPECT_EQ(read.currentTimeStamp, 1700000000);

    // One element that is no dictionary spoils the whole list.
    read = PassageData::fromDictionary({{"Links", PlistArray{goodLink, "Yes"}}, {"Messages", PlistArray{goodText, 1}}});
    // Both lists are empty rather than keeping their good first element.
    EXPECT_TRUE(read.links.empty());
    EXPECT_TRUE(read.messages.empty());
}

// Only a text link supplies an answer; wait, read-more, default and absent links give an empty
// one.
TEST(PassageData, AnswerFromALinkIsItsTextOnly) {
    auto answer = [](std::optional<TWNLink> link) {
        return PassageData::withAnswerLink(kKey, 1, link, {}, {}, 0, 0, 0, std::nullopt).answer;
    };
    EXPECT_EQ(answer(textLink("Run", "Run\u00a7\u00a7\u00a71")), "Run");
    EXPECT_EQ(answer(waitLink(10, "W\u00a7\u00a7\u00a71")), "");
    EXPECT_EQ(answer(readMoreLink("R\u00a7\u00a7\u00a71")), "");
    EXPECT_EQ(answer(TWNLink()), "");
    EXPECT_EQ(answer(std::nullopt), "");
}

TEST(PassageData, FireDateMinutesLeftAndStatus) {
    VirtualTime time;
    const Date now = time.clock().now();
    const Date hourAgo{now.secondsSince1970 - 3600};
    const auto wait = waitLink(30, "W\u00a7\u00a7\u00a71");
    const auto more = readMoreLink("R\u00a7\u00a7\u00a71");
    const auto text = textLink("Yes", "Y\u00a7\u00a7\u00a71");

    struct Case {
        const char* what;
        PassageData data;
        std::optional<double> fireOffset;  // seconds after now
        double minutesLeft;
        Status status;
    };
    // Worked cases: a 30-minute wait measured from an hour ago fired 1800 s in the past, leaving 0
    // minutes. Any wait under 3 s, even none, still fires after 3 s, which is 3/60 = 0.05 minutes.
    // Without a reference date there is no fire date, and minutes left is the full wait. More than
    // one link means Answer even with a wait; no links means ConnectionLost.
    const std::vector<Case> cases = {
        {"wait over an hour ago", snapshot({wait}, 30, hourAgo), -1800, 0, Status::NewMessages},
        {"a tiny wait still lasts 3 s", snapshot({wait}, 0.01, now), 3, 0.05, Status::JustAMoment},
        {"no wait at all lasts 3 s", snapshot({wait}, 0, now), 3, 0.05, Status::JustAMoment},
        {"two hours, no reference date", snapshot({wait}, 120, std::nullopt), std::nullopt, 120, Status::NoNewMessages},
        {"read more, no reference date", snapshot({more}, 120, std::nullopt), std::nullopt, 120,
         Status::NoNewMessages},
        {"text link", snapshot({text}, 120, std::nullopt), std::nullopt, 120, Status::Answer},
        {"read more, nothing left", snapshot({more}, 0, std::nullopt), std::nullopt, 0, Status::NewMessages},
        {"no links", snapshot({}, 120, std::nullopt), std::nullopt, 120, Status::ConnectionLost},
        {"two links", snapshot({wait, more}, 120, now), 7200, 120, Status::Answer},
        {"exactly one minute left", snapshot({wait}, 1, now), 60, 1, Status::JustAMoment},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto fire = c.data.fireDate();
        ASSERT_EQ(fire.has_value(), c.fireOffset.has_value());
        if (fire) {
            // DOUBLE_EQ allows rounding in the date subtraction.
            EXPECT_DOUBLE_EQ(fire->secondsSince1970 - now.secondsSince1970, *c.fireOffset);
        }
        // Minutes left is checked with a small tolerance because 3 s becomes 0.05 only up to
        // rounding.
        EXPECT_NEAR(c.data.minutesLeft(), c.minutesLeft, 1e-9);
        EXPECT_EQ(c.data.connectionStatus(), c.status);
    }

    // Time passing moves a waiting snapshot on to new messages.
    const auto waiting = snapshot({wait}, 2, now);
    EXPECT_EQ(waiting.connectionStatus(), Status::NoNewMessages);
    time.clock().advance(std::chrono::seconds(90));
    EXPECT_EQ(waiting.connectionStatus(), Status::JustAMoment);
    time.clock().advance(std::chrono::seconds(30));
    EXPECT_EQ(waiting.connectionStatus(), Status::NewMessages);
}

TEST(ComplicationEntry, OneEntryNowAndOneWhenTheWaitEnds) {
    VirtualTime time;
    const Date now = time.clock().now();
    const auto at = [&](double seconds) { return Date{now.secondsSince1970 + seconds}; };
    const auto wait = [](double minutes) { return waitLink(minutes, "W\u00a7\u00a7\u00a71"); };

    struct Case {
        const char* what;
        PassageData data;
        std::int64_t count;
        ComplicationEntry second;  // entry 1 (entry 0 when there is one entry)
    };
    // Text links alone give one entry. A wait gives two: without a reference date the second is
    // Unknown, dated 60 s ahead for a one-minute wait but 300 s ahead for 1.5 minutes. With a
    // reference date the second is NewMessages at the wait's end, 600 s for ten minutes.
    const std::vector<Case> cases = {
        {"answers offered", snapshot({textLink("A", "A"), textLink("B", "B")}, 0, std::nullopt), 1,
         {Status::Answer, now}},
        {"a minute's wait without reference date", snapshot({wait(1)}, 1, std::nullopt), 2,
         {Status::Unknown, at(60)}},
        {"a longer wait without reference date", snapshot({wait(1.5)}, 1.5, std::nullopt), 2,
         {Status::Unknown, at(300)}},
        {"a wait with reference date", snapshot({wait(10)}, 10, now), 2, {Status::NewMessages, at(600)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ComplicationEntry::entryCount(c.data), c.count);
        // In each case entry 0 carries the snapshot's status as of now, dated now.
        const ComplicationEntry first(c.data, 0);
        EXPECT_EQ(first.status, c.data.connectionStatus());
        EXPECT_EQ(first.fireDate, now);
        const ComplicationEntry second(c.data, 1);
        EXPECT_EQ(second.status, c.second.status);
        EXPECT_EQ(second.fireDate, c.second.fireDate);
    }

    // Equality ignores the date for Answer but not for JustAMoment or NoNewMessages, and entries
    // with different statuses are unequal.
    EXPECT_EQ(ComplicationEntry(Status::Answer, at(1)), ComplicationEntry(Status::Answer, at(2)));
    EXPECT_NE(ComplicationEntry(Status::JustAMoment, at(1)), ComplicationEntry(Status::JustAMoment, at(2)));
    EXPECT_NE(ComplicationEntry(Status::NoNewMessages, at(1)), ComplicationEntry(Status::NoNewMessages, at(2)));
    EXPECT_NE(ComplicationEntry(Status::Answer, at(1)), ComplicationEntry(Status::NewMessages, at(1)));
}

}  // namespace
