/*
 * Checks that twineArchiveAsXml gives each valueless attribute in a start tag an empty quoted
 * value and leaves every other character as it was.
 */
#include "story/state/TwineArchiveMarkup.hpp"

#include <gtest/gtest.h>

namespace {

TEST(TwineArchiveMarkup, ValuelessAttributesInStartTagsGetAnEmptyValueAndNothingElseChanges) {
    struct Case {
        const char* source;
        const char* expected;
    };
    // The cases cover single and double quotes, mixed case, newlines and spaces around "=", and a
    // ">" inside a quoted value. They also cover text, end tags, comments, CDATA, declarations and
    // a lone "<", and cut-off input that gains only the missing value.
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
        // Puts the source into any failure message, so the case that broke is named.
        SCOPED_TRACE(c.source);
        EXPECT_EQ(twineArchiveAsXml(c.source), c.expected);
    }
}

}  // namespace
