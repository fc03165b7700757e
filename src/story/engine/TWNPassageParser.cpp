// The passage markup parser: a passage element of the story export becomes a
// passage; its text is cut into source lines (macros, links, conditional
// blocks, line breaks and the text runs between them) in text order, and
// every source line becomes logic elements.
//
// The pieces are found in stages by kind (auto-switches, conditional blocks,
// line breaks, setters, links, images, sound effects, music, delays,
// commands); what an earlier stage took is invisible to a later one, which
// may only take it in whole as part of a longer piece. The text is scanned
// once for the characters pieces start and end with; the stages look up
// those positions and record the pieces as ranges of the text, so a piece's
// source line is the text it spans. The input's stray bytes 0xFF and 0xFE
// (which never occur in UTF-8) are read as U+FFFD.

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Console.hpp"
#include "story/engine/TWNMarkup.hpp"
#include "story/engine/TWNPassage.hpp"
#include "utilities/BKFString.hpp"

namespace {

using SourceLine = TWNPassage::SourceLine;
using SourceLineType = TWNPassage::SourceLineType;
using LogicElement = TWNPassage::LogicElement;

constexpr std::string_view kArgumentSeparator = "§§§";

struct Match {
    std::size_t begin;
    std::size_t end;
};
constexpr std::size_t npos = std::string::npos;

bool equalsIgnoringAsciiCase(std::string_view text, std::size_t at, std::string_view lowerName) {
    if (at + lowerName.size() > text.size()) return false;
    for (std::size_t i = 0; i < lowerName.size(); ++i) {
        char c = text[at + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerName[i]) return false;
    }
    return true;
}

// "\[\[.*?\]\]"
std::optional<Match> findLink(std::string_view w, std::size_t from) {
    const auto open = w.find("[[", from);
    if (open == npos) return std::nullopt;
    const auto close = w.find("]]", open + 2);
    if (close == npos) return std::nullopt;
    return Match{open, close + 2};
}

// A source line while the text is being cut: a stretch of the passage text
// (or of its copy with stray bytes replaced), copied only where a caller
// asks for SourceLine values.
struct LineView {
    std::string_view source;
    SourceLineType type;
};

// The source lines of a cut in text order. Appending needs no more than a
// check for room; growing is the rare case.
class LineList {
public:
    void push(LineView line) {
        if (size_ == room_) grow();
        lines_[size_++] = line;
    }
    void clear() { size_ = 0; }
    const LineView* begin() const { return lines_.get(); }
    const LineView* end() const { return lines_.get() + size_; }
    std::size_t size() const { return size_; }

private:
    [[gnu::noinline]] void grow() {
        const std::size_t room = std::max<std::size_t>(2 * room_, 64);
        auto lines = std::make_unique_for_overwrite<LineView[]>(room);
        std::copy_n(lines_.get(), size_, lines.get());
        lines_ = std::move(lines);
        room_ = room;
    }

