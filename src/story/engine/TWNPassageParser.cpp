// The passage markup parser: a passage element of the story export becomes a
// passage; its text is cut into source lines (macros, links, conditional
// blocks, line breaks and the text runs between them) in text order, and
// every source line becomes logic elements.
//
// The text is cut in stages, each taking its pieces out and leaving a marker
// in their place, so that a later stage never sees what an earlier one took.
// A marker is the byte 0xFF, the decimal index of its source line and the
// byte 0xFE; neither byte occurs in UTF-8, and the input's own stray bytes of
// these values are replaced by U+FFFD first. A piece that spans a marker gets
// the original text back in its source line.

#include <pugixml.hpp>

#include "platform/Console.hpp"
#include "story/engine/TWNMarkup.hpp"
#include "story/engine/TWNPassage.hpp"
#include "utilities/BKFString.hpp"

namespace {

using SourceLine = TWNPassage::SourceLine;
using SourceLineType = TWNPassage::SourceLineType;
using LogicElement = TWNPassage::LogicElement;

constexpr char kMarkerOpen = '\xFF';
constexpr char kMarkerClose = '\xFE';
// Separates macro arguments and also cuts plain text runs into separate source lines.
constexpr std::string_view kArgumentSeparator = "§§§";

// A half-open span [begin, end) of the working text.
struct Match {
    std::size_t begin;
    std::size_t end;
};
constexpr std::size_t npos = std::string::npos;

// Only ASCII capitals are folded, and lowerName must already be lower case; a name that would run
// past the end never matches.
bool equalsIgnoringAsciiCase(std::string_view text, std::size_t at, std::string_view lowerName) {
    if (at + lowerName.size() > text.size()) return false;
    for (std::size_t i = 0; i < lowerName.size(); ++i) {
        char c = text[at + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerName[i]) return false;
    }
    return true;
}

// "\(name:.*?suffix": "(" and the macro name with its colon (any letter case
// when `anyCase`), then the shortest stretch up to the suffix.
struct MacroFinder {
    std::string_view name;  // lower case, with the colon
    std::string_view suffix;
    bool anyCase;

    // Tries each "(" from `from` on; the first one followed by the name wins, and the match ends
    // at the first suffix after the name. Example: "x (Image: a.png) y" with suffix ")" gives
    // begin 2, end 16.
    std::optional<Match> operator()(std::string_view w, std::size_t from) const {
        for (auto p = w.find('(', from); p != npos; p = w.find('(', p + 1)) {
            const bool named = anyCase ? equalsIgnoringAsciiCase(w, p + 1, name) : w.substr(p + 1, name.size()) == name;
            if (!named) continue;
            const auto close = w.find(suffix, p + 1 + name.size());
            if (close == npos) return std::nullopt;  // no later match can end either
            return Match{p, close + suffix.size()};
        }
        return std::nullopt;
    }
};

// "\[\[.*?\]\]"
std::optional<Match> findLink(std::string_view w, std::size_t from) {
    const auto open = w.find("[[", from);
    if (open == npos) return std::nullopt;
    const auto close = w.find("]]", open + 2);
    if (close == npos) return std::nullopt;
    return Match{open, close + 2};
}

std::optional<Match> findNewLine(std::string_view w, std::size_t from) {
    const auto at = w.find('\n', from);
    if (at == npos) return std::nullopt;
    return Match{at, at + 1};
}

// A conditional block: from "(if:" to the "]" after which there are as many
// "]" as "[" since the start; when there is none, to the last "]" of the
// text.
struct BlockFinder {
    // Index of the last "]" in the working text the finder is used on; take leaves that text
    // unchanged while it searches, so the index stays valid.
    std::size_t lastBracket;

