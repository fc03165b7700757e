#include "story/state/TwineArchiveMarkup.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(TwineArchiveMarkup, ValuelessAttributesInStartTagsGetAnEmptyValueAndNothingElseChanges) {
    struct Case {
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        {R"(<tw-storydata name="S" options hidden>)", R"(<tw-storydata name="S" options="" hidden="">)"},
        {R"(<tw-storydata hidden/>)", R"(<tw-storydata hidden=""/>)"},
        {"<tw-storydata\n  hidden\n  name='a b'>", "<tw-storydata\n  hidden=\"\"\n  name='a b'>"},
        {R"(<TW-StoryData Hidden>)", R"(<TW-StoryData Hidden="">)"},
        {R"(<x a = "1" b>)", R"(<x a = "1" b="">)"},
        {R"(<x a="q > r" b>)", R"(<x a="q > r" b="">)"},
        // Text, end tags, comments, CDATA and declarations are left alone.
        {"if a hidden b &lt; c", "if a hidden b &lt; c"},
        {"</tw-storydata hidden>", "</tw-storydata hidden>"},
        {"<!-- <x hidden> -->", "<!-- <x hidden> -->"},
        {"<![CDATA[<x hidden>]]>", "<![CDATA[<x hidden>]]>"},
        {"<?xml version=\"1.0\"?><!DOCTYPE html>", "<?xml version=\"1.0\"?><!DOCTYPE html>"},
        {"a < b and 3<4", "a < b and 3<4"},
        // Cut-off input stays cut off rather than being completed.
        {"<x hidden", "<x hidden=\"\""},
        {"<x a=\"open", "<x a=\"open"},
        {"<!-- open", "<!-- open"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(twineArchiveAsXml(c.source), c.expected);
    }
}

// The plain read either declines an archive or finds exactly the passages
// the XML read finds: story numbers, attributes and texts.
void expectPlainReadAgrees(const std::string& source, bool plain) {
    const auto quick = TwineArchive::readPlain(source);
    ASSERT_EQ(quick.has_value(), plain);
    if (!quick) return;
    const TwineArchive xml = TwineArchive::readAsXml(source);
    ASSERT_EQ(quick->passages().size(), xml.passages().size());
    for (std::size_t i = 0; i < xml.passages().size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(quick->passages()[i].storyNumber, xml.passages()[i].storyNumber);
        EXPECT_TRUE(quick->passages()[i].fields == xml.passages()[i].fields)
            << "plain: " << quick->passages()[i].fields.text << "\nxml:   " << xml.passages()[i].fields.text;
    }
}