    std::unique_ptr<LineView[]> lines_;
    std::size_t size_ = 0;
    std::size_t room_ = 0;
};

struct Piece {
    std::size_t begin;
    std::size_t end;
    SourceLineType type;
};

// The characters pieces start and end with, the macros an opening
// parenthesis can start (by the name after it), and argument separators.
enum List : std::size_t {
    kCloseParen, kOpenBracket, kCloseBracket, kNewLine,
    kAutoSwitchIf, kIf, kSet, kImage, kSoundEffect, kMusic, kDelay, kCommand,
    kSeparator,  // "§§§", which cuts text runs
    kLists, kNone = kLists
};

// The macro names after "(" with their colon: matched in any letter case,
// except "if:" and "set:", which match as written. No name starts another,
// so an opening parenthesis starts at most one of them.
struct MacroName {
    List list;
    std::string_view lowerName;
    bool anyCase;
};
constexpr MacroName kMacroNames[] = {
    {kAutoSwitchIf, "autoswitchif:", true}, {kIf, "if:", false},       {kSet, "set:", false},
    {kImage, "image:", true},               {kSoundEffect, "soundeffect:", true}, {kMusic, "music:", true},
    {kDelay, "delay:", true},               {kCommand, "command:", true},
};

// The macro names that can follow "(" with a given byte: the entries of
// kMacroNames whose first letter it is (in either case where the name
// matches in any case).
constexpr std::uint8_t kNoMacro = 0xFF;
constexpr auto kMacrosByLetter = [] {
    std::array<std::array<std::uint8_t, 2>, 256> table{};
    for (auto& entry : table) entry = {kNoMacro, kNoMacro};
    auto add = [&table](unsigned char letter, std::uint8_t index) {
        auto& entry = table[letter];
        entry[entry[0] == kNoMacro ? 0 : 1] = index;
    };
    for (std::uint8_t index = 0; index < std::size(kMacroNames); ++index) {
        const char first = kMacroNames[index].lowerName[0];
        add(static_cast<unsigned char>(first), index);
        if (kMacroNames[index].anyCase) add(static_cast<unsigned char>(first - 'a' + 'A'), index);
    }
    return table;
}();

// The positions of each kind in text order, in one block of memory with
// the same room for every kind: the scan checks for room once per sixteen
// bytes rather than once per position.
class PositionLists {
public:
    std::span<const std::size_t> operator[](std::size_t kind) const { return {data_.get() + kind * room_, sizes_[kind]}; }
    void clear() { sizes_.fill(0); }
    std::size_t room() const { return room_; }
    // Where the positions of a kind go; `sizes` say how many there are.
    std::size_t* list(std::size_t kind) { return data_.get() + kind * room_; }
    std::array<std::size_t, kLists>& sizes() { return sizes_; }
    // Room for at least `needed` positions of each kind, keeping those there.
    void makeRoom(std::size_t needed) {
        if (needed <= room_) return;
        const std::size_t room = std::max({needed, 2 * room_, std::size_t{64}});
        auto data = std::make_unique_for_overwrite<std::size_t[]>(room * kLists);
        for (std::size_t kind = 0; kind < kLists; ++kind)
            std::copy_n(data_.get() + kind * room_, sizes_[kind], data.get() + kind * room);
        data_ = std::move(data);
        room_ = room;
    }

private:
    std::unique_ptr<std::size_t[]> data_;
    std::size_t room_ = 0;
    std::array<std::size_t, kLists> sizes_{};
};

// Working memory of one cut, kept per thread and per nesting level of
// conditional blocks, so that reading a whole export reuses it instead of
// allocating it again for every passage.
struct Scratch {
    PositionLists positions;
    std::vector<Piece> taken;
    std::vector<Piece> found;
    std::vector<Piece> merged;
};

class ScratchLease {
public:
    ScratchLease() {
        if (inUse_ == pool_.size()) pool_.push_back(std::make_unique<Scratch>());
        scratch_ = pool_[inUse_++].get();
        scratch_->positions.clear();
        scratch_->taken.clear();
    }
    ~ScratchLease() { --inUse_; }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;

    Scratch& operator*() const { return *scratch_; }

private:
    static thread_local std::vector<std::unique_ptr<Scratch>> pool_;
    static thread_local std::size_t inUse_;
    Scratch* scratch_;
};
thread_local std::vector<std::unique_ptr<Scratch>> ScratchLease::pool_;
thread_local std::size_t ScratchLease::inUse_ = 0;

class Cutter {
public:
    // Appends the source lines of `text` to `out`. When the text holds stray
    // bytes, the lines are cut from a corrected copy kept in `sanitized`,
    // which must outlive the lines.
    static void lines(std::string_view text, int depth, LineList& out, std::string& sanitized) {
        ScratchLease lease;
        Cutter cutter(text, *lease);
        if (!cutter.scan()) {
            sanitized.clear();
            sanitized.reserve(text.size() + 8);
            for (char c : text) {
                if (c == '\xFF' || c == '\xFE') sanitized += "\xEF\xBF\xBD";
                else sanitized += c;
            }
            cutter.text_ = sanitized;
            cutter.positions_.clear();
            cutter.scan();
        }
        cutter.takeMacros(kAutoSwitchIf, kCloseBracket, SourceLineType::autoSwitchIf);
        cutter.takeBlocks();
        cutter.takeNewLines();
        cutter.takeMacros(kSet, kCloseParen, SourceLineType::varSetter);
        cutter.takeLinks();
        cutter.takeMacros(kImage, kCloseParen, SourceLineType::image);
        cutter.takeMacros(kSoundEffect, kCloseParen, SourceLineType::soundEffect);
        cutter.takeMacros(kMusic, kCloseParen, SourceLineType::music);
        cutter.takeMacros(kDelay, kCloseParen, SourceLineType::delaySeconds);
        cutter.takeMacros(kCommand, kCloseParen, SourceLineType::command);
        cutter.ordered(depth, out);
    }