    std::optional<Match> operator()(std::string_view w, std::size_t from) const {
        const auto p = w.find("(if:", from);
        // Without a "]" after the "(if:" there is no block to take.
        if (p == npos || lastBracket == npos || lastBracket < p + 4) return std::nullopt;
        std::size_t opened = 0;
        std::size_t closed = 0;
        // Every bracket from the "(" on is counted, the condition's own included. In "(if: $a)[Hi
        // [[L]]]" the counts reach 3 opened and 3 closed at the final "]", so nested links and
        // blocks stay inside.
        for (std::size_t i = p; i <= lastBracket; ++i) {
            if (w[i] == '[') {
                ++opened;
            } else if (w[i] == ']') {
                ++closed;
                if (closed == opened) return Match{p, i + 1};
            }
        }
        return Match{p, lastBracket + 1};
    }
};

class Cutter {
public:
    explicit Cutter(std::string_view text) {
        working_.reserve(text.size());
        for (char c : text) {
            if (c == kMarkerOpen || c == kMarkerClose) working_ += "\xEF\xBF\xBD";
            else working_ += c;
        }
    }

    // Takes every match of the finder out of the working text, each as a
    // source line of the given type.
    template <class Finder>
    void take(const Finder& find, SourceLineType type) {
        std::string next;
        std::size_t cursor = 0;
        while (auto match = find(working_, cursor)) {
            next.append(working_, cursor, match->begin - cursor);
            // The marker's index is the position the new line is about to take in lines_.
            next += marker(lines_.size());
            // Pieces are stored with earlier markers expanded, so a source line never holds a
            // marker.
            lines_.push_back({expand(std::string_view(working_).substr(match->begin, match->end - match->begin)), type});
            cursor = match->end;
        }
        // With no match, the working text stays as it is.
        if (cursor == 0) return;
        next.append(working_, cursor, npos);
        working_ = std::move(next);
    }

    // The last "]" is looked up now, after the auto-switch macros are gone, so their "]]" cannot
    // end a block.
    void takeBlocks() { take(BlockFinder{working_.rfind(']')}, SourceLineType::conditional); }

    // The source lines in text order: marked pieces (a conditional block as
    // the lines of its block) and the text runs between them, cut at "§§§".
    std::vector<SourceLine> ordered(int depth) const {
        std::vector<SourceLine> result;
        std::string_view w = working_;
        std::size_t i = 0;
        while (i < w.size()) {
            // A marker stands for one taken line; a conditional one is replaced by its start,
            // contents and end, cut one level deeper.
            if (w[i] == kMarkerOpen) {
                const auto close = w.find(kMarkerClose, i);
                const auto& line = lines_[index(w.substr(i + 1, close - i - 1))];
                if (line.type == SourceLineType::conditional) {
                    auto block = blockLines(line.source, depth + 1);
                    result.insert(result.end(), std::make_move_iterator(block.begin()),
                                  std::make_move_iterator(block.end()));
                } else {
                    result.push_back(line);
                }
                i = close + 1;
                continue;
            }
            auto end = w.find(kMarkerOpen, i);
            if (end == npos) end = w.size();
            // Text between markers is cut at "§§§", and parts that TWNMarkup::isBlank accepts are
            // dropped.
            for (auto part : TWNMarkup::split(w.substr(i, end - i), kArgumentSeparator))
                if (!TWNMarkup::isBlank(part)) result.push_back({std::string(part), SourceLineType::text});
            i = end;
        }
        return result;
    }

    static std::vector<SourceLine> lines(std::string_view text, int depth) {
        Cutter cutter(text);
        // The order matters, because each stage sees markers where earlier pieces were.
        // Auto-switch macros go first so their "]]" is not read as a link or block end, and blocks
        // go before line breaks so a block spanning lines stays whole. Links go before the media
        // macros, so a macro inside a link stays part of it.
        cutter.take(MacroFinder{"autoswitchif:", "]]", true}, SourceLineType::autoSwitchIf);
        cutter.takeBlocks();
        cutter.take(findNewLine, SourceLineType::newLine);
        cutter.take(MacroFinder{"set:", ")", false}, SourceLineType::varSetter);
        cutter.take(findLink, SourceLineType::link);
        cutter.take(MacroFinder{"image:", ")", true}, SourceLineType::image);
        cutter.take(MacroFinder{"soundeffect:", ")", true}, SourceLineType::soundEffect);
        cutter.take(MacroFinder{"music:", ")", true}, SourceLineType::music);
        cutter.take(MacroFinder{"delay:", ")", true}, SourceLineType::delaySeconds);
        cutter.take(MacroFinder{"command:", ")", true}, SourceLineType::command);
        return cutter.ordered(depth);
    }

