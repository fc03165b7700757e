// The main screen's decisions that need no views.
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "ui/app/QLMMainScreenRules.hpp"

namespace {

using mainscreen::ScreenPlan;
using S = QLMUIState;

// chat swipe archive cancelTrip credits end button menu image fade shadows frame title
ScreenPlan plan(bool chat, bool swipe, bool archive, bool cancelTrip, bool credits, bool end, bool button, bool menu,
                const char* image, bool fade, bool shadows, bool frame, bool title) {
    // The arguments go straight into `ScreenPlan`'s aggregate order, which matches the legend
    // above.
    return ScreenPlan{chat, swipe, archive, cancelTrip, credits, end, button, menu, image, fade, shadows, frame, title};
}

// Writes the twelve flags as a string of 0s and 1s, followed by the menu button image, so a
// failing comparison shows which flag differs.
std::string describe(const ScreenPlan& p) {
    std::string text;
    for (bool b : {p.chat, p.swipe, p.archive, p.cancelTrip, p.credits, p.end, p.button, p.menu, p.fadeView,
                   p.scrollShadows, p.frameConstraintActive, p.titleVisible})
        text += b ? '1' : '0';
    return text + " " + p.menuButtonImage;
}

TEST(ScreenPlan, EachStateShowsItsSheetsWithTheMenuClosedAndOpen) {
    const char* open = "menuButtonOpen";
    const char* close = "menuButtonClose";
    struct Case {
        S state;
        bool menu, swipeMode, endScreen;
        ScreenPlan expected;
    };
    // For example, the chat with the menu closed shows the chat, shadows and title with the open
    // image. Swipe mode adds the swipe flag only in the chat. The end-screen flag adds the end
    // sheet in the chat, credits and gallery states.
    const std::vector<Case> cases{
        {S::chat, false, false, false, plan(1, 0, 0, 0, 0, 0, 0, 0, open, 0, 1, 0, 1)},
        {S::chat, false, true, true, plan(1, 1, 0, 0, 0, 1, 0, 0, open, 0, 1, 0, 1)},
        {S::chat, true, false, false, plan(1, 0, 0, 0, 0, 0, 0, 1, close, 1, 1, 0, 1)},
        {S::button, false, true, false, plan(0, 0, 0, 0, 0, 0, 1, 0, close, 0, 0, 1, 0)},
        {S::button, true, false, false, plan(0, 0, 0, 0, 0, 0, 0, 1, close, 1, 1, 1, 1)},
        {S::archive, false, true, false, plan(1, 0, 1, 0, 0, 0, 0, 0, close, 1, 1, 0, 1)},
        {S::cancelTrip, false, false, false, plan(1, 0, 0, 1, 0, 0, 0, 0, close, 0, 0, 0, 1)},
        {S::credits, true, false, true, plan(1, 0, 0, 0, 1, 1, 0, 1, close, 1, 1, 0, 1)},
        {S::end, false, false, false, plan(1, 0, 0, 0, 0, 1, 0, 0, open, 0, 1, 1, 1)},
        {S::end, true, false, false, plan(1, 0, 0, 0, 0, 1, 0, 1, close, 1, 1, 1, 1)},
        {S::gallery, false, true, true, plan(1, 0, 0, 0, 0, 1, 0, 0, close, 0, 1, 0, 1)},
    };
    for (const auto& c : cases) {
        const auto actual = mainscreen::screenPlan(c.state, c.menu, c.swipeMode, c.endScreen);
        EXPECT_EQ(describe(actual), describe(c.expected)) << rawString(c.state) << " menu " << c.menu;
    }
}

TEST(ScreenPlan, SwitchDurationDependsOnPopupAnimationAndWhetherTheStateChanges) {
    // Staying in the same state takes 0.15 s, except in the button state, which takes 0.3 s like a
    // change of state. A third argument of false, or a fourth of true, makes it 0.
    EXPECT_DOUBLE_EQ(mainscreen::switchDuration(S::chat, S::chat, true, false), 0.15);
    EXPECT_DOUBLE_EQ(mainscreen::switchDuration(S::button, S::button, true, false), 0.3);
    EXPECT_DOUBLE_EQ(mainscreen::switchDuration(S::archive, S::chat, true, false), 0.3);
    EXPECT_DOUBLE_EQ(mainscreen::switchDuration(S::archive, S::chat, true, true), 0.0);
    EXPECT_DOUBLE_EQ(mainscreen::switchDuration(S::archive, S::chat, false, false), 0.0);
}

TEST(EndGameCountdown, EveryCheckShowsTheLatestPassedPopupNotShownYet) {
    struct Check {
        double seconds;
        std::optional<int> shows;
    };
    // A check every few seconds, as the running timer does.
    int shown = mainscreen::noCountdownShown;
    // Mark indices count down as time passes: 2 at 12 s, 1 at 153 s, 0 at 362 s. Checks between
    // marks, or after the last one, show nothing.
    for (const auto& check : std::vector<Check>{{5, std::nullopt}, {12, 2}, {17, std::nullopt}, {153, 1},
                                               {158, std::nullopt}, {362, 0}, {900, std::nullopt}}) {
        const auto due = mainscreen::dueCountdownIndex(check.seconds, shown);
        EXPECT_EQ(due, check.shows) << check.seconds;
        if (due) shown = *due;
    }
    // A screen created 200 s in, or a program that was away: the latest
    // passed mark, the earlier ones skipped, however long ago it passed.
    EXPECT_EQ(mainscreen::dueCountdownIndex(200, mainscreen::noCountdownShown), 1);
    // At 180 s with index 2 shown, mark 1 is due. At 5000 s with index 2 shown, mark 0 is returned
    // and mark 1 is skipped.
    EXPECT_EQ(mainscreen::dueCountdownIndex(180, 2), 1);
    EXPECT_EQ(mainscreen::dueCountdownIndex(5000, 2), 0);
    EXPECT_STREQ(mainscreen::countdownMarks[2].popupKey, "PopupTimeRunsOut1\u00a7\u00a7\u00a70");
}

TEST(OpenedQuery, OnlyAWellFormedByNameQueryNamesAPassage) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"byName=Foo_Bar", "Foo Bar"},
        {"byName=DebugStart", "DebugStart"},
        {"byName=", std::nullopt},
        {"byName", std::nullopt},
        {"byName=a=b", std::nullopt},
        {"ByName=Foo", std::nullopt},
        {"other=Foo", std::nullopt},
        {"", std::nullopt},
    };
    // Only the exact key `byName`, followed by a non-empty value without a further '=', names a
    // passage. Underscores become spaces, so `Foo_Bar` gives `Foo Bar`.
    for (const auto& [query, expected] : cases) EXPECT_EQ(mainscreen::passageNameFromQuery(query), expected) << query;
}