    // The same for a conditional block: its start, its contents, its end.
    static void blockLines(std::string_view block, int depth, LineList& out, std::string& sanitized) {
        // The if macro: from the first "(" to the first ")" after it.
        std::string_view start;
        if (const auto open = block.find('('); open != npos) {
            if (const auto close = block.find(')', open + 1); close != npos)
                start = block.substr(open, close - open + 1);
        }
        out.push({start, SourceLineType::conditionalStart});
        // The contents: from the first "[" to the last "]".
        if (depth <= TWNPassage::maximumBlockDepth) {
            const auto open = block.find('[');
            const auto close = block.rfind(']');
            if (open != npos && close != npos && close > open)
                lines(block.substr(open + 1, close - open - 1), depth, out, sanitized);
        }
        out.push({std::string_view(), SourceLineType::conditionalEnd});
    }

private:
    Cutter(std::string_view text, Scratch& scratch)
        : text_(text), positions_(scratch.positions), taken_(scratch.taken), found_(scratch.found),
          merged_(scratch.merged) {}

    // Records where the characters of each kind and the macros are; false
    // at a stray byte.
    bool scan() {
        const std::size_t size = text_.size();
        // The counts of ")", "[", "]", line breaks, "(" and lead bytes of "§"
        // so far: every macro position is one of the "(" and every separator
        // one of the lead bytes, so no list is longer than the longest count.
        std::size_t closeParens = 0, openBrackets = 0, closeBrackets = 0, newLines = 0, openParens = 0, leads = 0;
        auto& sizes = positions_.sizes();
        // The lists of single characters are counted here; the lists keep
        // their sizes from these counts.
        auto storeCounts = [&] {
            sizes[kCloseParen] = closeParens, sizes[kOpenBracket] = openBrackets, sizes[kCloseBracket] = closeBrackets,
            sizes[kNewLine] = newLines;
        };
        // 64 bytes at a time.
        auto chunk = [&](std::size_t block, const char* bytes) {
            const Marks marks = marksOf(bytes);
            if (marks.any() == 0) return true;
            if (marks.stray) return false;
            const std::size_t most = std::max({closeParens, openBrackets, closeBrackets, newLines, openParens, leads});
            if (most + kChunk > positions_.room()) {
                storeCounts();
                positions_.makeRoom(most + kChunk);
            }
            auto record = [block](std::uint64_t mask, std::size_t* list, std::size_t& count) {
                for (; mask != 0; mask &= mask - 1) list[count++] = block + static_cast<std::size_t>(std::countr_zero(mask));
            };
            record(marks.closeParen, positions_.list(kCloseParen), closeParens);
            record(marks.openBracket, positions_.list(kOpenBracket), openBrackets);
            record(marks.closeBracket, positions_.list(kCloseBracket), closeBrackets);
            record(marks.newLine, positions_.list(kNewLine), newLines);
            for (std::uint64_t mask = marks.openParen; mask != 0; mask &= mask - 1) {
                const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(mask));
                ++openParens;
                if (const List macro = macroAt(at); macro != kNone) positions_.list(macro)[sizes[macro]++] = at;
            }
            // A separator starts with the lead byte of "§".
            for (std::uint64_t mask = marks.lead; mask != 0; mask &= mask - 1) {
                const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(mask));
                ++leads;
                if (text_.compare(at, kArgumentSeparator.size(), kArgumentSeparator) == 0)
                    positions_.list(kSeparator)[sizes[kSeparator]++] = at;
            }
            return true;
        };
        std::size_t block = 0;
        for (; block + kChunk <= size; block += kChunk)
            if (!chunk(block, text_.data() + block)) return false;
        if (block < size) {
            alignas(16) char tail[kChunk] = {};
            std::memcpy(tail, text_.data() + block, size - block);
            if (!chunk(block, tail)) return false;
        }
        storeCounts();
        return true;
    }

    // The macro whose name and colon follow the "(" at `at`, if any. No
    // name starts another, so the letter after "(" leaves at most two to try.
    List macroAt(std::size_t at) const {
        if (at + 1 >= text_.size()) return kNone;
        auto named = [&](const MacroName& macro) {
            return macro.anyCase ? equalsIgnoringAsciiCase(text_, at + 1, macro.lowerName)
                                 : text_.substr(at + 1, macro.lowerName.size()) == macro.lowerName;
        };
        for (const std::uint8_t index : kMacrosByLetter[static_cast<unsigned char>(text_[at + 1])])
            if (index != kNoMacro && named(kMacroNames[index])) return kMacroNames[index].list;
        return kNone;
    }

    // One bit for each of 64 bytes that is of a kind. (The zero bytes that
    // pad the end of a text are of none.)
    static constexpr std::size_t kChunk = 64;
    struct Marks {
        std::uint64_t closeParen, openBracket, closeBracket, newLine, openParen, lead, stray;
        std::uint64_t any() const { return closeParen | openBracket | closeBracket | newLine | openParen | lead | stray; }
    };