    static std::vector<SourceLine> blockLines(std::string_view block, int depth) {
        std::vector<SourceLine> result;
        // The if macro: from the first "(" to the first ")" after it.
        std::string start;
        if (const auto open = block.find('('); open != npos) {
            if (const auto close = block.find(')', open + 1); close != npos)
                start = std::string(block.substr(open, close - open + 1));
        }
        result.push_back({std::move(start), SourceLineType::conditionalStart});
        // The contents: from the first "[" to the last "]".
        if (depth <= TWNPassage::maximumBlockDepth) {
            const auto open = block.find('[');
            const auto close = block.rfind(']');
            if (open != npos && close != npos && close > open) {
                // The contents are cut by a fresh Cutter; blocks nested in them come back through
                // ordered one level deeper.
                auto inner = lines(block.substr(open + 1, close - open - 1), depth);
                result.insert(result.end(), std::make_move_iterator(inner.begin()), std::make_move_iterator(inner.end()));
            }
        }
        result.push_back({std::string(), SourceLineType::conditionalEnd});
        return result;
    }

private:
    static std::string marker(std::size_t index) {
        std::string m(1, kMarkerOpen);
        m += std::to_string(index);
        m += kMarkerClose;
        return m;
    }

    // Reads the decimal digits that marker wrote with std::to_string.
    static std::size_t index(std::string_view digits) {
        std::size_t value = 0;
        for (char c : digits) value = value * 10 + static_cast<std::size_t>(c - '0');
        return value;
    }

    // The piece with the original text in place of its markers.
    std::string expand(std::string_view piece) const {
        if (piece.find(kMarkerOpen) == npos) return std::string(piece);
        std::string out;
        for (std::size_t i = 0; i < piece.size();) {
            if (piece[i] == kMarkerOpen) {
                const auto close = piece.find(kMarkerClose, i);
                // One level of expansion suffices, because stored lines are already expanded.
                out += lines_[index(piece.substr(i + 1, close - i - 1))].source;
                i = close + 1;
            } else {
                out += piece[i++];
            }
        }
        return out;
    }

    // The text still to be cut, with markers where pieces were taken.
    std::string working_;
    // Taken pieces, indexed by the numbers inside the markers.
    std::vector<SourceLine> lines_;
};

// Image, sound effect and music: "(name: file§§§subtitle)".
std::optional<std::pair<std::string, std::string>> fileArguments(std::string_view source) {
    // Everything after the first ":" is rejoined, so colons in the file name or subtitle survive.
    // Example: "(image: a.png§§§Sunset)" gives " a.png" and "Sunset" before TWNMarkup::argument; a
    // missing subtitle becomes empty.
    const auto inside = TWNMarkup::firstParenthesised(source);
    if (!inside) return std::nullopt;
    const auto parts = TWNMarkup::split(*inside, ":");
    // With no colon there are no arguments, and no element is made.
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
    // A second colon makes the markup unreadable, so no element is made.
    if (parts.size() != 2) return std::nullopt;
    const auto seconds = BKFText::readDouble(parts[1]);
    // An unparsable number still makes a delay, marked by -1.
    return seconds ? TWNMarkup::readableDelaySeconds(*seconds) : -1.0;
}

// substr clamps, so a key shorter than the prefix comes back whole and fails the comparison.
std::string_view startOfKey(const std::string& key, std::string_view prefix) {
    return std::string_view(key).substr(0, prefix.size());
}

}  // namespace