TEST(RevertTarget, TheLastHistoryEntryWithItsOwnStoryNumber) {
    const std::string sep = "\u00a7\u00a7\u00a7";
    const auto entry = [&](int index, const std::string& name, int story) {
        // Builds a history line: index, colon, name, separator, story number, separator, then a
        // newline and a timestamp.
        return std::to_string(index) + ":" + name + sep + std::to_string(story) + sep + "\n2026-01-01 10:00:00";
    };
    EXPECT_EQ(mainscreen::revertTarget(entry(0, "Start", 0)), std::nullopt);
    EXPECT_EQ(mainscreen::revertTarget(""), std::nullopt);

    // A single entry or an empty history gives no target. With entries the result is the last
    // one's name, and its story number as a string.
    const auto two = mainscreen::revertTarget(entry(0, "Start", 1) + "\n" + entry(1, "Foo", 1));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->passageName, "Foo");
    EXPECT_EQ(two->storyNumber, "1");

    const auto across = mainscreen::revertTarget(entry(0, "Start", 1) + "\n" + entry(1, "Foo", 1) + "\n" +
                                                 entry(2, "Ende: wirklich", 4));
    ASSERT_TRUE(across);
    EXPECT_EQ(across->passageName, "Ende: wirklich");
    EXPECT_EQ(across->storyNumber, "4");
}

