// The spelling check on small fixtures: what counts as a word, the word
// lists of our own, and stories that are still drafts.
#include <gtest/gtest.h>

#include <fstream>

#include "content/SpellingCheck.hpp"
#include "support/TemporaryDirectory.hpp"

namespace {

using namespace content_check;

// The system hunspell directory, which must hold de_DE and en_US, or the constructor throws.
const std::filesystem::path dictionaries = "/usr/share/hunspell";

// Curly and plain apostrophes stay inside a word, and a hyphen between letters joins words into
// one. A lone " - ", "2nd" and "0100000C" (both holding digits), numbers, emoji and punctuation
// give no word. Empty text gives none.
TEST(SpellingCheck, WordsAreLettersWithTheApostrophesInside) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"It’s 3 o’clock, isn't it?", {"It’s", "o’clock", "isn't", "it"}},
        {"Grüße aus der Straße!", {"Grüße", "aus", "der", "Straße"}},
        {"well-known E-Mail-Adresse - dash 2nd  🙂 …", {"well-known", "E-Mail-Adresse", "dash"}},
        {"120 45,5 0100000C — ?!", {}},
        {"", {}},
    };
    for (const auto& [text, words] : cases) EXPECT_EQ(wordsOf(text), words) << text;
}

// Each test gets its own empty temporary directory as the word-list directory. story1 puts the
// markup after an empty first story, so it lands in story 1 as the passage "Ask§§§1".
class SpellingFixture : public ::testing::Test {
protected:
    void writeList(const std::string& name, const std::string& text) {
        std::ofstream(lists.path() / name) << text;
    }
    static ExportedStories story1(const std::string& markup) {
        return readExport("<tw-storydata></tw-storydata><tw-storydata><tw-passagedata pid=\"1\" name=\"Ask\" "
                          "tags=\"\">" +
                              markup + "</tw-passagedata></tw-storydata>",
                          "EN");
    }
    TemporaryDirectory lists;
};

// Unknown words are kept as written, so "Helo" and "helo" are two problems. The map's byte order
// puts the capital first. The link caption "Sure thng" is read, and the link target is not.
TEST_F(SpellingFixture, ReportsEachUnknownWordOnceWithItsCount) {
    const SpellChecker checker("EN", dictionaries, lists.path());
    const auto problems = checkSpelling(1, story1("Helo there, helo again.\n[[Sure thng->Next]]"), checker);
    ASSERT_EQ(problems.size(), 3u) << testing::PrintToString(problems);
    EXPECT_EQ(problems[0], "EN story 1: \"Helo\" (1×, first in \"Ask§§§1\")");
    EXPECT_EQ(problems[1], "EN story 1: \"helo\" (1×, first in \"Ask§§§1\")");
    EXPECT_EQ(problems[2], "EN story 1: \"thng\" (1×, first in \"Ask§§§1\")");
}

// Only .txt files are lists, so Zorblax in notes.md stays unknown. A "#" comment and the blanks
// around it are cut off. A "DE: " or "EN: " prefix keeps a word to that language.
TEST_F(SpellingFixture, OurWordListsAddWordsForBothOrOneLanguage) {
    writeList("common.txt", "# the game's names\nQuillmere\n");
    writeList("stories01-03.txt", "DE: Gedöns   # German only\nEN: Snickerwick\nnotes.md\n");
    writeList("notes.md", "Zorblax\n");
    writeList("chat.txt", "Ok\nDE: Kenn\n");
    const SpellChecker english("EN", dictionaries, lists.path());
    const SpellChecker german("DE", dictionaries, lists.path());
    const struct {
        const SpellChecker& checker;
        const char* word;
        bool known;
    } cases[] = {
        {english, "Quillmere", true}, {german, "Quillmere", true},  {english, "Snickerwick", true},
        {german, "Snickerwick", false}, {german, "Gedöns", true},    {english, "Gedöns", false},
        {english, "Zorblax", false},  // only in a file that is no word list
        {german, "Straße", true},       {english, "don’t", true},
        // A known word with the clitic "’s".
        {english, "Quillmere’s", true}, {german, "gibt’s", true},   {german, "gibbt’s", false},
        // Words the dictionary holds with other flags still count as listed.
        {english, "Ok", true},          {german, "Kenn", true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.checker.knows(c.word), c.known) << c.checker.language() << " " << c.word;
}

// The entries come as written and in byte order. "DE: Gedöns" never appears for the English
// checker. The checker records every word it was asked, so the second expectation depends on the
// check run before it.
TEST_F(SpellingFixture, ListEntriesNoTextAskedForAreNamed) {
    writeList("common.txt", "Quillmere\nZorblax   # no story uses it\nDE: Gedöns\nEN: klack\nEN: Snickerwick\n");
    const SpellChecker checker("EN", dictionaries, lists.path());
    EXPECT_EQ(checker.unaskedListEntries(), (std::vector<std::string>{"EN: Snickerwick", "EN: klack", "Quillmere", "Zorblax"}));
    // Asked in any case, or with the clitic, the word counts as used; the
    // German entry is never the English checker's.
    EXPECT_TRUE(checkSpelling(1, story1("Quillmere’s door: Klack, klack."), checker).empty());
    EXPECT_EQ(checker.unaskedListEntries(), (std::vector<std::string>{"EN: Snickerwick", "Zorblax"}));
}

// A single "DRAFT: " line leaves the whole story unchecked. Without it, "helo" and "Helo" are two
// problems.
TEST_F(SpellingFixture, AStoryWithADraftLineIsNotCheckedYet) {
    const SpellChecker checker("EN", dictionaries, lists.path());
    EXPECT_TRUE(checkSpelling(1, story1("DRAFT: she says helo\nHelo"), checker).empty());
    EXPECT_EQ(checkSpelling(1, story1("She says helo\nHelo"), checker).size(), 2u);
}

// Any passage whose name starts with "debug", in any case and including "Debugging", is skipped
// with its links. Only Ask's "Tst" is reported.
TEST_F(SpellingFixture, TheDevelopersMenusAreNotRead) {
    const SpellChecker checker("EN", dictionaries, lists.path());
    const auto exported = readExport(
        "<tw-storydata></tw-storydata><tw-storydata><tw-passagedata pid=\"1\" name=\"DebugStart\" tags=\"\">"
        "[[DEBUGStadt->DEBUGStadt]]</tw-passagedata><tw-passagedata pid=\"2\" name=\"Debug Waits\" tags=\"\">"
        "Tst</tw-passagedata><tw-passagedata pid=\"3\" name=\"Debugging\" tags=\"\">Tst</tw-passagedata>"
        "<tw-passagedata pid=\"4\" name=\"Ask\" tags=\"\">Tst</tw-passagedata></tw-storydata>",
        "EN");
    const auto problems = checkSpelling(1, exported, checker);
    ASSERT_EQ(problems.size(), 1u) << testing::PrintToString(problems);
    EXPECT_EQ(problems[0], "EN story 1: \"Tst\" (1×, first in \"Ask§§§1\")");
}

// An empty directory holds no de_DE dictionary, so construction throws.
TEST(SpellingCheck, AMissingDictionaryIsAnError) {
    TemporaryDirectory empty;
    EXPECT_THROW(SpellChecker("DE", empty.path(), empty.path()), std::runtime_error);
}

}  // namespace
