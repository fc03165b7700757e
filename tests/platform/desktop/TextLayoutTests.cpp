#include <gtest/gtest.h>

#include <glib.h>

#include <string>

#include "platform/desktop/Offscreen.hpp"
#include "platform/desktop/TextLayout.hpp"
#include "platform/desktop/DrawingTestSupport.hpp"

namespace {

using namespace platform::desktop;
using platform::Color;
using platform::Rect;
using platform::TextStyle;
using drawing_test::countDifferent;

constexpr std::uint32_t kWhite = 0xFFFFFF;

// Draws one text on white and returns the picture.
std::unique_ptr<OffscreenCanvas> drawText(const std::string& text, double width, const TextStyle& style = {},
                                          const TextLayout& layout = TextLayout()) {
    auto canvas = std::make_unique<OffscreenCanvas>(width, 120, 1.0);
    DrawItem item;
    item.id = 1;
    item.width = width;
    item.height = 120;
    item.paint = [&layout, text, style, width](cairo_t* cr) {
        layout.draw(cr, text, style, Color::rgb(0x111111), Rect{0, 0, width, 120});
    };
    canvas->draw({item}, Color::rgb(kWhite));
    return canvas;
}

bool samePicture(const OffscreenCanvas& a, const OffscreenCanvas& b) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return false;
    for (int y = 0; y < a.pixelHeight(); ++y)
        for (int x = 0; x < a.pixelWidth(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
}

TEST(TextLayout, SoftHyphensShowOnlyWhereALineBreaksAtThem) {
    // On one line the soft hyphens are invisible...
    EXPECT_TRUE(samePicture(*drawText("Kaffee\u00ADtasse", 300), *drawText("Kaffeetasse", 300)));
    EXPECT_DOUBLE_EQ(TextLayout().measure("Kaffee\u00ADtasse", {}, 0).width, TextLayout().measure("Kaffeetasse", {}, 0).width);
    // ...and where the line breaks at one it shows as a hyphen.
    TextStyle wrapping;
    wrapping.numberOfLines = 0;
    const double narrow = TextLayout().measure("Kaffee-", {}, 0).width + 4;
    EXPECT_TRUE(samePicture(*drawText("Kaffee\u00ADtasse", narrow, wrapping), *drawText("Kaffee-\ntasse", narrow, wrapping)));
    EXPECT_GT(TextLayout().measure("Kaffee\u00ADtasse", wrapping, narrow).height,
              TextLayout().measure("Kaffeetasse", {}, 0).height * 1.5);
}

TEST(TextLayout, AHugeTextIsCutToABoundBeforeLayout) {
    std::string huge;
    for (int i = 0; i < 100'000; ++i) huge += (i % 7 == 6) ? ' ' : 'a';
    const std::string bounded = TextLayout::boundedText(huge);
    EXPECT_EQ(g_utf8_strlen(bounded.c_str(), -1), static_cast<long>(TextLayout::kMaxLaidOutCharacters) + 1);
    EXPECT_TRUE(bounded.ends_with("\u2026"));
    // The whole text measures as its bounded form does, so the work is
    // that of the bound, not of the text.
    TextStyle wrapping;
    wrapping.numberOfLines = 0;
    const platform::Size whole = TextLayout().measure(huge, wrapping, 300);
    const platform::Size cut = TextLayout().measure(bounded, wrapping, 300);
    EXPECT_GT(whole.height, 1000);
    EXPECT_DOUBLE_EQ(whole.height, cut.height);
    EXPECT_GT(countDifferent(*drawText(huge, 300, wrapping), kWhite), 0);

    // A cut never splits a character, and invalid bytes are replaced.
    std::string umlauts;
    for (int i = 0; i < 5000; ++i) umlauts += "ä";
    EXPECT_TRUE(g_utf8_validate(TextLayout::boundedText(umlauts).c_str(), -1, nullptr));
    EXPECT_TRUE(g_utf8_validate(TextLayout::boundedText("ab\xff\xfe" "cd").c_str(), -1, nullptr));
}

TEST(TextLayout, EmojiComeInColourAndMissingGlyphsOrFontsNeverFail) {
    auto coloured = [](std::uint32_t p) {
        const int r = drawing_test::red(p), g = drawing_test::green(p), b = drawing_test::blue(p);
        return std::max({r, g, b}) - std::min({r, g, b}) > 60;
    };
    auto emoji = drawText("\U0001F600", 60);
    EXPECT_GT(drawing_test::countPixels(*emoji, 0, 0, 60, 120, coloured), 50);
    // Plain text in the text colour has no colour at all.
    auto plain = drawText("Hallo", 60);
    EXPECT_EQ(drawing_test::countPixels(*plain, 0, 0, 60, 120, coloured), 0);

    EXPECT_GT(countDifferent(*drawText("Hallo", 100, {}, TextLayout("No Such Font Family")), kWhite), 0);
    // A code point no font has (a private-use one): a fallback box or
    // nothing, and the text around it is still drawn.
    EXPECT_GT(countDifferent(*drawText("a\U0010FFFDb", 100), kWhite), 0);
    EXPECT_EQ(countDifferent(*drawText("", 100), kWhite), 0);
}

TEST(TextLayout, LinesAreLimitedWhenAsked) {
    TextStyle wrapping;
    wrapping.numberOfLines = 0;
    TextStyle twoLines;
    twoLines.numberOfLines = 2;
    const std::string text = "eins zwei drei vier fünf sechs sieben acht neun zehn elf zwölf";
    const double oneLine = TextLayout().measure("eins", {}, 0).height;
    EXPECT_GT(TextLayout().measure(text, wrapping, 80).height, 3 * oneLine);
    EXPECT_NEAR(TextLayout().measure(text, twoLines, 80).height, 2 * oneLine, 1.0);
}

}  // namespace
