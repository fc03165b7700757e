/*
 * Tests hyphenation::Dictionaries, which takes a list of directories holding prepared .qhd files
 * and a directory of hyphen pattern files, loads a locale when first asked, and records each load
 * in loads(). The prepared form must break whole story texts exactly as the pattern file does. A
 * small hand-made pattern file checks that every truncated, padded or re-marked prepared file is
 * refused. Further tests check that each locale loads once under concurrent calls and both
 * spellings, that names that are empty or path-like load nothing, and that preloading happens only
 * when background work runs.
 */
#include <gtest/gtest.h>

#include <hyphen.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/DispatchQueue.hpp"
#include "support/FakeLocalizationProvider.hpp"
#include "support/TemporaryDirectory.hpp"
#include "support/VirtualTime.hpp"
#include "utilities/Hyphenation.hpp"

namespace {

using hyphenation::Dictionaries;

// Both directories come from build-time definitions.
const std::filesystem::path kPrepared = QLM_PREPARED_HYPHENATION_DIR;
const std::filesystem::path kPatterns = QLM_HYPHEN_PATTERN_DIR;
const std::string kSoftHyphen = "\u00AD";

std::string fileText(const std::filesystem::path& file) {
    // Binary mode keeps the bytes unchanged, so the hyphenated output is compared on the file's
    // exact text.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The prepared form is only worth having if every word breaks exactly as the
// pattern file says: the whole text of both stories is the sample.
TEST(HyphenationDictionaries, PreparedFormBreaksTheStoriesExactlyAsThePatternFile) {
    struct Case {
        const char* locale;
        const char* story;
    };
    for (const Case c : {Case{"de_DE", "export-DE.html"}, Case{"en_US", "export-EN.html"}}) {
        SCOPED_TRACE(c.locale);
        // Skips the test when the build made no prepared file for this locale.
        if (!std::filesystem::exists(kPrepared / ("hyph_" + std::string(c.locale) + ".qhd")))
            GTEST_SKIP() << "the build prepared no dictionary for " << c.locale;
        const std::string text = fileText(std::filesystem::path(QLM_CONTENT_DIR) / c.story);
        ASSERT_GT(text.size(), 100000u);
        Dictionaries fromPatterns({}, kPatterns);
        // The pattern directory does not exist, so any result here must come from the prepared
        // file.
        Dictionaries prepared({kPrepared}, "/nonexistent");  // no way back to the pattern file
        const std::string expected = fromPatterns.hyphenate(text, c.locale);
        ASSERT_NE(expected, text);
        // With EXPECT_TRUE, a failure reports only the mismatch and does not print two texts of
        // more than 100 KB.
        EXPECT_TRUE(prepared.hyphenate(text, c.locale) == expected);
        // Exactly one load, for this locale, confirms the prepared file was used and loaded once.
        EXPECT_EQ(prepared.loads(), std::vector<std::string>{c.locale});
    }
}

TEST(HyphenationDictionaries, APreparedFileThatIsCutOrPaddedIsRefused) {
    TemporaryDirectory scratch;
    // A small pattern file whose "NOHYPHEN" list and replacement pattern
    // give every field of the form something to carry.
    const auto patternFile = scratch.path() / "hyph_xx.dic";
    std::ofstream(patternFile) << "UTF-8\nLEFTHYPHENMIN 1\nNOHYPHEN -,'\n1ba\n1ca\nb1b/b=b,1,1\n.ab4\n";
    // loadPatternFile and writePrepared build the prepared bytes in memory, so the same data can
    // be written whole, cut or altered below.
    const auto dictionary = hyphenation::loadPatternFile(patternFile);
    ASSERT_TRUE(dictionary);
    std::ostringstream out;
    ASSERT_TRUE(hyphenation::writePrepared(*dictionary, out));
    const std::string whole = out.str();
    const auto file = scratch.path() / "hyph_xx.qhd";

    std::ofstream(file, std::ios::binary | std::ios::trunc) << whole;
    const auto loaded = hyphenation::loadPrepared(file);
    ASSERT_TRUE(loaded);
    Dictionaries fromPatterns({}, scratch.path());
    Dictionaries fromPrepared({scratch.path()}, "/nonexistent");
    for (const char* word : {"abbaca", "cabba", "ab-ba", "acaba"})
        EXPECT_EQ(fromPrepared.hyphenate(word, "xx"), fromPatterns.hyphenate(word, "xx")) << word;
    // An exact expected result, so the comparison does not rest only on the two loaders agreeing.
    EXPECT_EQ(fromPrepared.hyphenate("abaca", "xx"), "aba" + kSoftHyphen + "ca");

    // Every prefix from empty to one byte short is refused, so each field's length must be checked
    // against the data.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << whole.substr(0, size);
        EXPECT_FALSE(hyphenation::loadPrepared(file)) << "cut to " << size << " bytes";
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << whole << '\0';
    EXPECT_FALSE(hyphenation::loadPrepared(file)) << "padded";
    // Replaces the first eight bytes with a different mark and keeps the rest.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "QLMHYPH0" << whole.substr(8);
    EXPECT_FALSE(hyphenation::loadPrepared(file)) << "another mark";
    EXPECT_FALSE(hyphenation::loadPrepared(scratch.path() / "missing.qhd"));
}

TEST(HyphenationDictionaries, EachLocaleLoadsOnceAndOnlyWhenAskedFor) {
    Dictionaries dictionaries({kPrepared}, kPatterns);
    // Constructing the object loads nothing.
    EXPECT_TRUE(dictionaries.loads().empty());
    EXPECT_EQ(dictionaries.hyphenate("communication", "en_US"),
              "com" + kSoftHyphen + "mu" + kSoftHyphen + "ni" + kSoftHyphen + "ca" + kSoftHyphen + "tion");
    EXPECT_EQ(dictionaries.loads(), std::vector<std::string>{"en_US"});

    // Several threads at once and both spellings of the locale: German loads once.
    std::vector<std::thread> threads;
    std::vector<std::string> results(4);
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = dictionaries.hyphenate("Übermüdung", i % 2 ? "de-DE" : "de_DE"); });
    for (auto& thread : threads) thread.join();
    // An explicit load after the threads have loaded German must not add an entry.
    dictionaries.load("de_DE");
    for (const auto& result : results) EXPECT_EQ(result, "Über" + kSoftHyphen + "mü" + kSoftHyphen + "dung");
    // German appears once, under the underscore spelling, after English.
    EXPECT_EQ(dictionaries.loads(), (std::vector<std::string>{"en_US", "de_DE"}));

