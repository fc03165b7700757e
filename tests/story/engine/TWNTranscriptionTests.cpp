/*
 * Checks that delay and wait values printed as C++ source carry over from the German pass to the
 * English one. After `printing` sets a language and passage key, a German `asCode` call records
 * its own value in the shared store. An English call whose value is -1 takes the oldest recorded
 * value for the same key, removes it and writes a change report to the console. The shared store
 * is reset around each test so that recorded values never reach the next test.
 */
#include <gtest/gtest.h>

#include "platform/Console.hpp"
#include "story/engine/TWNPassage.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

using L = TWNPassage::LogicElement;
using C = TWNLink::Content;

// The printer prints the German passage, then the English one; values the
// English version leaves out (-1) come from the German one.
class TWNTranscriptionTest : public ::testing::Test {
protected:
    // `GeneralPersistence::shared()` is one store for the whole run, so values recorded here would
    // otherwise feed the next test's English pass.
    TWNTranscriptionTest() { store.resetInMemoryState(); }
    ~TWNTranscriptionTest() override { store.resetInMemoryState(); }
    // `asCode` reads this language and key, so this must run before each pass.
    void printing(const std::string& language, const std::string& key) {
        store.parsingLanguage = language;
        store.parsingCurrentPassageKey = key;
    }
    GeneralPersistence& store = GeneralPersistence::shared();
};

TEST_F(TWNTranscriptionTest, DelaysCarryOverInOrder) {
    platform::ConsoleCapture console;
    printing("DE", "P§§§1");
    // German values are recorded in call order: 3, then 5.
    EXPECT_EQ(L::delaySeconds(3).asCode(), "TWNPassage::LogicElement::delaySeconds(3.0)");
    EXPECT_EQ(L::delaySeconds(5).asCode(), "TWNPassage::LogicElement::delaySeconds(5.0)");
    EXPECT_EQ(console.lines(), std::vector<std::string>{"P§§§1"});  // the taken key is reported
    printing("EN", "P§§§1");
    // The values are taken first in, first out: the first -1 becomes 3 and the second becomes 5,
    // which leaves the dictionary empty.
    EXPECT_EQ(L::delaySeconds(-1).asCode(), "TWNPassage::LogicElement::delaySeconds(3.0)");
    EXPECT_EQ(L::delaySeconds(-1).asCode(), "TWNPassage::LogicElement::delaySeconds(5.0)");
    EXPECT_TRUE(store.parsingCodeDelayDict.empty());
    EXPECT_TRUE(console.contains("[TRANSCRIBING DELAY SECONDS]\nP§§§1§ Key\n-1.0 to 5.0 Minute change\nEN Language"));
    // Nothing recorded: 0; an own value: unchanged.
    EXPECT_EQ(L::delaySeconds(-1).asCode(), "TWNPassage::LogicElement::delaySeconds(0.0)");
    EXPECT_EQ(L::delaySeconds(7).asCode(), "TWNPassage::LogicElement::delaySeconds(7.0)");
}

TEST_F(TWNTranscriptionTest, WaitsCarryOverBetweenTheSamePassages) {
    platform::ConsoleCapture console;
    // A wait is keyed by both the passage and the link target, which the report shows as
    // "P§§§1§§§Q§§§1".
    const auto german = L::link(TWNLink(C::waitMinutes(45), "Q§§§1"));
    const auto english = L::link(TWNLink(C::waitMinutes(-1), "Q§§§1"));
    printing("DE", "P§§§1");
    EXPECT_EQ(german.asCode(), "TWNPassage::LogicElement::link(TWNLink(TWNLink::Content::waitMinutes(45.0), \"Q§§§1\"))");
    printing("EN", "P§§§1");
    EXPECT_EQ(english.asCode(), german.asCode());
    EXPECT_TRUE(store.parsingCodeWaitDict.empty());
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"[TRANSCRIBING WAIT MINUTES]", "P§§§1§§§Q§§§1 Key",
                                                          "-1.0 to 45.0 Minute change", "EN Language"}));
    // The recorded 45 was consumed by the first English print, so printing the same link again
    // shows its own -1.
    EXPECT_EQ(english.asCode(), "TWNPassage::LogicElement::link(TWNLink(TWNLink::Content::waitMinutes(-1.0), \"Q§§§1\"))");
    // Outside a printer run (no language) the same lookup applies.
    printing("", "P§§§1");
    EXPECT_EQ(TWNLink(C::waitMinutes(30), "Q§§§1").asCode(), "TWNLink(TWNLink::Content::waitMinutes(30.0), \"Q§§§1\")");
    printing("FR", "P§§§1");
    // Only "DE", "EN" and the empty language are accepted; "FR" makes `asCode` throw
    // `std::logic_error`.
    EXPECT_THROW(TWNLink(C::waitMinutes(30), "Q§§§1").asCode(), std::logic_error);
}

}  // namespace
