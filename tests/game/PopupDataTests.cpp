/*
 * Checks PopupData's dictionary form, which carries a DataFormatVersion and rejects incomplete
 * input, as well as its button captions and equality. It also checks fromStory, which reads a
 * popup out of a passage's text lines by position, with a trailing tag line choosing watch and
 * phone. fromDictionary takes a pointer and returns an optional: a null pointer, or any missing or
 * ill-typed required entry, gives nothing, while an unreadable fire date only drops the date.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/GameTestSupport.hpp"
#include "game/PopupData.hpp"
#include "story/state/TWNStory.hpp"

namespace {

using platform::Date;
using platform::PlistDictionary;
using platform::PlistValue;

TEST(PopupData, DictionaryFormBothWays) {
    const PopupData popup = samplePopup(Date{1'800'000'000.0});
    const PlistDictionary written = BKFSerializable::serialize(popup);
    // Ten entries, with the button type written as its raw name and format version 0.1.
    EXPECT_EQ(written.size(), 10u);
    EXPECT_EQ(written.at("ButtonType"), PlistValue("RedSmall"));
    EXPECT_EQ(written.at("ShowsOnWatch"), PlistValue(true));
    EXPECT_EQ(written.at("DataFormatVersion"), PlistValue(0.1));
    const auto read = PopupData::fromDictionary(&written);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, popup);
    EXPECT_TRUE(read->showsOnWatch);
    EXPECT_FALSE(read->showsOnIOS);

    // No fire date: no entry, and an old one in the given dictionary goes.
    PopupData undated = popup;
    undated.fireDate.reset();
    // serializeEntries writes over the given dictionary, so a FireDate already present in
    // `written` must be removed, not left behind.
    const PlistDictionary rewritten = undated.serializeEntries(written);
    EXPECT_EQ(rewritten.count("FireDate"), 0u);
    EXPECT_EQ(PopupData::fromDictionary(&rewritten)->fireDate, std::nullopt);
}

TEST(PopupData, ADictionaryMissingARequiredEntryBuildsNothing) {
    const PlistDictionary good = BKFSerializable::serialize(samplePopup());
    struct Case {
        const char* key;
        std::optional<PlistValue> value;  // nothing: remove the entry
    };
    // ButtonType must be a known raw name in exact case, and ShowsOnIOS must be a boolean, not a
    // text or 1.
    const std::vector<Case> cases = {
        {"Headline", std::nullopt},      {"Body", 3},
        {"ButtonText", std::nullopt},    {"ButtonType", "redSmall"},
        {"ButtonType", 8},               {"SchedulingPassageKey", std::nullopt},
        {"Key", true},                   {"ShowsOnWatch", std::nullopt},
        {"ShowsOnIOS", "true"},          {"ShowsOnIOS", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        PlistDictionary broken = good;
        if (c.value)
            broken[c.key] = *c.value;
        else
            broken.erase(c.key);
        EXPECT_EQ(PopupData::fromDictionary(&broken), std::nullopt);
    }
    EXPECT_EQ(PopupData::fromDictionary(nullptr), std::nullopt);

    // FireDate is optional: an unreadable one keeps the popup valid with no date.
    PlistDictionary oddDate = good;
    oddDate["FireDate"] = "tomorrow";
    ASSERT_TRUE(PopupData::fromDictionary(&oddDate));
    EXPECT_EQ(PopupData::fromDictionary(&oddDate)->fireDate, std::nullopt);
}

TEST(PopupData, CaptionsAndEquality) {
    PopupData popup;
    // A default popup has one empty caption, not none.
    EXPECT_EQ(popup.buttonTexts(), std::vector<std::string>{""});
    popup.buttonText = "OK";
    EXPECT_EQ(popup.buttonTexts(), std::vector<std::string>{"OK"});
    // Captions split on each section sign, so a trailing sign adds a final empty caption.
    popup.buttonText = "A\u00a7B\u00a7";
    EXPECT_EQ(popup.buttonTexts(), (std::vector<std::string>{"A", "B", ""}));

    PopupData other = samplePopup();
    // Equality ignores both show flags but compares the fire date and the button type.
    PopupData flagsOnly = other;
    flagsOnly.showsOnWatch = !flagsOnly.showsOnWatch;
    flagsOnly.showsOnIOS = !flagsOnly.showsOnIOS;
    EXPECT_EQ(other, flagsOnly);
    PopupData dated = other;
    dated.fireDate = Date{1};
    EXPECT_NE(other, dated);
    PopupData typed = other;
    typed.type = QLMButtonType::BlackSmall;
    EXPECT_NE(other, typed);
}

}  // namespace

namespace {

using Element = TWNPassage::OutputElement;

/// A story standing on a popup passage whose output is `output`.
TWNStory popupStory(std::vector<Element> output) {
    // The second argument becomes the popup key; the output given here is what fromStory reads.
    return TWNStory("Start\u00a7\u00a7\u00a71", "PopupTest\u00a7\u00a7\u00a70", {}, {}, output, 0);
}

std::vector<Element> texts(std::vector<std::string> lines) {
    std::vector<Element> elements;
    for (auto& line : lines) elements.push_back(Element::text(std::move(line)));
    return elements;
}

// A ButtonType command whose value may be absent, to test how fromStory skips unusable values.
Element buttonType(std::optional<TWNValue> value) { return Element::command("ButtonType", std::move(value)); }

TEST(PopupDataFromStory, ReadsThePassageByItsConvention) {
    const std::string S = "\u00a7";
    struct Case {
        const char* what;
        std::vector<Element> output;
        std::string headline, body, buttonText;
        bool watch, ios;
        QLMButtonType type = QLMButtonType::BlackSmall;
    };
    // Convention traced from the first case: the first non-empty text is the headline and the last
    // is the tag line, searched for Watch and IOS between section signs. The text before the tag
    // line is the button text, and texts in between join with newlines into the body. With three
    // texts the body is empty; with fewer, the button text is "OK". Tags match in any case, but a
    // blank before a tag spoils it. Non-text elements are skipped; among ButtonType commands an
    // invalid value keeps the earlier type and a later valid one wins.
    const std::vector<Case> cases = {
        {"full popup", texts({"Title", "Line 1", "Line 2", "Yes" + S + "No", "Watch" + S + "IOS"}), "Title",
         "Line 1\nLine 2", "Yes" + S + "No", true, true},
        {"tags in lower case", texts({"T", "B", "OK", "ios"}), "T", "B", "OK", false, true},
        {"tag with a blank does not count", texts({"T", "B", "OK", "Watch" + S + " IOS"}), "T", "B", "OK", true,
         false},
        {"neither tag", texts({"T", "B", "Fine", "Phone"}), "T", "B", "Fine", false, false},
        {"only a headline", texts({"T"}), "T", "", "OK", false, false},
        {"headline and one line", texts({"T", "Lonely"}), "T", "", "OK", false, false},
        {"headline and two lines", texts({"T", "Go", "WATCH"}), "T", "", "Go", true, false},
        {"empty first text", texts({"", "T", "B", "OK", "IOS"}), "T", "B", "OK", false, true},
        {"nothing at all", {}, "", "", "OK", false, false},
        {"other elements are ignored",
         {Element::text("T"), Element::delaySeconds(1), Element::image("x.png", ""), Element::text("B"),
          Element::link(textLink("Next", "N")), Element::command("Autoplay", TWNValue::stringValue("RedSmall")),
          Element::text("OK"), Element::text("IOS")},
         "T", "B", "OK", false, true},
        {"a later invalid type keeps the earlier one",
         {buttonType(TWNValue::stringValue("RedSmall")), Element::text("T"),
          buttonType(TWNValue::stringValue("Purple")), buttonType(TWNValue::intValue(3)), buttonType(std::nullopt),
          buttonType(TWNValue::stringValue(std::nullopt))},
         "T", "", "OK", false, false, QLMButtonType::RedSmall},
        {"a later valid type wins",
         {buttonType(TWNValue::stringValue("RedSmall")), buttonType(TWNValue::stringValue("GreenWithArrow")),
          Element::text("T")},
         "T", "", "OK", false, false, QLMButtonType::GreenWithArrow},
    };
    const platform::Date due{1'800'000'000.0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PopupData popup = PopupData::fromStory(popupStory(c.output), "Asked\u00a7\u00a7\u00a70", due);
        EXPECT_EQ(popup.headline, c.headline);
        EXPECT_EQ(popup.body, c.body);
        EXPECT_EQ(popup.buttonText, c.buttonText);
        EXPECT_EQ(popup.showsOnWatch, c.watch);
        EXPECT_EQ(popup.showsOnIOS, c.ios);
        EXPECT_EQ(popup.type, c.type);
        EXPECT_EQ(popup.key, "PopupTest\u00a7\u00a7\u00a70");
        EXPECT_EQ(popup.schedulingPassageKey, "Asked\u00a7\u00a7\u00a70");
        EXPECT_EQ(popup.fireDate, due);
    }

    const PopupData full = PopupData::fromStory(popupStory(cases[0].output), "A", std::nullopt);
    // The first case's button text splits into its two captions.
    EXPECT_EQ(full.buttonTexts(), (std::vector<std::string>{"Yes", "No"}));
}

TEST(PopupDataFromStory, WithoutAStory) {
    // Without a story the button text is empty rather than "OK", the key is empty, and only the
    // scheduling key and date pass through.
    const PopupData popup = PopupData::fromStory(std::nullopt, "Asked\u00a7\u00a7\u00a70", std::nullopt);
    EXPECT_EQ(popup.buttonText, "");
    EXPECT_EQ(popup.headline, "");
    EXPECT_EQ(popup.key, "");
    EXPECT_EQ(popup.type, QLMButtonType::BlackSmall);
    EXPECT_FALSE(popup.showsOnWatch || popup.showsOnIOS);
    EXPECT_EQ(popup.schedulingPassageKey, "Asked\u00a7\u00a7\u00a70");
    EXPECT_EQ(popup.fireDate, std::nullopt);
}

}  // namespace
