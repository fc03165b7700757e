#include <gtest/gtest.h>

#include <vector>

#include "game/GameTestSupport.hpp"
#include "game/PopupData.hpp"

namespace {

using platform::Date;
using platform::PlistDictionary;
using platform::PlistValue;

TEST(PopupData, DictionaryFormBothWays) {
    const PopupData popup = samplePopup(Date{1'800'000'000.0});
    const PlistDictionary written = BKFSerializable::serialize(popup);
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

    PlistDictionary oddDate = good;
    oddDate["FireDate"] = "tomorrow";
    ASSERT_TRUE(PopupData::fromDictionary(&oddDate));
    EXPECT_EQ(PopupData::fromDictionary(&oddDate)->fireDate, std::nullopt);
}

TEST(PopupData, CaptionsAndEquality) {
    PopupData popup;
    EXPECT_EQ(popup.buttonTexts(), std::vector<std::string>{""});
    popup.buttonText = "OK";
    EXPECT_EQ(popup.buttonTexts(), std::vector<std::string>{"OK"});
    popup.buttonText = "A\u00a7B\u00a7";
    EXPECT_EQ(popup.buttonTexts(), (std::vector<std::string>{"A", "B", ""}));

    PopupData other = samplePopup();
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