#if defined(__SSE2__)
    static std::uint64_t maskOf(__m128i bytes, char c) {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
    }
    static Marks marksOf(const char* bytes) {
        Marks marks{};
        for (std::size_t part = 0; part < kChunk / 16; ++part) {
            const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
            const unsigned shift = static_cast<unsigned>(16 * part);
            marks.closeParen |= maskOf(sixteen, ')') << shift;
            marks.openBracket |= maskOf(sixteen, '[') << shift;
            marks.closeBracket |= maskOf(sixteen, ']') << shift;
            marks.newLine |= maskOf(sixteen, '\n') << shift;
            marks.openParen |= maskOf(sixteen, '(') << shift;
            marks.lead |= maskOf(sixteen, kArgumentSeparator[0]) << shift;
            // 0xFE and 0xFF: the byte with its lowest bit set is 0xFF.
            marks.stray |= maskOf(_mm_or_si128(sixteen, _mm_set1_epi8(1)), static_cast<char>(0xFF)) << shift;
        }
        return marks;
    }
#else
    static std::uint64_t maskOf(const char* bytes, char c) {
        std::uint64_t found = 0;
        for (std::size_t i = 0; i < kChunk; ++i)
            if (bytes[i] == c) found |= std::uint64_t{1} << i;
        return found;
    }
    static Marks marksOf(const char* bytes) {
        return {maskOf(bytes, ')'), maskOf(bytes, '['), maskOf(bytes, ']'), maskOf(bytes, '\n'), maskOf(bytes, '('),
                maskOf(bytes, kArgumentSeparator[0]), maskOf(bytes, '\xFF') | maskOf(bytes, '\xFE')};
    }