std::vector<TWNPassage::SourceLine> TWNPassage::sourceLines(const std::string& text) {
    // The top level is depth 0, and each block opened inside it goes one deeper.
    return Cutter::lines(text, 0);
}

std::vector<TWNPassage::SourceLine> TWNPassage::conditionalBlockLines(const std::string& block) {
    // A block handed in alone counts as depth 1, as if found at the top level.
    return Cutter::blockLines(block, 1);
}

std::vector<TWNPassage::LogicElement> TWNPassage::textElements(std::string_view text) {
    std::vector<LogicElement> elements;
    // A reference starts at a "$" at the start or after a blank and runs to
    // the next blank; the blanks on either side belong to it.
    std::size_t textStart = 0;
    std::size_t i = 0;
    bool any = false;
    // Example: "Hi $name !" gives the text "Hi", the variable "$name" and the text "!"; in "a$b"
    // the "$" follows a letter and is not a reference.
    while ((i = text.find('$', i)) != npos) {
        if (i != 0 && text[i - 1] != ' ') {
            ++i;
            continue;
        }
        any = true;
        // textEnd sits on the blank before the "$", which is left out of the text.
        const std::size_t textEnd = i == 0 ? 0 : i - 1;
        if (textEnd > textStart) elements.push_back(LogicElement::text(std::string(text.substr(textStart, textEnd - textStart))));
        auto end = text.find(' ', i);
        if (end == npos) end = text.size();
        elements.push_back(LogicElement::variable(std::string(text.substr(i, end - i))));
        // Skips the blank after the reference; at the end of the text, textStart stays at size.
        textStart = end < text.size() ? end + 1 : end;
        i = end;
    }
    // With no reference the text is one element, even when it is empty.
    if (!any) return {LogicElement::text(std::string(text))};
    if (textStart < text.size()) elements.push_back(LogicElement::text(std::string(text.substr(textStart))));
    return elements;
}

std::vector<TWNPassage::LogicElement> TWNPassage::conditionalStartElements(std::string_view text) {
    // "\(if:.*\)": from the first "(if:" to the last ")".
    const auto open = text.find("(if:");
    if (open == npos) return {};
    const auto close = text.rfind(')');
    if (close == npos || close < open + 4) return {};
    auto condition = TWNCondition::fromMarkup(text.substr(open, close - open + 1));
    // An unreadable condition yields no element at all.
    if (!condition) return {};
    return {LogicElement::conditionalStart(std::move(*condition))};
}

std::vector<TWNPassage::LogicElement> TWNPassage::autoSwitchIfElements(std::string_view line, std::int64_t storyId) {
    // Here the macro name is matched exactly in upper case and must occur once. Rejoining with
    // "if" turns "(AUTOSWITCHIF:" into "(if:", so the condition parser can read it.
    const auto parts = TWNMarkup::split(line, "AUTOSWITCHIF");
    if (parts.size() != 2) return {};
    const auto start = conditionalStartElements(TWNMarkup::join(parts, "if"));
    if (start.empty()) return {};
    // The target is the first "[[...]]" of the line.
    const auto match = findLink(line, 0);
    if (!match) return {};
    auto link = TWNLink::fromMarkup(line.substr(match->begin, match->end - match->begin), storyId);
    if (!link) return {};
    return {LogicElement::autoSwitchIf(std::get<LogicElement::ConditionalStart>(start[0].value()).condition,
                                       std::move(*link))};
}

std::vector<TWNPassage::LogicElement> TWNPassage::commandElements(std::string_view line) {
    const auto inside = TWNMarkup::firstParenthesised(line);
    if (!inside) return {};
    const auto parts = TWNMarkup::split(*inside, ":");
    // Exactly one ":" is accepted, and the first argument names the command.
    if (parts.size() != 2) return {};
    const auto arguments = TWNMarkup::split(parts[1], kArgumentSeparator);
    std::string valueText;
    // Arguments after the first are rejoined with "§§§", so a value may itself contain the
    // separator; a missing or empty second argument leaves the value text empty.
    if (arguments.size() > 1 && !arguments[1].empty()) valueText = TWNMarkup::join(arguments, kArgumentSeparator, 1);
    return {LogicElement::command(TWNMarkup::argument(arguments[0]), TWNValue::fromMarkup(valueText))};
}