TEST(TwineArchive, ThePlainReadFindsWhatTheXmlReadFindsOrLeavesTheArchiveToIt) {
    struct Case {
        const char* name;
        std::string source;
        bool plain;
    };
    const std::string passage = R"(<tw-passagedata pid="1" name="Start" tags="a b">Hi [[Go-&gt;Next]]</tw-passagedata>)";
    const Case cases[] = {
        {"empty", "", true},
        {"text only", "just words & more", true},
        {"one story", "<tw-storydata name=\"S\" options hidden>" + passage + "</tw-storydata>", true},
        {"comments, blanks and text around and between",
         "<!-- story 0 -->\n<tw-storydata\n\tname=\"S\"  hidden >\n <!-- x -->" + passage + "\nstray text\n" + passage +
             "</tw-storydata>\n<!-- story 1 --><tw-storydata></tw-storydata><tw-storydata>" + passage + "</tw-storydata>",
         true},
        {"references in attributes and text",
         R"(<tw-storydata><tw-passagedata name="A &amp; &quot;B&quot;" tags="&lt;t&gt;" pid="&apos;2">x &lt; y &amp;amp; z</tw-passagedata></tw-storydata>)",
         true},
        {"blank and empty texts",
         "<tw-storydata><tw-passagedata name=\"A\"> \n\t </tw-passagedata><tw-passagedata name=\"B\"></tw-passagedata>"
         "<tw-passagedata name=\"C\"> x </tw-passagedata></tw-storydata>",
         true},
        {"missing, valueless and repeated attributes",
         R"(<tw-storydata><tw-passagedata pid="3">x</tw-passagedata><tw-passagedata name tags>y</tw-passagedata><tw-passagedata name = "N" name="M" Name="L" pid="1" pid="2">z</tw-passagedata></tw-storydata>)",
         true},
        // Left to the XML parser.
        {"unclosed story", "<tw-storydata>" + passage, false},
        {"unclosed passage", "<tw-storydata><tw-passagedata name=\"A\">x</tw-storydata>", false},
        {"mismatched end tag", "<tw-storydata>" + passage + "</tw-story>", false},
        {"other elements", "<tw-storydata><style>p{}</style>" + passage + "</tw-storydata>", false},
        {"element inside a passage", "<tw-storydata><tw-passagedata name=\"A\">a <b>c</b></tw-passagedata></tw-storydata>", false},
        {"CDATA", "<tw-storydata><tw-passagedata name=\"A\"><![CDATA[x]]></tw-passagedata></tw-storydata>", false},
        {"numeric reference", "<tw-storydata><tw-passagedata name=\"A\">&#65;</tw-passagedata></tw-storydata>", false},
        {"unknown reference", "<tw-storydata><tw-passagedata name=\"A\">&nope; x</tw-passagedata></tw-storydata>", false},
        {"carriage return", "<tw-storydata>\r\n" + passage + "</tw-storydata>", false},
        {"NUL byte", std::string("<tw-storydata>") + passage + std::string(1, '\0') + "</tw-storydata>", false},
        {"single quotes", "<tw-storydata><tw-passagedata name='A'>x</tw-passagedata></tw-storydata>", false},
        {"line break in a value", "<tw-storydata><tw-passagedata name=\"A\nB\">x</tw-passagedata></tw-storydata>", false},
        {"no blank between attributes", R"(<tw-storydata><tw-passagedata name="A"pid="1">x</tw-passagedata></tw-storydata>)", false},
        {"self-closing passage", R"(<tw-storydata><tw-passagedata name="A"/></tw-storydata>)", false},
        {"comment ending in its start", "<!-->" + passage, false},
        {"declaration", "<?xml version=\"1.0\"?><tw-storydata>" + passage + "</tw-storydata>", false},
        {"letter case of names", "<TW-StoryData>" + passage + "</TW-StoryData>", false},
        {"stray less-than", "<tw-storydata>" + passage + " a < b </tw-storydata>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectPlainReadAgrees(c.source, c.plain);
    }
}

TEST(TwineArchive, TheBuiltInExportsAreReadPlainAndAgreeWithTheXmlRead) {
    for (const char* file : {"/export-DE.html", "/export-EN.html"}) {
        SCOPED_TRACE(file);
        std::ifstream in(std::string(QLM_CONTENT_DIR) + file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        ASSERT_FALSE(text.str().empty());
        expectPlainReadAgrees(text.str(), true);
    }
}

// Archives a few edits away from a plain one: wherever the plain read still
// takes them, it agrees with the XML read.
TEST(TwineArchive, EditedArchivesAreReadPlainOnlyWhereTheReadsAgree) {
    const std::string base =
        "<!-- s -->\n<tw-storydata name=\"S\" hidden>\n"
        "<tw-passagedata pid=\"1\" name=\"Start\" tags=\"t\">Hi &amp; [[Go-&gt;B]]\n(set: $x to 1)</tw-passagedata>\n"
        "<tw-passagedata pid=\"2\" name=\"B\" tags=\"\">  </tw-passagedata>\n</tw-storydata>\n"
        "<tw-storydata><tw-passagedata name=\"C\">c</tw-passagedata></tw-storydata>";
    const std::string pieces[] = {"<", ">", "/", "\"", "'", "&", ";", "=", " ", "\n", "\t", "\r", "-", "!", "<!--", "-->",
                                  "&lt;", "&#1;", "</tw-passagedata>", "<tw-passagedata name=\"D\">", "</tw-storydata>",
                                  "<tw-storydata>", "a", "name", std::string(1, '\0')};
    std::mt19937 random(20261215);
    int readPlain = 0;
    for (int round = 0; round < 5000; ++round) {
        std::string source = base;
        for (int edit = 0, edits = 1 + static_cast<int>(random() % 3); edit < edits; ++edit) {
            const std::size_t at = random() % (source.size() + 1);
            switch (random() % 3) {
                case 0: source.insert(at, pieces[random() % std::size(pieces)]); break;
                case 1: source.erase(at, 1 + random() % 4); break;
                default: source.replace(at, 1, pieces[random() % std::size(pieces)]); break;
            }
        }
        SCOPED_TRACE(source);
        const bool plain = TwineArchive::readPlain(source).has_value();
        readPlain += plain;
        expectPlainReadAgrees(source, plain);
        if (::testing::Test::HasFailure()) return;
    }
    // The edits leave many archives plain, so the agreement was tested.
    EXPECT_GT(readPlain, 250);
}

}  // namespace