#endif

    static List kindOf(char c) {
        switch (c) {
            case ')': return kCloseParen;
            case '[': return kOpenBracket;
            case ']': return kCloseBracket;
            case '\n': return kNewLine;
            default: return kNone;
        }
    }

    // The piece taken by an earlier stage that covers `at`, if any.
    const Piece* takenAt(std::size_t at) const {
        auto it = std::upper_bound(taken_.begin(), taken_.end(), at,
                                   [](std::size_t position, const Piece& piece) { return position < piece.begin; });
        if (it == taken_.begin()) return nullptr;
        --it;
        return at < it->end ? &*it : nullptr;
    }

    // The positions of one kind that no earlier stage took, walked forward:
    // every call asks from the same place or further on, so the walk keeps
    // its place in the list and among the taken pieces.
    class Walk {
    public:
        Walk(const Cutter& cutter, List kind) : cutter_(cutter), list_(cutter.positions_[kind]), kind_(kind) {}

        // The first such position at or after `from`.
        std::size_t next(std::size_t from) {
            const std::vector<Piece>& taken = cutter_.taken_;
            for (; index_ < list_.size(); ++index_) {
                const std::size_t at = list_[index_];
                if (at < from) continue;
                while (piece_ < taken.size() && taken[piece_].end <= at) ++piece_;
                if (piece_ < taken.size() && taken[piece_].begin <= at) continue;
                return at;
            }
            return npos;
        }

        // The same for two such characters in a row ("[[" or "]]").
        std::size_t nextPair(std::size_t from) {
            const std::vector<Piece>& taken = cutter_.taken_;
            for (std::size_t at = next(from); at != npos; at = next(at + 1)) {
                // `at` lies before the piece the walk stands at, so the
                // character after it is taken only when that piece starts there.
                const bool secondTaken = piece_ < taken.size() && taken[piece_].begin == at + 1;
                if (at + 1 < cutter_.text_.size() && kindOf(cutter_.text_[at + 1]) == kind_ && !secondTaken) return at;
            }
            return npos;
        }

    private:
        const Cutter& cutter_;
        std::span<const std::size_t> list_;
        List kind_;
        std::size_t index_ = 0;
        std::size_t piece_ = 0;
    };

    // A stage's pieces (in found_) join the earlier ones; those inside a new
    // piece are part of its text and no longer pieces of their own.
    void addFound() {
        if (found_.empty()) return;
        if (taken_.empty()) {
            taken_.swap(found_);
            return;
        }
        merged_.clear();
        merged_.reserve(taken_.size() + found_.size());
        auto old = taken_.begin();
        for (const Piece& piece : found_) {
            for (; old != taken_.end() && old->begin < piece.begin; ++old) merged_.push_back(*old);
            while (old != taken_.end() && old->end <= piece.end) ++old;
            merged_.push_back(piece);
        }
        merged_.insert(merged_.end(), old, taken_.end());
        taken_.swap(merged_);
    }

    // "\(name:.*?suffix": "(" and the macro name with its colon (recorded
    // by the scan), then the shortest stretch up to the suffix (")" or
    // "]]"). A name without its suffix ends the stage: no later one can end
    // either.
    void takeMacros(List macro, List suffix, SourceLineType type) {
        if (positions_[macro].empty()) return;
        found_.clear();
        static constexpr auto nameLengths = [] {
            std::array<std::size_t, kLists> lengths{};
            for (const MacroName& name : kMacroNames) lengths[name.list] = name.lowerName.size();
            return lengths;
        }();
        const std::size_t nameLength = nameLengths[macro];
        // The name's letters cannot have been taken: a piece starts with
        // "(", "[" or a line break.
        Walk starts(*this, macro);
        Walk closes(*this, suffix);
        for (std::size_t at = starts.next(0); at != npos;) {
            const std::size_t after = at + 1 + nameLength;
            const std::size_t close = suffix == kCloseBracket ? closes.nextPair(after) : closes.next(after);
            if (close == npos) break;
            const std::size_t end = close + (suffix == kCloseBracket ? 2 : 1);
            found_.push_back({at, end, type});
            at = starts.next(end);
        }
        addFound();
    }

    // A conditional block: from "(if:" to the "]" after which there are as
    // many "]" as "[" since the start; when there is none, to the last "]"
    // of the text.
    void takeBlocks() {
        if (positions_[kIf].empty()) return;
        std::size_t lastBracket = npos;
        for (auto it = positions_[kCloseBracket].rbegin(); it != positions_[kCloseBracket].rend(); ++it)
            if (!takenAt(*it)) {
                lastBracket = *it;
                break;
            }
        if (lastBracket == npos) return;
        found_.clear();
        const auto& opens = positions_[kOpenBracket];
        const auto& closes = positions_[kCloseBracket];
        Walk starts(*this, kIf);
        for (std::size_t at = starts.next(0); at != npos;) {
            if (lastBracket < at + 4) break;
            std::size_t opened = 0;
            std::size_t closed = 0;
            std::size_t end = lastBracket + 1;
            // The brackets from `at` to the last one in text order, with the
            // pieces taken so far from the first one that ends after `at`.
            auto open = std::lower_bound(opens.begin(), opens.end(), at);
            auto close = std::lower_bound(closes.begin(), closes.end(), at);
            auto piece = std::upper_bound(taken_.begin(), taken_.end(), at,
                                          [](std::size_t position, const Piece& p) { return position < p.end; });
            for (;;) {
                const bool isOpen = open != opens.end() && (close == closes.end() || *open < *close);
                if (!isOpen && close == closes.end()) break;
                const std::size_t i = isOpen ? *open : *close;
                if (i > lastBracket) break;
                isOpen ? ++open : ++close;
                while (piece != taken_.end() && piece->end <= i) ++piece;
                if (piece != taken_.end() && piece->begin <= i) continue;
                if (isOpen) {
                    ++opened;
                } else if (++closed == opened) {
                    end = i + 1;
                    break;
                }
            }
            found_.push_back({at, end, SourceLineType::conditional});
            at = starts.next(end);
        }
        addFound();
    }

    void takeNewLines() {
        const auto& newLines = positions_[kNewLine];
        if (newLines.empty()) return;
        found_.clear();
        if (taken_.empty()) {
            for (const std::size_t at : newLines) found_.push_back({at, at + 1, SourceLineType::newLine});
        } else {
            Walk walk(*this, kNewLine);
            for (auto at = walk.next(0); at != npos; at = walk.next(at + 1))
                found_.push_back({at, at + 1, SourceLineType::newLine});
        }
        addFound();
    }

    // "\[\[.*?\]\]"
    void takeLinks() {
        if (positions_[kOpenBracket].empty()) return;
        found_.clear();
        Walk opens(*this, kOpenBracket);
        Walk closes(*this, kCloseBracket);
        for (auto open = opens.nextPair(0); open != npos; open = opens.nextPair(open)) {
            const auto close = closes.nextPair(open + 2);
            if (close == npos) break;
            found_.push_back({open, close + 2, SourceLineType::link});
            open = close + 2;
        }
        addFound();
    }

    // The source lines in text order: the pieces (a conditional block as the
    // lines of its block) and the text runs between them, cut at "§§§".
    void ordered(int depth, LineList& out) const {
        // The separators in text order; the runs come in text order too.
        const std::span<const std::size_t> separators = positions_[kSeparator];
        std::size_t separator = 0;
        auto addText = [&](std::size_t from, std::size_t to) {
            if (from >= to) return;
            std::size_t partStart = from;
            for (;;) {
                while (separator < separators.size() && separators[separator] < partStart) ++separator;
                const bool cut = separator < separators.size() && separators[separator] + kArgumentSeparator.size() <= to;
                const std::size_t partEnd = cut ? separators[separator] : to;
                const std::string_view part = text_.substr(partStart, partEnd - partStart);
                if (!TWNMarkup::isBlank(part)) out.push({part, SourceLineType::text});
                if (!cut) break;
                partStart = partEnd + kArgumentSeparator.size();
            }
        };
        std::size_t at = 0;
        for (const Piece& piece : taken_) {
            addText(at, piece.begin);
            const std::string_view source = text_.substr(piece.begin, piece.end - piece.begin);
            if (piece.type == SourceLineType::conditional) {
                // A stretch of a text already cut holds no stray bytes: the
                // block's lines need no corrected copy of their own.
                std::string unused;
                blockLines(source, depth + 1, out, unused);
            } else {
                out.push({source, piece.type});
            }
            at = piece.end;
        }
        addText(at, text_.size());
    }

    std::string_view text_;
    PositionLists& positions_;
    std::vector<Piece>& taken_;  // by position, none inside another
    std::vector<Piece>& found_;  // the current stage's pieces
    std::vector<Piece>& merged_;
};

