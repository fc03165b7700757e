/*
 * Checks the string helpers against fixed expected outputs: key lookups through the shared
 * localization provider, soft hyphenation for a given locale or the current one, and decoding of
 * HTML character references together with the named-reference table behind it. Tests that need a
 * provider create a ScopedFakeLocalization partway through, so the expectations before it see the
 * behaviour with no provider installed. Each soft-hyphenated result is checked exactly, and also
 * by stripping the soft hyphens with withoutSoftHyphens, which must give back the input.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/FakeLocalizationProvider.hpp"
#include "utilities/BKFHTMLEntityTable.hpp"
#include "utilities/BKFString.hpp"

namespace {

// The UTF-8 form of U+00AD is two bytes, so the erase, prefix and search checks below use its size
// rather than 1.
const std::string kSoftHyphen = "\u00AD";
const std::string kNoBreakSpace = "\u00A0";

std::string withoutSoftHyphens(std::string text) {
    // Searches from the start again after each erase. Erasing only shortens the text, so the loop
    // ends once no soft hyphen is left.
    for (auto at = text.find(kSoftHyphen); at != std::string::npos; at = text.find(kSoftHyphen))
        text.erase(at, kSoftHyphen.size());
    return text;
}

TEST(Localized, GoesThroughTheSharedProviderOrGivesTheKeyBack) {
    // No provider exists yet, so both lookups give the key back.
    EXPECT_EQ(localized("NewMessages"), "NewMessages");
    EXPECT_EQ(localizedForLanguage("NewMessages", "DE"), "NewMessages");

    ScopedFakeLocalization provider;
    provider->tables["EN"]["NewMessages"] = "New messages";
    provider->tables["DE"]["NewMessages"] = "Neue Nachrichten";
    EXPECT_EQ(localized("NewMessages"), "New messages");
    EXPECT_EQ(localizedForLanguage("NewMessages", "DE"), "Neue Nachrichten");
    // FR has no table, so this gives the EN text. A key that is in no table gives the key itself,
    // as the next line shows.
    EXPECT_EQ(localizedForLanguage("NewMessages", "FR"), "New messages");
    EXPECT_EQ(localizedForLanguage("Missing", "DE"), "Missing");
    // Only the four calls made while the provider exists are recorded, not the two made before it.
    // Entry 0 comes from localized(), which passes no language.
    ASSERT_EQ(provider->lookups.size(), 4u);
    EXPECT_EQ(provider->lookups[0].second, std::nullopt);  // the current language
    EXPECT_EQ(provider->lookups[1].second, "DE");
}

TEST(SoftHyphenation, InsertsInvisibleBreakPointsForTheLocale) {
    const struct {
        const char* text;
        const char* locale;
    } cases[] = {
        {"Donaudampfschifffahrt und Übermüdung", "de_DE"},
        {"Donaudampfschifffahrt", "de-DE"},
        {"Hyphenation of international communication, 42 times!", "en_US"},
    };
    for (const auto& c : cases) {
        const std::string hyphenated = softHyphenated(c.text, c.locale);
        // The locale is streamed on failure. The "de-DE" case expects hyphenation as well, so both
        // spellings of the German locale must reach a dictionary.
        EXPECT_NE(hyphenated, c.text) << c.locale;
        EXPECT_EQ(withoutSoftHyphens(hyphenated), c.text) << c.locale;
        // Never at a word's edge.
        EXPECT_EQ(hyphenated.find(kSoftHyphen + " "), std::string::npos) << hyphenated;
        EXPECT_EQ(hyphenated.find(" " + kSoftHyphen), std::string::npos) << hyphenated;
        // Compares a prefix as long as one soft hyphen, to catch a break placed before the first
        // word.
        EXPECT_NE(hyphenated.substr(0, kSoftHyphen.size()), kSoftHyphen) << hyphenated;
    }
    // Exact break positions for one word in each language, beyond the general rules checked in the
    // loop.
    EXPECT_EQ(softHyphenated("Übermüdung", "de_DE"), "Über" + kSoftHyphen + "mü" + kSoftHyphen + "dung");
    EXPECT_EQ(softHyphenated("communication", "en_US"), "com" + kSoftHyphen + "mu" + kSoftHyphen + "ni" + kSoftHyphen + "ca" + kSoftHyphen + "tion");

    // No dictionary, odd input: the text unchanged.
    for (const char* locale : {"xx_YY", "", "../../etc/passwd", "fr_FR"})
        EXPECT_EQ(softHyphenated("communication", locale), "communication") << locale;
    EXPECT_EQ(softHyphenated("", "en_US"), "");
    // The input holds a byte that is not UTF-8. Only the round trip is checked here, so where
    // breaks land around that byte is left open.
    const std::string broken = "comm\xff unication";
    EXPECT_EQ(withoutSoftHyphens(softHyphenated(broken, "en_US")), broken);
}

// A non-empty current locale gets a trailing no-break space even when it has no dictionary. An
// empty locale gives the text with no space added.
TEST(SoftHyphenation, CurrentLocaleAppendsANoBreakSpace) {
    // Without a provider the locale is US English.
    EXPECT_EQ(softHyphenatedForCurrentLocale("communication"), softHyphenated("communication", "en_US") + kNoBreakSpace);
    ScopedFakeLocalization provider;
    provider->currentLocale = "xx_YY";  // no hyphenation data, still the space
    EXPECT_EQ(softHyphenatedForCurrentLocale("communication"), "communication" + kNoBreakSpace);
    // The attributed form carries the same text, the trailing space included.
    EXPECT_EQ(hyphenatedAttributedString("Hallo"), (BKFAttributedString{"Hallo" + kNoBreakSpace, 0.5f}));
    provider->currentLocale = "";
    EXPECT_EQ(softHyphenatedForCurrentLocale("Hallo"), "Hallo");
}

TEST(HTMLEntities, DecodesOnlyRealCharacterReferences) {
    // Named references must end in a semicolon and match in case. Numeric ones take decimal, x or
    // X hex. Zero, a surrogate, a value above U+10FFFF and an overflowing number each become
    // U+FFFD.
    const std::pair<std::string, std::string> cases[] = {
        {"&amp;", "&"},
        {"Tom &amp; Jerry &amp; friends", "Tom & Jerry & friends"},
        {"&lt;b&gt; &quot;x&quot; &apos;y&apos; &nbsp;|&euro;|&hellip;|&ndash;", "<b> \"x\" 'y' \u00A0|€|…|–"},
        {"&#8211; &#x2013; &#X2014; &#65;&#066;", "– – — AB"},
        {"&NotEqualTilde;", "\u2242\u0338"},
        {"&#150;", "–"},        // Windows-1252 range
        {"&#0; &#xD800; &#x110000; &#99999999999999999999;", "\uFFFD \uFFFD \uFFFD \uFFFD"},
        // Left as they stand: a bare ampersand, unknown names, no semicolon,
        // and the line breaks between.
        {"Fish & chips;\nsee you", "Fish & chips;\nsee you"},
        {"Rock & Roll\n\nand then; later", "Rock & Roll\n\nand then; later"},
        {"&unknownname; &AMP &amp &#; &#x; &#12a; &;", "&unknownname; &AMP &amp &#; &#x; &#12a; &;"},
        {"&&amp;;", "&&;"},
        {"AT&T", "AT&T"},
        {"no ampersand at all", "no ampersand at all"},
        {"", ""},
        {"&", "&"},
    };
    // Structured bindings give each case's input and expected text. The input is streamed so that
    // a failing case can be identified.
    for (const auto& [in, out] : cases) EXPECT_EQ(decodingHTMLEntities(in), out) << in;
}

TEST(HTMLEntities, TheTableHoldsTheWholeStandardSet) {
    // More than 2000 names means the whole standard set, not a handful of common entities.
    EXPECT_GT(htmlNamedCharacterReferenceCount(), 2000u);
    const std::pair<const char*, const char*> samples[] = {
        {"amp", "&"},  {"AMP", "&"},      {"apos", "'"},         {"yuml", "ÿ"}, {"Alpha", "Α"},
        {"diams", "♦"}, {"thetasym", "ϑ"}, {"zwnj", "\u200C"}, {"rsaquo", "›"},
    };
    for (const auto& [name, text] : samples) EXPECT_EQ(htmlNamedCharacterReference(name), text) << name;
    // Lookup is case sensitive: "amp" and "AMP" are both listed, "Amp" is not. An empty name finds
    // nothing.
    EXPECT_EQ(htmlNamedCharacterReference("Amp"), std::nullopt);
    EXPECT_EQ(htmlNamedCharacterReference(""), std::nullopt);
}

}  // namespace
