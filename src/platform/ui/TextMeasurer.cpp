/*
 * Implements the fixed-advance measurer and the process-wide installed measurer. measure walks the
 * text once, decoding code points with readGlyph, and breaks lines greedily in whole columns of
 * one advance each, remembering the last break chance. The result is the widest line times the
 * advance by the line count times the line height.
 */
#include "platform/ui/TextMeasurer.hpp"

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace platform {

namespace {

// What measure needs of one code point; it tests lineFeed, blank and softHyphen first, so counts
// decides only the rest.
struct Glyph {
    std::size_t next;     // byte index after this code point
    bool counts;          // takes an advance of its own
    bool blank;           // a break chance that vanishes at the break
    bool softHyphen;      // a break chance that shows a hyphen at the break
    bool lineFeed;
};

Glyph readGlyph(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // A continuation byte met as a lead is taken alone, and a sequence cut off by the text's end
    // is shortened, so next never passes the end.
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (lead >= 0x80 && lead < 0xC0) length = 1;  // stray continuation byte
    length = std::min(length, text.size() - i);
    std::uint32_t cp = lead;
    if (length == 2) cp = ((lead & 0x1F) << 6) | (text[i + 1] & 0x3F);
    if (length == 3) cp = ((lead & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F);
    if (length == 4) cp = ((lead & 0x07) << 18) | ((text[i + 1] & 0x3F) << 12) | ((text[i + 2] & 0x3F) << 6) | (text[i + 3] & 0x3F);
    // Combining marks, the zero-width joiner and variation selectors join the character before
    // them and take no column.
    const bool combining = (cp >= 0x300 && cp <= 0x36F) || cp == 0x200D || (cp >= 0xFE00 && cp <= 0xFE0F);
    const bool soft = cp == 0xAD;
    const bool lineFeed = cp == '\n';
    return {i + length, !combining && !soft && !lineFeed, cp == ' ' || cp == '\t', soft, lineFeed};
}

}  // namespace

Size FixedAdvanceTextMeasurer::measure(std::string_view text, const TextStyle& style, double widthLimit) const {
    if (text.empty()) return {0, 0};
    const double adv = advance(style);
    // Whole columns that fit: fontSize 20 gives an advance of 10, so a limit of 45 allows 4
    // columns; at least 1, so a narrow limit still advances.
    const std::size_t maxColumns = widthLimit > 0 ? std::max<std::size_t>(1, static_cast<std::size_t>(widthLimit / adv)) : SIZE_MAX;
    const auto lineLimit = style.numberOfLines > 0 ? static_cast<std::size_t>(style.numberOfLines) : SIZE_MAX;

    std::size_t lines = 0, widest = 0;
    std::size_t column = 0;          // columns used on the current line
    std::size_t breakColumn = 0;     // width of the line if broken at the last chance
    std::size_t afterBreak = 0;      // columns after that chance
    bool hasBreak = false;
    auto endLine = [&](std::size_t width) {
        widest = std::max(widest, width);
        ++lines;
    };
    for (std::size_t i = 0; i < text.size() && lines < lineLimit;) {
        const Glyph g = readGlyph(text, i);
        i = g.next;
        if (g.lineFeed) {
            endLine(column);
            column = afterBreak = 0;
            hasBreak = false;
            continue;
        }
        if (g.blank) {
            breakColumn = column;
            afterBreak = 0;
            hasBreak = true;
            ++column;
            continue;
        }
        if (g.softHyphen) {
            // Takes no column itself; it counts one only if the line ends here, capped at the
            // limit below.
            breakColumn = column + 1;  // the hyphen shows at the break
            afterBreak = 0;
            hasBreak = true;
            continue;
        }
        if (!g.counts) continue;
        ++column;
        ++afterBreak;
        // With 4 columns, "ab cd" overflows at d (column 5): the line ends at the blank with width
        // 2 and "cd" carries 2 columns over; "abcde" has no chance, so it ends at width 4 and e
        // starts the next line.
        if (column > maxColumns) {
            if (hasBreak && afterBreak < column) {
                endLine(std::min(breakColumn, maxColumns));
                column = afterBreak;
            } else {
                endLine(column - 1);
                column = afterBreak = 1;
            }
            hasBreak = false;
        }
    }
    // The last line counts if it holds anything or follows a final line feed, so "a\n" measures 2
    // lines.
    if (lines < lineLimit && (column > 0 || text.back() == '\n')) endLine(column);
    return {static_cast<double>(widest) * adv, static_cast<double>(lines) * lineHeight(style)};
}

namespace {
// Guards reading and replacing the installed pointer.
std::mutex measurerMutex;
std::shared_ptr<TextMeasurer>& installedMeasurer() {
    static std::shared_ptr<TextMeasurer> measurer = std::make_shared<FixedAdvanceTextMeasurer>();
    return measurer;
}
}  // namespace

const TextMeasurer& textMeasurer() {
    std::lock_guard lock(measurerMutex);
    return *installedMeasurer();
}

void setTextMeasurer(std::shared_ptr<TextMeasurer> measurer) {
    std::lock_guard lock(measurerMutex);
    installedMeasurer() = measurer ? std::move(measurer) : std::make_shared<FixedAdvanceTextMeasurer>();
}

}  // namespace platform