std::vector<SourceLine> copied(const LineList& views) {
    std::vector<SourceLine> lines;
    lines.reserve(views.size());
    for (const LineView& view : views) lines.push_back({std::string(view.source), view.type});
    return lines;
}

// Image, sound effect and music: "(name: file§§§subtitle)".
std::optional<std::pair<std::string, std::string>> fileArguments(std::string_view source) {
    const auto inside = TWNMarkup::firstParenthesised(source);
    if (!inside) return std::nullopt;
    const auto parts = TWNMarkup::split(*inside, ":");
    if (parts.size() < 2) return std::nullopt;
    const std::string rest = TWNMarkup::join(parts, ":", 1);
    const auto arguments = TWNMarkup::split(rest, kArgumentSeparator);
    return std::make_pair(TWNMarkup::argument(arguments[0]),
                          arguments.size() > 1 ? TWNMarkup::argument(arguments[1]) : std::string());
}

// "(delay:seconds)": an unreadable amount is -1.
std::optional<double> delayArgument(std::string_view source) {
    const auto inside = TWNMarkup::firstParenthesised(source);
    if (!inside) return std::nullopt;
    const auto parts = TWNMarkup::split(*inside, ":");
    if (parts.size() != 2) return std::nullopt;
    const auto seconds = BKFText::readDouble(parts[1]);
    return seconds ? TWNMarkup::readableDelaySeconds(*seconds) : -1.0;
}

// The text and variable elements of one run of text, appended to `elements`.
void appendTextElements(std::string_view text, std::vector<LogicElement>& elements) {
    // A reference starts at a "$" at the start or after a blank and runs to
    // the next blank; the blanks on either side belong to it.
    std::size_t textStart = 0;
    std::size_t i = 0;
    bool any = false;
    while ((i = text.find('$', i)) != npos) {
        if (i != 0 && text[i - 1] != ' ') {
            ++i;
            continue;
        }
        any = true;
        const std::size_t textEnd = i == 0 ? 0 : i - 1;
        if (textEnd > textStart) elements.emplace_back(std::in_place_type<LogicElement::Text>, std::string(text.substr(textStart, textEnd - textStart)));
        auto end = text.find(' ', i);
        if (end == npos) end = text.size();
        elements.emplace_back(std::in_place_type<LogicElement::Variable>, std::string(text.substr(i, end - i)));
        textStart = end < text.size() ? end + 1 : end;
        i = end;
    }
    if (!any) elements.emplace_back(std::in_place_type<LogicElement::Text>, std::string(text));
    else if (textStart < text.size()) elements.emplace_back(std::in_place_type<LogicElement::Text>, std::string(text.substr(textStart)));
}

