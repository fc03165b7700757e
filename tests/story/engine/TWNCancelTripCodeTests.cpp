/*
 * These tests check the cancel-trip code: letters joined by en dashes, read back as the code
 * itself, its reversal or a form with the ends swapped. A constructor flag decides whether the
 * code is loaded from and written to the settings store; without it, the object starts from five
 * A's and never touches the store. Further tests cover letter edits, short and empty codes, the
 * six-letter cap on appending, and random generation through a replaceable randomUniform.
 */
#include <gtest/gtest.h>

#include <deque>

#include "story/engine/TWNCancelTripCode.hpp"
#include "support/IsolatedSettings.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

const std::string kDash = "\u2013";

// Joins the letters with kDash; for example, code({"A", "B"}) gives "A–B".
std::string code(std::initializer_list<const char*> letters) {
    std::string out;
    for (const char* l : letters) out += (out.empty() ? "" : kDash) + std::string(l);
    return out;
}

class TWNCancelTripCodeTest : public ::testing::Test {
protected:
    IsolatedSettings settings;
    GeneralPersistence& store = GeneralPersistence::shared();
};

TEST_F(TWNCancelTripCodeTest, ReadsAndWritesThroughTheStoreOnlyWhenSyncing) {
    TWNCancelTripCode fresh(true);
    EXPECT_EQ(fresh.code(), code({"A", "A", "A", "A", "A"}));

    store.setEnteredCode(code({"B", "C", "D", "E", "F"}));
    TWNCancelTripCode syncing(true);
    EXPECT_EQ(syncing.code(), code({"B", "C", "D", "E", "F"}));
    // setLetter on a syncing code writes the whole new code through to the store at once.
    syncing.setLetter("H", 2);
    EXPECT_EQ(syncing.code(), code({"B", "C", "H", "E", "F"}));
    EXPECT_EQ(store.enteredCode(), code({"B", "C", "H", "E", "F"}));

    TWNCancelTripCode local(false);
    EXPECT_EQ(local.code(), code({"A", "A", "A", "A", "A"}));
    local.setCode(code({"G", "G", "G", "G", "G"}));
    // The local object was set to five G's, yet the store still holds the code the syncing object
    // wrote.
    EXPECT_EQ(store.enteredCode(), code({"B", "C", "H", "E", "F"}));
}

TEST_F(TWNCancelTripCodeTest, LetterRules) {
    TWNCancelTripCode c(false);
    c.setCode(code({"A", "B", "C", "D", "E"}));
    EXPECT_EQ(c.codeBackwards(), code({"E", "D", "C", "B", "A"}));
    EXPECT_EQ(c.permutedCode(), code({"E", "B", "C", "D", "A"}));
    // Indexes outside 0 to 4 are ignored and leave the code unchanged.
    for (int index : {5, -1}) {
        c.setLetter("H", index);
        EXPECT_EQ(c.code(), code({"A", "B", "C", "D", "E"}));
    }
    c.setLetter("H", 4);
    EXPECT_EQ(c.code(), code({"A", "B", "C", "D", "H"}));

    // Short codes start again from the default code.
    for (const std::string& start : {std::string(), code({"B", "C", "D"})}) {
        // A code with fewer than five letters is first replaced by five A's before the letter is
        // set: B–C–D with G at index 1 gives A–G–A–A–A.
        c.setCode(start);
        c.setLetter("G", 1);
        EXPECT_EQ(c.code(), code({"A", "G", "A", "A", "A"}));
    }

    // Neither an empty string nor a code starting with a dash yields any letters, and every
    // derived form is then empty.
    for (const std::string& empty : {std::string(), kDash + "A" + kDash + "B"}) {
        c.setCode(empty);
        EXPECT_TRUE(c.letters().empty());
        EXPECT_EQ(c.codeBackwards(), "");
        EXPECT_EQ(c.permutedCode(), "");
        EXPECT_EQ(c.enteredLetterCount(), 0);
    }

    c.setCode(code({"A", " ", "C", "", "E"}));
    // Blank and empty letters do not count as entered: A, " ", C, "", E gives 3.
    EXPECT_EQ(c.enteredLetterCount(), 3);

    c.setCode("");
    c.appendLetter("A");
    EXPECT_EQ(c.code(), "A");
    c.setCode(code({"A", "B", "C", "D", "E"}));
    // Appending grows the code past five letters up to six; the seventh append, G, is ignored.
    c.appendLetter("F");
    EXPECT_EQ(c.letters().size(), 6u);
    c.appendLetter("G");
    EXPECT_EQ(c.code(), code({"A", "B", "C", "D", "E", "F"}));
}

TEST_F(TWNCancelTripCodeTest, DrawnCodesHaveFivePoolLettersAndDifferentEnds) {
    // Scripted draws: the first code reads the same at both ends and is
    // drawn again; the second is kept.
    std::deque<std::uint32_t> draws{2, 0, 1, 0, 2, 7, 3, 3, 1, 0};
    TWNCancelTripCode c(true);
    c.randomUniform = [&draws](std::uint32_t bound) {
        EXPECT_EQ(bound, 8u);
        const auto value = draws.front();
        draws.pop_front();
        return value;
    };
    c.generateRandomCode();
    EXPECT_TRUE(draws.empty());
    EXPECT_EQ(c.code(), code({"H", "D", "D", "B", "A"}));
    // A syncing object writes a generated code straight to the store.
    EXPECT_EQ(store.enteredCode(), c.code());

    TWNCancelTripCode random(false);
    // With real draws, each code has five pool letters and different ends. Different ends alone
    // make the code differ from its reversal and from its ends-swapped form.
    for (int i = 0; i < 200; ++i) {
        random.generateRandomCode();
        const auto letters = random.letters();
        ASSERT_EQ(letters.size(), 5u);
        for (const auto& letter : letters)
            EXPECT_NE(std::find(random.letterPool.begin(), random.letterPool.end(), letter), random.letterPool.end());
        EXPECT_NE(letters.front(), letters.back());
        EXPECT_NE(random.code(), random.codeBackwards());
        EXPECT_NE(random.code(), random.permutedCode());
    }
}

}  // namespace