TEST(Links, AnHttpSchemeIsAddedOnlyWhereThereIsNone) {
    // The scheme test ignores case, so `HTTPS` is kept as it is and no second scheme is added.
    EXPECT_EQ(mainscreen::linkWithScheme("example.org/a"), "http://example.org/a");
    EXPECT_EQ(mainscreen::linkWithScheme("http://example.org"), "http://example.org");
    EXPECT_EQ(mainscreen::linkWithScheme("https://example.org"), "https://example.org");
    EXPECT_EQ(mainscreen::linkWithScheme("HTTPS://example.org"), "HTTPS://example.org");

    EXPECT_TRUE(mainscreen::isOpenableLink("https://example.org/x?y=1"));
    EXPECT_FALSE(mainscreen::isOpenableLink("file:///etc/passwd"));
    EXPECT_FALSE(mainscreen::isOpenableLink("http://"));
    EXPECT_FALSE(mainscreen::isOpenableLink("http://a b"));
    // Refused links: a non-web scheme, a missing host, a space, and a leading dash.
    EXPECT_FALSE(mainscreen::isOpenableLink("-http://x"));
}

TEST(SupportCode, HasItsMarkersAndRandomDigits) {
    // The fixed seed makes the 50 draws the same on every run. Each iteration checks one code with
    // a version argument and one with an empty one.
    std::mt19937 random(7);
    // The two adjacent literals join into one pattern.
    const std::regex withVersion("#[0-9]{5,7}30206" "9[1-9]{2,3}");
    const std::regex without("#[0-9]{5,7}02069[1-9]{2,3}");
    for (int i = 0; i < 50; ++i) {
        EXPECT_TRUE(std::regex_match(mainscreen::supportCode("3", random), withVersion));
        EXPECT_TRUE(std::regex_match(mainscreen::supportCode("", random), without));
    }
}

TEST(BugReport, SubjectAndBodyCarryTheStoryState) {
    EXPECT_EQ(mainscreen::bugReportSubject("EN", "Start\u00a7\u00a7\u00a71"),
              "[QLM-BUG EN][2.0.6] in \"Start\u00a7\u00a7\u00a71\"");
    TWNVariables values;
    values["$AUTOGameHour"] = TWNValue::intValue(23);
    // Each variable is written on its own line with a leading space and without its `$`. The
    // traits text is appended with no newline before the next separator line, and the history
    // comes last.
    const auto body = mainscreen::bugReportBody("Hello", values, "traits", "0:Start");
    EXPECT_EQ(body, "Bug to report:\n________________\n\n\n\n________________\nOriginal Passage:\nHello"
                    "\n________________\n AUTOGameHour:23\ntraits________________\n\nHistory:\n0:Start");
}

TEST(SettingsFeedback, PercentIsTruncatedTowardZero) {
    EXPECT_EQ(mainscreen::percentText("Speed", 0.15), "Speed 15%");
    // The double nearest 0.29 lies just below it, so truncating toward zero gives 28.
    EXPECT_EQ(mainscreen::percentText("Speed", 0.29), "Speed 28%");
    EXPECT_EQ(mainscreen::percentText("Speed", 1.0), "Speed 100%");
}

}  // namespace

#include "ui/app/QLMDesktopServices.hpp"

namespace {

TEST(DesktopServices, OnlyPlainMailAddressesAndWebLinksReachTheDesktopsPrograms) {
    // Refused: a leading dash, a space, two '@', no '@', a query after the address, and the empty
    // string.
    for (const auto& [address, plain] : std::vector<std::pair<std::string, bool>>{
             {"help@example.org", true}, {"--help@x", false}, {"a b@example.org", false},
             {"a@b@c", false}, {"noat.example.org", false}, {"x@example.org?cc=y@z", false}, {"", false}}) {
        EXPECT_EQ(QLMDesktopServices::isPlainMailAddress(address), plain) << address;
    }
    QLMDesktopServices services;
    // The desktop services also refuse on their own: a non-web link and an option-like recipient
    // both return false.
    EXPECT_FALSE(services.openURL("file:///etc/passwd"));
    EXPECT_FALSE(services.composeMail({{"--option"}, "subject", "body"}));
}

}  // namespace