// The condition of a conditional start: "\(if:.*\)", from the first "(if:"
// to the last ")".
std::optional<TWNCondition> startCondition(std::string_view text) {
    const auto open = text.find("(if:");
    if (open == npos) return std::nullopt;
    const auto close = text.rfind(')');
    if (close == npos || close < open + 4) return std::nullopt;
    return TWNCondition::fromMarkup(text.substr(open, close - open + 1));
}

std::string_view startOfKey(const std::string& key, std::string_view prefix) {
    return std::string_view(key).substr(0, prefix.size());
}

}  // namespace

std::vector<TWNPassage::SourceLine> TWNPassage::sourceLines(const std::string& text) {
    LineList views;
    std::string sanitized;
    Cutter::lines(text, 0, views, sanitized);
    return copied(views);
}

std::vector<TWNPassage::SourceLine> TWNPassage::conditionalBlockLines(const std::string& block) {
    LineList views;
    std::string sanitized;
    Cutter::blockLines(block, 1, views, sanitized);
    return copied(views);
}

std::vector<TWNPassage::LogicElement> TWNPassage::textElements(std::string_view text) {
    std::vector<LogicElement> elements;
    appendTextElements(text, elements);
    return elements;
}

std::vector<TWNPassage::LogicElement> TWNPassage::conditionalStartElements(std::string_view text) {
    auto condition = startCondition(text);
    if (!condition) return {};
    return {LogicElement::conditionalStart(std::move(*condition))};
}

std::vector<TWNPassage::LogicElement> TWNPassage::autoSwitchIfElements(std::string_view line, std::int64_t storyId) {
    const auto parts = TWNMarkup::split(line, "AUTOSWITCHIF");
    if (parts.size() != 2) return {};
    auto condition = startCondition(TWNMarkup::join(parts, "if"));
    if (!condition) return {};
    const auto match = findLink(line, 0);
    if (!match) return {};
    auto link = TWNLink::fromMarkup(line.substr(match->begin, match->end - match->begin), storyId);
    if (!link) return {};
    return {LogicElement::autoSwitchIf(std::move(*condition), std::move(*link))};
}

std::vector<TWNPassage::LogicElement> TWNPassage::commandElements(std::string_view line) {
    const auto inside = TWNMarkup::firstParenthesised(line);
    if (!inside) return {};
    const auto parts = TWNMarkup::split(*inside, ":");
    if (parts.size() != 2) return {};
    const auto arguments = TWNMarkup::split(parts[1], kArgumentSeparator);
    std::string valueText;
    if (arguments.size() > 1 && !arguments[1].empty()) valueText = TWNMarkup::join(arguments, kArgumentSeparator, 1);
    return {LogicElement::command(TWNMarkup::argument(arguments[0]), TWNValue::fromMarkup(valueText))};
}