    // Locales without a dictionary, or that make no file name, load nothing.
    for (const char* locale : {"xx_YY", "", "../de_DE", "de/DE", "_"})
        EXPECT_EQ(dictionaries.hyphenate("communication", locale), "communication") << locale;
    EXPECT_EQ(dictionaries.loads().size(), 2u);
}

TEST(HyphenationDictionaries, PreloadTakesTheLanguageInUseAloneAndASwitchTheOther) {
    // VirtualTime holds background work until runPendingBackgroundWork is called, so each load can
    // be observed before and after.
    VirtualTime manualBackgroundWork;
    Dictionaries dictionaries({kPrepared}, kPatterns);
    ScopedFakeLocalization provider;
    provider->currentLocale = "en_US";
    hyphenation::preloadForCurrentLocale(dictionaries);
    EXPECT_TRUE(dictionaries.loads().empty()) << "loaded on the caller's thread";
    platform::runPendingBackgroundWork();
    EXPECT_EQ(dictionaries.loads(), std::vector<std::string>{"en_US"});

    provider->currentLocale = "de_DE";
    // hyphenate loads German on this thread, so the preload that follows must not add a second
    // entry.
    EXPECT_NE(dictionaries.hyphenate("Silbentrennung", provider->currentLocale), "Silbentrennung");
    hyphenation::preloadForCurrentLocale(dictionaries);
    platform::runPendingBackgroundWork();
    EXPECT_EQ(dictionaries.loads(), (std::vector<std::string>{"en_US", "de_DE"}));
}

}  // namespace