std::vector<TWNPassage::LogicElement> TWNPassage::parseText(const std::string& text, std::int64_t storyId) {
    std::vector<LogicElement> elements;
    auto add = [&elements](std::vector<LogicElement> more) {
        elements.insert(elements.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    };
    const auto lines = sourceLines(text);
    elements.reserve(lines.size());
    for (const auto& line : lines) {
        switch (line.type) {
            case SourceLineType::text: add(textElements(line.source)); break;
            // ordered has already replaced every conditional line by its start, contents and end,
            // so none reaches here.
            case SourceLineType::conditional: break;
            case SourceLineType::varSetter:
                if (auto setter = TWNVarSetter::fromMarkup(line.source)) elements.push_back(LogicElement::varSetter(*setter));
                break;
            case SourceLineType::link:
                if (auto link = TWNLink::fromMarkup(line.source, storyId)) elements.push_back(LogicElement::link(*link));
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
            case SourceLineType::newLine: elements.push_back(LogicElement::newLine()); break;
            case SourceLineType::conditionalStart: add(conditionalStartElements(line.source)); break;
            case SourceLineType::conditionalEnd: elements.push_back(LogicElement::conditionalEnd()); break;
            case SourceLineType::autoSwitchIf: add(autoSwitchIfElements(line.source, storyId)); break;
            case SourceLineType::command: add(commandElements(line.source)); break;
        }
    }
    return elements;
}

TWNPassage TWNPassage::parse(const pugi::xml_node& xmlElement, std::int64_t storyId) {
    // A missing node and a missing name both count as a missing key; fromXmlElement turns the
    // throw into nothing.
    if (!xmlElement) throw ParseError::passageKeyIsMissing;
    const auto name = xmlElement.attribute("name");
    if (!name) throw ParseError::passageKeyIsMissing;
    std::string key = composeKey(name.value(), storyId);

    std::vector<std::string> tags;
    if (const auto tagText = xmlElement.attribute("tags"); tagText && *tagText.value()) {
        // Tags are separated by spaces, and an empty attribute gives no tags.
        for (auto tag : TWNMarkup::split(tagText.value(), " ")) tags.emplace_back(tag);
    }
    std::int64_t id = 0;
    // An unreadable pid becomes 0.
    if (const auto pid = xmlElement.attribute("pid")) id = BKFText::readInt64(pid.value()).value_or(0);

    std::string text;
    // Only direct text and CDATA children form the passage text, and HTML entities are decoded
    // before cutting.
    for (auto child : xmlElement.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    }
    auto logicElements = parseText(decodingHTMLEntities(text), storyId);

    // Warn authors of a passage that offers too few ways on.
    int census = 0;
    // Each link whose content is of the first kind adds one; the second kind sets 5, the fifth
    // sets 4, and any other kind resets to 0. An auto-switch sets 6. Example: two links of the
    // first kind followed by one of the fifth kind give 4, so there is no warning.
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
        // Passages whose keys start with one of these prefixes are never warned about.
        for (std::string_view prefix : {"Popup", "DEBUG", "InitialVariableValues", "LocalizedStrings"})
            exempt = exempt || startOfKey(key, prefix) == prefix;
        if (!exempt) platform::console("CAUTION:\n " + key);
    }
    return TWNPassage(std::move(logicElements), std::move(key), std::move(tags), id, storyId);
}

std::optional<TWNPassage> TWNPassage::fromXmlElement(const pugi::xml_node& xmlElement, std::int64_t storyId) {
    try {
        return parse(xmlElement, storyId);
    } catch (ParseError) {
        return std::nullopt;
    }
}