namespace {

// The whole markup parser, on the text where it lies.
std::vector<LogicElement> parseMarkup(std::string_view text, std::int64_t storyId) {
    std::vector<LogicElement> elements;
    auto add = [&elements](std::vector<LogicElement> more) {
        elements.insert(elements.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    };
    // The source lines of one passage at a time, kept per thread so that a
    // whole export reuses their memory.
    thread_local LineList lines;
    lines.clear();
    std::string sanitized;
    Cutter::lines(text, 0, lines, sanitized);
    elements.reserve(lines.size());
    for (const auto& line : lines) {
        switch (line.type) {
            case SourceLineType::text: appendTextElements(line.source, elements); break;
            case SourceLineType::conditional: break;
            case SourceLineType::varSetter:
                if (auto setter = TWNVarSetter::fromMarkup(line.source))
                    elements.emplace_back(std::in_place_type<LogicElement::VarSetter>, std::move(*setter));
                break;
            case SourceLineType::link:
                if (auto link = TWNLink::fromMarkup(line.source, storyId))
                    elements.emplace_back(std::in_place_type<LogicElement::Link>, std::move(*link));
                break;
            case SourceLineType::image:
                if (auto file = fileArguments(line.source)) elements.push_back(LogicElement::image(file->first, file->second));
                break;
            case SourceLineType::soundEffect:
                if (auto file = fileArguments(line.source))
                    elements.push_back(LogicElement::soundEffect(file->first, file->second));
                break;
            case SourceLineType::music:
                if (auto file = fileArguments(line.source)) elements.push_back(LogicElement::music(file->first, file->second));
                break;
            case SourceLineType::delaySeconds:
                if (auto seconds = delayArgument(line.source)) elements.push_back(LogicElement::delaySeconds(*seconds));
                break;
            case SourceLineType::newLine: elements.emplace_back(std::in_place_type<LogicElement::NewLine>); break;
            case SourceLineType::conditionalStart:
                if (auto condition = startCondition(line.source))
                    elements.emplace_back(std::in_place_type<LogicElement::ConditionalStart>, std::move(*condition));
                break;
            case SourceLineType::conditionalEnd: elements.emplace_back(std::in_place_type<LogicElement::ConditionalEnd>); break;
            case SourceLineType::autoSwitchIf: add(TWNPassage::autoSwitchIfElements(line.source, storyId)); break;
            case SourceLineType::command: add(TWNPassage::commandElements(line.source)); break;
        }
    }
    return elements;
}

}  // namespace

std::vector<TWNPassage::LogicElement> TWNPassage::parseText(const std::string& text, std::int64_t storyId) {
    return parseMarkup(text, storyId);
}

namespace {

// The passage of a passage element's fields, which hold a name.
TWNPassage passageFromFields(const TWNPassage::ArchiveFields& fields, std::int64_t storyId) {
    std::string key = TWNPassage::composeKey(*fields.name, storyId);

    std::vector<std::string> tags;
    if (fields.tags && !fields.tags->empty()) {
        for (auto tag : TWNMarkup::split(*fields.tags, " ")) tags.emplace_back(tag);
    }
    std::int64_t id = 0;
    if (fields.pid) id = BKFText::readInt64(*fields.pid).value_or(0);

    std::string decoded;
    std::string_view text = fields.text;
    if (text.find('&') != std::string_view::npos) {
        decoded = decodingHTMLEntities(std::string(text));
        text = decoded;
    }
    auto logicElements = parseMarkup(text, storyId);

    // Warn authors of a passage that offers too few ways on.
    int census = 0;
    for (const auto& element : logicElements) {
        if (auto link = std::get_if<LogicElement::Link>(&element.value())) {
            switch (link->link.content.value().index()) {
                case 0: ++census; break;
                case 1: census = 5; break;
                case 4: census = 4; break;
                default: census = 0; break;
            }
        } else if (std::holds_alternative<LogicElement::AutoSwitchIf>(element.value())) {
            census = 6;
        }
    }
    if (census <= 1) {
        bool exempt = false;
        for (std::string_view prefix : {"Popup", "DEBUG", "InitialVariableValues", "LocalizedStrings"})
            exempt = exempt || startOfKey(key, prefix) == prefix;
        if (!exempt) platform::console("CAUTION:\n " + key);
    }
    return TWNPassage(std::move(logicElements), std::move(key), std::move(tags), id, storyId);
}

}  // namespace

TWNPassage::ArchiveFields TWNPassage::xmlFields(const pugi::xml_node& xmlElement, std::string& joined) {
    ArchiveFields fields;
    for (const auto attribute : xmlElement.attributes()) {
        // The first attribute of each name counts.
        const std::string_view name = attribute.name();
        auto* field = name == "name" ? &fields.name : name == "tags" ? &fields.tags : name == "pid" ? &fields.pid : nullptr;
        if (field && !*field) *field = attribute.value();
    }
    // The markup: the element's text, read where the XML parser left it
    // when it is one piece.
    std::size_t pieces = 0;
    for (auto child : xmlElement.children()) {
        if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata) continue;
        if (pieces++ == 1) joined = fields.text;
        if (pieces == 1) fields.text = child.value();
        else joined += child.value();
    }
    if (pieces > 1) fields.text = joined;
    return fields;
}

std::optional<TWNPassage> TWNPassage::fromArchiveFields(const ArchiveFields& fields, std::int64_t storyId) {
    if (!fields.name) return std::nullopt;
    return passageFromFields(fields, storyId);
}

TWNPassage TWNPassage::parse(const pugi::xml_node& xmlElement, std::int64_t storyId) {
    if (!xmlElement) throw ParseError::passageKeyIsMissing;
    std::string joined;
    const ArchiveFields fields = xmlFields(xmlElement, joined);
    if (!fields.name) throw ParseError::passageKeyIsMissing;
    return passageFromFields(fields, storyId);
}

std::optional<TWNPassage> TWNPassage::fromXmlElement(const pugi::xml_node& xmlElement, std::int64_t storyId) {
    try {
        return parse(xmlElement, storyId);
    } catch (ParseError) {
        return std::nullopt;
    }
}
