/*
 * Checks the XML property list writer and reader. propertyListXml turns a PlistValue into text,
 * and parsePropertyList reads it back; for unreadable input it gives nothing and an error message.
 * Text that XML cannot hold is written as U+FFFD, with a console line naming the key. Dates are
 * written in whole seconds, and only inside years 1 to 9999. Files are written through a temporary
 * file next to the target.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/Console.hpp"
#include "platform/PropertyList.hpp"
#include "support/TemporaryDirectory.hpp"

namespace {

using namespace platform;

// Reads the whole file as bytes.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Wraps a body in the XML declaration and the plist element, so each case can be written as its
// value alone.
std::string plist(const std::string& body) { return "<?xml version=\"1.0\"?><plist version=\"1.0\">" + body + "</plist>"; }

TEST(PropertyList, EveryKindSurvivesTheRoundTrip) {
    // Covers the limits of each kind: both int64 ends, a subnormal double, infinity, a date before
    // 1970, empty containers, and text and keys full of markup characters.
    const PlistDictionary value{
        {"blanks", "   "},
        {"markup", "a < b && c > d\r\n\ttab \"quoted\" §§§ – ü"},
        {"empty", ""},
        {"min", std::numeric_limits<std::int64_t>::min()},
        {"max", std::numeric_limits<std::int64_t>::max()},
        {"tenth", 0.1},
        {"float", 0.15000000596046448},
        {"tiny", 5e-324},
        {"negative", -1.0},
        {"infinite", std::numeric_limits<double>::infinity()},
        {"yes", true},
        {"no", false},
        {"date", Date{1'786'543'210.0}},
        {"before1970", Date{-12'345.0}},
        {"list", PlistArray{1, "two", PlistArray{}, PlistDictionary{}}},
        {"nested", PlistDictionary{{"DataFormatVersion", 0.1}, {"<key & more>", PlistArray{Date{0}}}}},
    };
    std::string error;
    auto back = parsePropertyList(propertyListXml(value), &error);
    ASSERT_TRUE(back) << error;
    // Equality needs each real, such as 0.1 and 5e-324, to read back as exactly the same double.
    EXPECT_EQ(*back, PlistValue(value));

    // A real that is not a number reads back as one.
    auto nan = parsePropertyList(propertyListXml(PlistValue(std::nan(""))));
    // NaN is checked by kind and with isnan, because NaN never compares equal to itself.
    ASSERT_TRUE(nan && nan->isReal());
    EXPECT_TRUE(std::isnan(*nan->real()));
}

TEST(PropertyList, DatesAreWrittenInWholeSecondsWithinYearsOneTo9999) {
    struct Case {
        double seconds;
        const char* written;  // nullptr: no date text; kept as its seconds
    };
    // Times are floored to whole seconds before writing: 1'786'543'210.999 becomes ...210 and -0.5
    // becomes -1. -62135596800.5 floors to -62135596801, one second before the first second
    // written. 253402300800 is one past 253402300799, the last second written.
    const Case cases[] = {
        {1'786'543'210.999, "<date>2026-08-12T14:00:10Z</date>"},
        {-0.5, "<date>1969-12-31T23:59:59Z</date>"},
        {-62135596800.0, "<date>0001-01-01T00:00:00Z</date>"},
        {253402300799.9, "<date>9999-12-31T23:59:59Z</date>"},
        {-62135596800.5, nullptr},
        {253402300800.0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const std::string xml = propertyListXml(PlistValue(Date{c.seconds}));
        if (c.written) {
            EXPECT_NE(xml.find(c.written), std::string::npos) << xml;
            auto back = parsePropertyList(xml);
            ASSERT_TRUE(back && back->date());
            // What reads back is the floored number, not the original fraction.
            EXPECT_EQ(back->date()->secondsSince1970, std::floor(c.seconds));
        } else {
            EXPECT_EQ(xml.find("<date>"), std::string::npos) << xml;
        }
    }
    // Fractions written by others are still read.
    auto read = parsePropertyList(plist("<date>2001-01-01T00:00:00.25Z</date>"));
    ASSERT_TRUE(read && read->date());
    EXPECT_EQ(read->date()->secondsSince1970, 978307200.25);
}

TEST(PropertyList, CharactersXmlCannotHoldAreWrittenAsReplacementCharacters) {
    ConsoleCapture capture;
    // NUL, 0x01 and 0x1f cannot appear in XML 1.0 text; tab, newline and carriage return can, and
    // they pass through unchanged.
    const std::string control(std::string("a") + '\0' + "b\x01" "c\x1f" "\td\ne\rf");
    const PlistDictionary value{{"clean", "ok"}, {"dirty", control}, {std::string("k\x02y"), PlistArray{"\x0b"}}};
    const std::string xml = propertyListXml(value);
    auto back = parsePropertyList(xml);
    ASSERT_TRUE(back);
    const auto& dict = *back->dictionary();
    EXPECT_EQ(*lookup(dict, "dirty")->string(), "a\uFFFDb\uFFFDc\uFFFD\td\ne\rf");
    EXPECT_EQ(*lookup(dict, "clean")->string(), "ok");
    EXPECT_EQ(*lookup(dict, "k\uFFFDy")->array()->front().string(), "\uFFFD");
    EXPECT_TRUE(capture.contains("\"dirty\""));
    EXPECT_FALSE(capture.contains("\"clean\""));
    // Two lines are written: one names the "dirty" key, and none names "clean".
    EXPECT_EQ(capture.lines().size(), 2u);

    // A reference to NUL read from a file no longer ends the text there.
    for (const char* reference : {"&#0;", "&#x0;", "&#X00;", "&#000;"}) {
        auto text = parsePropertyList(plist(std::string("<string>before") + reference + "after</string>"));
        ASSERT_TRUE(text) << reference;
        // Each way of writing a reference to code point zero reads as U+FFFD rather than ending
        // the string.
        EXPECT_EQ(*text->string(), "before\uFFFDafter") << reference;
    }
    auto other = parsePropertyList(plist("<string>&#10;&amp;#0;&#48;</string>"));
    ASSERT_TRUE(other);
    // &#10; is a newline, the escaped ampersand leaves the text "&#0;" as it is, and &#48; is the
    // digit 0.
    EXPECT_EQ(*other->string(), "\n&#0;0");
}

TEST(PropertyList, TextThatIsNoWellFormedUtf8OfXmlCharactersIsWrittenAsReplacementCharacters) {
    struct Case {
        const char* what;
        std::string text;
        std::string written;  // as read back
    };
    const std::string r = "\uFFFD";
    const std::vector<Case> cases = {
        {"two, three and four byte characters", "caf\xC3\xA9 \xE2\x80\x93 \xF0\x9F\x98\x80 \xEF\xBF\xBD", ""},
        {"a byte that begins nothing", "a\xFF" "b\x80" "c", "a" + r + "b" + r + "c"},
        {"a sequence cut short", "a\xE2\x82z\xC3", "a" + r + "z" + r},
        {"an overlong form", "\xC0\xAF\xE0\x80\xAF", r + r},
        {"an encoded surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", r + r},
        {"the non-characters U+FFFE and U+FFFF", "x\xEF\xBF\xBE" "y\xEF\xBF\xBF", "x" + r + "y" + r},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80\xF5\x80\x80\x80", r + r},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConsoleCapture capture;
        const std::string xml = propertyListXml(PlistDictionary{{"Answer", c.text}, {"Name", "ok"}});
        auto back = parsePropertyList(xml);
        ASSERT_TRUE(back);
        // An empty written field marks text that must pass through unchanged, with no console
        // line.
        const bool intact = c.written.empty();
        EXPECT_EQ(*lookup(*back->dictionary(), "Answer")->string(), intact ? c.text : c.written);
        EXPECT_EQ(capture.lines().size(), intact ? 0u : 1u);
        // Each damaged case gives exactly one console line, and that line names the "Answer" key
        // rather than "Name".
        EXPECT_EQ(capture.contains("\"Answer\""), !intact);
    }
}

TEST(PropertyList, ReadsTheCommonWrittenForms) {
    auto value = parsePropertyList(plist(
        "<dict><key>i</key><integer>+42</integer><key>r</key><real>2</real>"
        "<key>d</key><date>2001-01-01T00:00:00Z</date><key>s</key><string><![CDATA[a<b]]></string></dict>"));
    ASSERT_TRUE(value);
    const auto& dict = *value->dictionary();
    EXPECT_EQ(*lookup(dict, "i"), PlistValue(42));
    EXPECT_EQ(*lookup(dict, "r"), PlistValue(2.0));
    EXPECT_EQ(*lookup(dict, "d"), PlistValue(Date{978'307'200}));
    EXPECT_EQ(*lookup(dict, "s"), PlistValue("a<b"));
}

TEST(PropertyList, UnreadableTextGivesNothingAndAReason) {
    // Every case must fail and also leave a non-empty reason. The cases are empty or non-XML text,
    // cut-off markup, a root other than plist, and zero or two top-level values. Others are a key
    // with no value, a dict without keys, bad or overflowing numbers, bad dates, a data element,
    // and markup inside a string.
    const char* cases[] = {
        "",
        "not xml at all",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><integer>1</int",  // truncated
        "<root><string>x</string></root>",
        "<plist/>",
        "<plist><string>a</string><string>b</string></plist>",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><dict><string>a</string><string>b</string></dict></plist>",
        "<plist><integer>12abc</integer></plist>",
        "<plist><integer>99999999999999999999</integer></plist>",
        "<plist><real>1.5.5</real></plist>",
        "<plist><date>yesterday</date></plist>",
        "<plist><date>2001-13-01T00:00:00Z</date></plist>",
        "<plist><data>AAAA</data></plist>",
        "<plist><string><b>bold</b></string></plist>",
    };
    for (const char* text : cases) {
        std::string error;
        EXPECT_FALSE(parsePropertyList(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(PropertyList, FilesAreReplacedWholeOrNotAtAll) {
    TemporaryDirectory directory;
    const auto path = directory.path() / "sub" / "archive.plist";
    std::string error;
    // The parent "sub" is created as needed, and no temporary file remains after success.
    ASSERT_TRUE(writePropertyListFile(path, PlistArray{"first"}, &error)) << error;
    EXPECT_EQ(readPropertyListFile(path), PlistValue(PlistArray{"first"}));
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));

    // When the temporary file cannot be made, the old file stays as it was.
    const std::string before = fileText(path);
    // A directory at the temporary file's name stops the write before the target is touched.
    std::filesystem::create_directory(path.string() + ".tmp");
    EXPECT_FALSE(writePropertyListFile(path, PlistArray{"second"}, &error));
    // The error names the file being written.
    EXPECT_NE(error.find("archive.plist"), std::string::npos) << error;
    EXPECT_EQ(fileText(path), before);

    // Reading a file that does not exist fails, with its name in the error.
    EXPECT_FALSE(readPropertyListFile(directory.path() / "missing.plist", &error));
    EXPECT_NE(error.find("missing.plist"), std::string::npos);
}

}  // namespace

namespace {

TEST(PropertyList, AnArrayFromItsElementsPiecesIsTheWholeArraysText) {
    const std::vector<platform::PlistArray> arrays = {
        {},
        {"one"},
        {platform::PlistDictionary{{"ContentType", "text"}, {"Text", "a < b"}, {"DataFormatVersion", 0.1}},
         platform::PlistArray{1, platform::PlistArray{}}, platform::PlistDictionary{}, platform::Date{12.5}},
    };
    for (const auto& array : arrays) {
        std::string pieces;
        for (const auto& element : array) pieces += platform::propertyListArrayElementXml(element);
        // Wrapping the concatenated element pieces gives the same text as writing the whole array,
        // for the empty array too.
        EXPECT_EQ(platform::propertyListArrayXml(pieces), platform::propertyListXml(array));
    }
}

}  // namespace
