/*
 * Checks BKFRegex's helpers on tables of inputs. matches gives, for each match, its last capture
 * group, or the whole match when there is no group, and an invalid pattern gives nothing. trimmed
 * and isBlank treat only the space as blank. escapingQuotes backslashes double quotes alone.
 */
#include <gtest/gtest.h>

#include "utilities/BKFRegex.hpp"

namespace {

struct MatchCase {
    const char* text;
    const char* pattern;
    std::vector<std::string> expected;
};

// With two groups on "a1b22", the matches "a1" and "b22" give their second groups "1" and "22".
TEST(BKFRegex, MatchesGiveTheLastGroupOfEachMatch) {
    const MatchCase cases[] = {
        {"a1b22", "[0-9]+", {"1", "22"}},
        {"a1b22", "([a-z])([0-9]+)", {"1", "22"}},
        {"no digits", "[0-9]+", {}},
        {"x", "([unclosed", {}},
        // The dot matches line ends.
        {"(if: a\nb)", "\\((.*?)\\)", {"if: a\nb"}},
        // An escaped letter without special meaning is the letter itself.
        {"(if: $x is 1)[y]", "\\if:(.*?)\\)", {" $x is 1"}},
        // Positions count characters, not bytes.
        {"ä§§:3:§§ö", "§§:(.*?):§§", {"3"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BKFRegex::matches(c.text, c.pattern), c.expected) << c.text << " ~ " << c.pattern;
    }
}

TEST(BKFRegex, FirstMatch) {
    EXPECT_EQ(BKFRegex::firstMatch("a1b22", "[0-9]+"), "1");
    EXPECT_EQ(BKFRegex::firstMatch("abc", "[0-9]+"), std::nullopt);
    // An unclosed group gives nullopt, just as no match does.
    EXPECT_EQ(BKFRegex::firstMatch("abc", "("), std::nullopt);
}

TEST(BKFRegex, TrimmedRemovesOnlyBlanks) {
    const std::pair<std::string, std::string> cases[] = {
        {"  a b  ", "a b"}, {"   ", "   "}, {"", ""}, {"\ta ", "\ta"}, {"a\n ", "a\n"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(BKFRegex::trimmed(in), out) << in;
}

TEST(BKFRegex, IsBlankKnowsOnlyTheSpace) {
    // The empty string counts as blank.
    EXPECT_TRUE(BKFRegex::isBlank(""));
    EXPECT_TRUE(BKFRegex::isBlank("   "));
    EXPECT_FALSE(BKFRegex::isBlank("\t"));
    EXPECT_FALSE(BKFRegex::isBlank("\n"));
    EXPECT_FALSE(BKFRegex::isBlank(" a "));
}

TEST(BKFRegex, EscapingQuotes) {
    EXPECT_EQ(BKFRegex::escapingQuotes("say \"hi\""), "say \\\"hi\\\"");
    EXPECT_EQ(BKFRegex::escapingQuotes("plain"), "plain");
    // Backslashes are left as they are; only double quotes gain one.
    EXPECT_EQ(BKFRegex::escapingQuotes("a\\b"), "a\\b");
}

}  // namespace
