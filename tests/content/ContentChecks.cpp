/*
 * Reads story exports, markup holding story-data elements with passage elements, into passages
 * grouped by story number, and checks them against the authored outlines. readExport and
 * readExportFile collect the problems they hit in the reading itself, and readAuthoredContent
 * loads every outline file and one export per language. The check functions each take one outline
 * with an export and return human-readable problems: element-by-element agreement with the
 * outline, census counts, text sizes, link targets, blanks around shown variables, and the shared
 * structure of both languages. ExportedStories::resolve searches for link targets across stories
 * in a fixed order, and several checks use it. interfaceStrings reads a passage made of text
 * setters.
 */
#include "content/ContentChecks.hpp"

#include <cctype>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <variant>

#include <pugixml.hpp>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace content_check {

namespace {

using Element = TWNPassage::LogicElement;
using Kind = outline::Element::Kind;

// Stories are numbered 0 to 14; this bounds the search order in resolve and the completeness test
// in allStoriesWritten.
constexpr std::int64_t lastStory = 14;

std::string nameOf(const TWNPassage& passage) {
    return TWNPassage::splitKey(passage.key).name;
}

std::string number(double value) {
    std::ostringstream out;
    // The classic locale keeps a decimal point in the numbers regardless of the global locale; the
    // stream's default precision gives at most six significant digits.
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

std::string where(const outline::StoryOutline& outline, int line) {
    return outline.file.filename().string() + ":" + std::to_string(line);
}

// Renders an outline element for problem messages; for example, a wait link of 5 minutes to "Gate"
// reads as the kind's word followed by "5 -> Gate".
std::string describe(const outline::Element& element) {
    std::string text = outline::word(element.kind);
    switch (element.kind) {
        case Kind::waitLink:
            return text + " " + number(element.number) + " -> " + element.argument;
        case Kind::answerLink:
        case Kind::readMoreLink:
            return text + " -> " + element.argument;
        case Kind::autoSwitch:
            return text + " " + element.detail + " -> " + element.argument;
        case Kind::delay:
            return text + " " + number(element.number);
        case Kind::command:
            return text + " " + element.argument + (element.detail.empty() ? "" : " " + element.detail);
        default:
            return element.argument.empty() ? text : text + " " + element.argument;
    }
}

// The outline word an element counts under in a census, or "" for none.
std::string censusWord(const Element& element) {
    // A link whose content is none of text, wait or read-more yields "", so checkCensus does not
    // count it.
    return std::visit(
        [](const auto& c) -> std::string {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, Element::Text>) {
                return "text";
            } else if constexpr (std::is_same_v<C, Element::Variable>) {
                return "var";
            } else if constexpr (std::is_same_v<C, Element::NewLine>) {
                return "nl";
            } else if constexpr (std::is_same_v<C, Element::ConditionalStart>) {
                return "if";
            } else if constexpr (std::is_same_v<C, Element::ConditionalEnd>) {
                return "end";
            } else if constexpr (std::is_same_v<C, Element::VarSetter>) {
                return "set";
            } else if constexpr (std::is_same_v<C, Element::Link>) {
                const auto& content = c.link.content.value();
                if (std::holds_alternative<TWNLink::Content::Text>(content)) {
                    return "link";
                }
                if (std::holds_alternative<TWNLink::Content::WaitMinutes>(content)) {
                    return "wait";
                }
                if (std::holds_alternative<TWNLink::Content::ReadMore>(content)) {
                    return "more";
                }
                return "";
            } else if constexpr (std::is_same_v<C, Element::AutoSwitchIf>) {
                return "auto";
            } else if constexpr (std::is_same_v<C, Element::DelaySeconds>) {
                return "delay";
            } else if constexpr (std::is_same_v<C, Element::Image>) {
                return "image";
            } else if constexpr (std::is_same_v<C, Element::SoundEffect>) {
                return "sound";
            } else if constexpr (std::is_same_v<C, Element::Music>) {
                return "music";
            } else if constexpr (std::is_same_v<C, Element::Command>) {
                return "cmd";
            } else {
                return "";
            }
        },
        element.value());
}

// A link of the given outline kind to `target` in `story`; "" when it is.
std::string linkMismatch(const TWNLink& link, const outline::Element& want, std::int64_t story) {
    // The kind is checked first, then the wait, then the target, and only the first difference is
    // reported.
    const auto& content = link.content.value();
    bool kindFits = false;
    switch (want.kind) {
        case Kind::answerLink:
            kindFits = std::holds_alternative<TWNLink::Content::Text>(content);
            break;
        case Kind::waitLink:
        case Kind::autoSwitch:
            kindFits = std::holds_alternative<TWNLink::Content::WaitMinutes>(content);
            break;
        case Kind::readMoreLink:
            kindFits = std::holds_alternative<TWNLink::Content::ReadMore>(content);
            break;
        default:
            break;
    }
    if (!kindFits) {
        return "another kind of link";
    }
    // An automatic switch's link waits 0 minutes (the outline line names no wait).
    if ((want.kind == Kind::waitLink || want.kind == Kind::autoSwitch) &&
        link.content.waitMinutesValue() != want.number) {
        return "another wait";
    }
    // The outline names targets without a story, so the expected key is always composed with the
    // passage's own story.
    if (link.linkedPassageKey != TWNPassage::composeKey(want.argument, story)) {
        return "another target";
    }
    return {};
}

std::optional<TWNCondition> outlineCondition(const std::string& markup) {
    // The outline holds only the condition's inside; wrapping it as conditional markup lets the
    // passage parser read it, giving empty when that markup does not parse.
    return TWNCondition::fromMarkup("(if: " + markup + ")");
}

// Why `got` is not the element the outline line `want` names; "" when it is.
std::string mismatch(const outline::Element& want, const Element& got, std::int64_t story) {
    const auto& value = got.value();
    switch (want.kind) {
        case Kind::text:
            return std::holds_alternative<Element::Text>(value) ? "" : "no text";
        case Kind::newLine:
            return std::holds_alternative<Element::NewLine>(value) ? "" : "no line break";
        case Kind::conditionEnd:
            return std::holds_alternative<Element::ConditionalEnd>(value) ? "" : "no end of a conditional block";
        case Kind::variable: {
            const auto* v = std::get_if<Element::Variable>(&value);
            return v && v->name == want.argument ? "" : "not this variable";
        }
        case Kind::condition: {
            const auto expected = outlineCondition(want.argument);
            // A condition the outline writes wrongly is reported as such rather than as a mismatch
            // of the export.
            if (!expected) {
                return "the outline's condition does not read";
            }
            const auto* c = std::get_if<Element::ConditionalStart>(&value);
            return c && c->condition == *expected ? "" : "not this condition";
        }
        case Kind::setter: {
            // Setters are read the same way as conditions, wrapped as setter markup.
            const auto expected = TWNVarSetter::fromMarkup("(set: " + want.argument + ")");
            if (!expected) {
                return "the outline's setter does not read";
            }
            const auto* s = std::get_if<Element::VarSetter>(&value);
            return s && s->setter == *expected ? "" : "not this setter";
        }
        case Kind::answerLink:
        case Kind::waitLink:
        case Kind::readMoreLink: {
            const auto* l = std::get_if<Element::Link>(&value);
            return l ? linkMismatch(l->link, want, story) : "no link";
        }
        case Kind::autoSwitch: {
            // For an automatic switch the condition sits in the detail and the target in the
            // argument.
            const auto expected = outlineCondition(want.detail);
            if (!expected) {
                return "the outline's condition does not read";
            }
            const auto* a = std::get_if<Element::AutoSwitchIf>(&value);
            if (!a) {
                return "no automatic switch";
            }
            if (!(a->condition == *expected)) {
                return "not this condition";
            }
            return linkMismatch(a->link, want, story);
        }
        case Kind::delay: {
            const auto* d = std::get_if<Element::DelaySeconds>(&value);
            return d && d->seconds == want.number ? "" : "not this delay";
        }
        case Kind::image: {
            const auto* i = std::get_if<Element::Image>(&value);
            return i && i->fileName == want.argument ? "" : "not this image";
        }
        case Kind::sound: {
            const auto* s = std::get_if<Element::SoundEffect>(&value);
            return s && s->fileName == want.argument ? "" : "not this sound effect";
        }
        case Kind::music: {
            const auto* m = std::get_if<Element::Music>(&value);
            return m && m->fileName == want.argument ? "" : "not this music";
        }
        case Kind::command: {
            const auto* c = std::get_if<Element::Command>(&value);
            if (!c || c->name != want.argument) {
                return "not this command";
            }
            // An outline command line without a value demands a command without one.
            if (want.detail.empty()) {
                return c->value ? "a command value the outline does not have" : "";
            }
            const auto expected = TWNValue::fromMarkup(want.detail);
            if (!expected) {
                return "the outline's command value does not read";
            }
            return c->value && *c->value == *expected ? "" : "another command value";
        }
    }
    // Reached only by outline kinds the switch does not list.
    return "unknown outline element";
}

// The structure of an element without its wording.
std::string structure(const Element& element) {
    // Answers and read-more links show only their target; wait links also show their minutes; any
    // other content shows as "other".
    const auto linkStructure = [](const TWNLink& link) {
        const auto& content = link.content.value();
        std::string kind = "other";
        if (std::holds_alternative<TWNLink::Content::Text>(content)) {
            kind = "answer";
        } else if (const auto minutes = link.content.waitMinutesValue()) {
            kind = "wait " + number(*minutes);
        } else if (std::holds_alternative<TWNLink::Content::ReadMore>(content)) {
            kind = "more";
        }
        return kind + " -> " + link.linkedPassageKey;
    };
    return std::visit(
        [&](const auto& c) -> std::string {
            using C = std::decay_t<decltype(c)>;
            // Text reduces to "text", so the two languages may word it differently; media keep
            // their file names, delays their seconds, and every other element its full code.
            if constexpr (std::is_same_v<C, Element::Text>) {
                return "text";
            } else if constexpr (std::is_same_v<C, Element::Link>) {
                return "link " + linkStructure(c.link);
            } else if constexpr (std::is_same_v<C, Element::AutoSwitchIf>) {
                return "auto " + c.condition.asCode() + " " + linkStructure(c.link);
            } else if constexpr (std::is_same_v<C, Element::Image>) {
                return "image " + c.fileName;
            } else if constexpr (std::is_same_v<C, Element::SoundEffect>) {
                return "sound " + c.fileName;
            } else if constexpr (std::is_same_v<C, Element::Music>) {
                return "music " + c.fileName;
            } else if constexpr (std::is_same_v<C, Element::DelaySeconds>) {
                return "delay " + number(c.seconds);
            } else {
                return TWNPassage::LogicElement(c).asCode();
            }
        },
        element.value());
}

// The first passage carrying that name, or null.
const TWNPassage* findByName(const std::vector<TWNPassage>& passages, const std::string& name) {
    const auto found = std::find_if(passages.begin(), passages.end(),
                                    [&](const TWNPassage& passage) { return nameOf(passage) == name; });
    return found == passages.end() ? nullptr : &*found;
}

std::string upperCased(std::string text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    // Uppercasing under the root locale makes the result independent of the current locale.
    unicode.toUpper(icu::Locale::getRoot());
    text.clear();
    unicode.toUTF8String(text);
    return text;
}

}  // namespace

// An unknown story number yields a static empty list, so the returned reference stays valid.
const std::vector<TWNPassage>& ExportedStories::story(std::int64_t number) const {
    static const std::vector<TWNPassage> none;
    const auto found = byStory.find(number);
    return found == byStory.end() ? none : found->second;
}

// True only when each story from 0 to 14 holds at least one passage.
bool ExportedStories::allStoriesWritten() const {
    for (std::int64_t n = 0; n <= lastStory; ++n) {
        if (story(n).empty()) {
            return false;
        }
    }
    return true;
}

// Searches the key's own story first, then the later ones up to 14, then the earlier ones from 0;
// for own 3 the order is 3, 4, …, 14, 0, 1, 2. For own 20 it is 20 followed by 0 to 14.
const TWNPassage* ExportedStories::resolve(const std::string& key) const {
    const auto [name, own] = TWNPassage::splitKey(key);
    std::vector<std::int64_t> order{own};
    for (auto n = own + 1; n <= lastStory; ++n) {
        order.push_back(n);
    }
    for (std::int64_t n = 0; n < std::min(own, lastStory + 1); ++n) {
        order.push_back(n);
    }
    for (const auto n : order) {
        if (const auto* passage = findByName(story(n), name)) {
            return passage;
        }
    }
    return nullptr;
}

ExportedStories readExport(const std::string& text, const std::string& language) {
    ExportedStories result;
    result.language = language;
    // A single root makes the several top-level story elements one XML document; pugixml's
    // reported offset therefore counts from the start of this wrapped text, 8 bytes ahead of the
    // export's own.
    const auto wrapped = "<things>" + text + "</things>";
    pugi::xml_document document;
    const auto parsed = document.load_buffer(wrapped.data(), wrapped.size());
    if (!parsed) {
        result.problems.push_back(language + " export is not well-formed XML: " + parsed.description() + " at byte " +
                                  std::to_string(parsed.offset));
        // On malformed markup the result holds no stories at all, only this problem.
        return result;
    }
    std::int64_t storyNumber = 0;
    // Stories are numbered by their position in the export, starting at 0.
    for (const auto& story : document.child("things").children("tw-storydata")) {
        // Creates the story's entry even when none of its passages parse, so byStory may hold an
        // empty list.
        auto& passages = result.byStory[storyNumber];
        for (const auto& element : story.children("tw-passagedata")) {
            if (auto passage = TWNPassage::fromXmlElement(element, storyNumber)) {
                passages.push_back(std::move(*passage));
            } else {
                // A missing pid attribute shows as an empty value in the message.
                result.problems.push_back(language + " export, story " + std::to_string(storyNumber) +
                                          ": a passage element the parser rejects (pid " +
                                          element.attribute("pid").value() + ")");
            }
        }
        ++storyNumber;
    }
    return result;
}

ExportedStories readExportFile(const std::filesystem::path& file, const std::string& language) {
    // The file is read as raw bytes, so UTF-8 text reaches the parser unchanged.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        ExportedStories result;
        result.language = language;
        // An unreadable file gives a result with no stories and only this problem.
        result.problems.push_back(file.string() + " cannot be read");
        return result;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return readExport(text.str(), language);
}

AuthoredContent readAuthoredContent(const std::filesystem::path& contentDir) {
    AuthoredContent content;
    for (const auto& file : outline::outlineFiles(contentDir / "outline")) {
        content.outlines.push_back(outline::readOutline(file));
    }
    for (const auto& language : outline::languages()) {
        // emplace keeps the first export should a language be listed twice.
        content.exports.emplace(language, readExportFile(contentDir / ("export-" + language + ".html"), language));
    }
    return content;
}

Problems compareWithOutline(const outline::StoryOutline& outline, const ExportedStories& exported) {
    Problems problems;
    const auto& language = exported.language;
    const auto prefix = "story " + std::to_string(outline.story) + " " + language + ": ";
    const auto& passages = exported.story(outline.story);

    std::map<std::string, const TWNPassage*> byName;
    std::int64_t previousId = 0;
    // First pass over the export: the name rules, duplicate names, and pids that must rise
    // strictly.
    for (const auto& passage : passages) {
        const auto split = TWNPassage::splitKey(passage.key);
        // The checks of name's first and last byte run only after the emptiness check has passed,
        // so an empty name never reaches front() or back().
        if (split.storyId != outline.story || split.name.empty() || split.name.find("§") != std::string::npos ||
            split.name.front() == ' ' || split.name.back() == ' ') {
            problems.push_back(prefix + "\"" + passage.key +
                               "\": a passage name is not empty, holds no \"§\" and neither begins nor ends with a "
                               "blank");
        }
        // A duplicate keeps the first passage of that name in byName.
        if (!byName.emplace(nameOf(passage), &passage).second) {
            problems.push_back(prefix + "the export holds \"" + passage.key + "\" twice");
        }
        // previousId starts at 0, so the first pid must be at least 1.
        if (passage.id <= previousId) {
            problems.push_back(prefix + "\"" + passage.key + "\" (pid " + std::to_string(passage.id) +
                               ") stands after pid " + std::to_string(previousId) + "; the export keeps pid order");
        }
        previousId = passage.id;
    }

    std::set<std::string> outlined;
    std::set<std::int64_t> pids;
    for (const auto* passage : outline.passagesIn(language)) {
        // at() requires each passage the outline lists for a language to give a pid in that
        // language.
        const auto pid = passage->pidByLanguage.at(language);
        const auto place = where(outline, passage->line);
        if (!outlined.insert(passage->name).second) {
            problems.push_back(prefix + place + ": the outline holds \"" + passage->name + "\" twice");
        }
        if (!pids.insert(pid).second) {
            problems.push_back(prefix + place + ": the outline gives pid " + std::to_string(pid) + " twice");
        }
        const auto found = byName.find(passage->name);
        if (found == byName.end()) {
            problems.push_back(prefix + place + ": \"" + passage->name + "\" is missing from the export");
            continue;
        }
        const auto& exportedPassage = *found->second;
        if (exportedPassage.id != pid) {
            problems.push_back(prefix + place + ": \"" + passage->name + "\" has pid " +
                               std::to_string(exportedPassage.id) + ", the outline says " + std::to_string(pid));
        }
        const auto wanted = passage->elementsIn(language);
        const auto& got = exportedPassage.logicElements;
        const auto common = std::min(wanted.size(), got.size());
        bool same = true;
        // Comparison stops at the first mismatch, because after a missing or extra element every
        // later pair would differ too.
        for (std::size_t i = 0; i < common && same; ++i) {
            const auto why = mismatch(wanted[i], got[i], outline.story);
            if (!why.empty()) {
                same = false;
                problems.push_back(prefix + where(outline, wanted[i].line) + ": \"" + passage->name + "\" element " +
                                   std::to_string(i) + ": " + why + ": the outline has '" + describe(wanted[i]) +
                                   "', the export " + got[i].asCode());
            }
        }
        // A count difference is reported only when the shared prefix agrees, naming the first
        // extra or missing element.
        if (same && wanted.size() != got.size()) {
            const auto next = common < got.size() ? ", the first one more: " + got[common].asCode()
                                                  : ", the first one missing: '" + describe(wanted[common]) + "'";
            problems.push_back(prefix + place + ": \"" + passage->name + "\" has " + std::to_string(got.size()) +
                               " elements, the outline " + std::to_string(wanted.size()) + next);
        }
    }
    // The distinct pids must be exactly 1 to N; for pids {1, 2, 4}, N is 3 and 3 is reported. Only
    // the first gap is named.
    for (std::int64_t pid = 1; pid <= static_cast<std::int64_t>(pids.size()); ++pid) {
        if (!pids.contains(pid)) {
            problems.push_back(prefix + "the outline's pids leave out " + std::to_string(pid) +
                               "; they run from 1 to the number of passages");
            break;
        }
    }
    // Export passages the outline never names; byName is sorted, so they come in name order.
    for (const auto& [name, passage] : byName) {
        if (!outlined.contains(name)) {
            problems.push_back(prefix + "\"" + passage->key + "\" is in the export but not in the outline");
        }
    }
    return problems;
}

namespace {

// The last and the first character of a text, as UTF-8.
std::string lastCharacter(const std::string& text) {
    // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte; for "aü", bytes 61 C3
    // BC, it stops at C3 and returns "ü". Empty text, or text of nothing but continuation bytes,
    // gives "".
    std::size_t start = text.size();
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) --start;
    return start > 0 ? text.substr(start - 1) : std::string();
}

std::string firstCharacter(const std::string& text) {
    // Takes the first byte and any continuation bytes after it.
    std::size_t end = text.empty() ? 0 : 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    return text.substr(0, end);
}

// A letter or digit (ASCII or a Latin-1 letter such as "ü"): a character
// that never touches a shown value without a blank between them.
bool isWordCharacter(const std::string& character) {
    // One byte counts when it is an ASCII letter or digit; two bytes count when led by 0xC3, the
    // range U+00C0 to U+00FF.
    if (character.size() == 1) return std::isalnum(static_cast<unsigned char>(character[0])) != 0;
    return character.size() == 2 && static_cast<unsigned char>(character[0]) == 0xC3;
}

}  // namespace

Problems checkInlineVariableSpacing(const outline::StoryOutline& outline, const ExportedStories& exported) {
    Problems problems;
    for (const auto& passage : exported.story(outline.story)) {
        const auto& elements = passage.logicElements;
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const auto* variable = std::get_if<Element::Variable>(&elements[i].value());
            if (!variable) continue;
            // Only text elements directly next to the variable matter; a neighbouring line break
            // or other element never glues.
            const auto* before = i > 0 ? std::get_if<Element::Text>(&elements[i - 1].value()) : nullptr;
            const auto* after = i + 1 < elements.size() ? std::get_if<Element::Text>(&elements[i + 1].value()) : nullptr;
            const bool gluedBefore = before && isWordCharacter(lastCharacter(before->text));
            const bool gluedAfter = after && isWordCharacter(firstCharacter(after->text));
            // When both sides touch, the message names the side before.
            if (gluedBefore || gluedAfter) {
                problems.push_back(exported.language + " story " + std::to_string(outline.story) + ", passage '" +
                                   passage.key + "': " + variable->name + " is glued to the word " +
                                   (gluedBefore ? "before" : "after") + " it (double the blank in the markup)");
            }
        }
    }
    return problems;
}

Problems checkCensus(const outline::StoryOutline& outline, const ExportedStories& exported) {
    Problems problems;
    std::map<std::string, std::int64_t> counted;
    const auto& passages = exported.story(outline.story);
    // The passage count is stored under the census word "passages", alongside the element words.
    counted["passages"] = static_cast<std::int64_t>(passages.size());
    for (const auto& passage : passages) {
        for (const auto& element : passage.logicElements) {
            if (const auto word = censusWord(element); !word.empty()) {
                ++counted[word];
            }
        }
    }
    for (const auto& census : outline.census) {
        // Only the census lines written for the export's language apply.
        if (census.language != exported.language) {
            continue;
        }
        for (const auto& [word, total] : census.totals) {
            // A word the export never yields counts as 0, since operator[] inserts it.
            const auto actual = counted[word];
            if (actual != total) {
                problems.push_back("story " + std::to_string(outline.story) + " " + exported.language + ": " +
                                   where(outline, census.line) + ": " + word + "=" + std::to_string(total) +
                                   ", the export has " + std::to_string(actual));
            }
        }
    }
    return problems;
}

bool hasDraftLines(const std::vector<TWNPassage>& passages) {
    for (const auto& passage : passages) {
        for (const auto& element : passage.logicElements) {
            const auto* text = std::get_if<Element::Text>(&element.value());
            // The text's first non-blank characters must be exactly "DRAFT: "; all-blank text is
            // skipped first so no search starts past the end.
            if (text && text->text.find_first_not_of(' ') != std::string::npos &&
                text->text.compare(text->text.find_first_not_of(' '), 7, "DRAFT: ") == 0) {
                return true;
            }
        }
    }
    return false;
}

Problems checkTextSizes(const outline::StoryOutline& outline, const ExportedStories& exported) {
    const auto& passages = exported.story(outline.story);
    // A single draft line anywhere in the story suspends the size checks for the whole story.
    if (hasDraftLines(passages)) {
        return {};
    }
    std::map<std::string, std::int64_t> measured;
    bool first = true;
    for (const auto& passage : passages) {
        for (const auto& element : passage.logicElements) {
            const auto* text = std::get_if<Element::Text>(&element.value());
            if (!text) {
                continue;
            }
            // Bytes and code points differ for non-ASCII text: "ü" is 2 bytes and 1 character.
            const auto bytes = static_cast<std::int64_t>(text->text.size());
            // Code points: every byte that does not continue a UTF-8 sequence.
            const auto chars = static_cast<std::int64_t>(std::count_if(
                text->text.begin(), text->text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
            measured["textbytes"] += bytes;
            measured["textchars"] += chars;
            // The first text sets the minimums directly; the maximums start from the 0 that
            // operator[] inserts.
            measured["textmin"] = first ? bytes : std::min(measured["textmin"], bytes);
            measured["textmax"] = std::max(measured["textmax"], bytes);
            measured["textcharsmin"] = first ? chars : std::min(measured["textcharsmin"], chars);
            measured["textcharsmax"] = std::max(measured["textcharsmax"], chars);
            first = false;
        }
    }
    Problems problems;
    for (const auto& census : outline.census) {
        if (census.language != exported.language) {
            continue;
        }
        for (const auto& [word, stated] : census.sizes) {
            // A stated word nothing measured reads as 0, as does every measure of a story without
            // text.
            const auto actual = measured[word];
            const bool total = word == "textbytes" || word == "textchars";
            // Totals may be off by up to a tenth of the stated value (stated 1000 accepts 900 to
            // 1100); minimums and maximums must match exactly.
            const bool fits = total ? std::abs(actual - stated) * 10 <= stated : actual == stated;
            if (!fits) {
                problems.push_back("story " + std::to_string(outline.story) + " " + exported.language + ": " +
                                   where(outline, census.line) + ": " + word + "=" + std::to_string(stated) +
                                   (total ? " (within 10 %)" : "") + ", the texts have " + std::to_string(actual));
            }
        }
    }
    return problems;
}

// Plain links and automatic switches both carry a link; other elements give null.
const TWNLink* linkOf(const TWNPassage::LogicElement& element) {
    if (const auto* l = std::get_if<Element::Link>(&element.value())) return &l->link;
    if (const auto* a = std::get_if<Element::AutoSwitchIf>(&element.value())) return &a->link;
    return nullptr;
}

Problems checkLinkTargets(const outline::StoryOutline& outline, const ExportedStories& exported,
                          Problems* pending) {
    Problems problems;
    Problems unsure;
    // Until every story from 0 to 14 is written, a missing target may still appear later, so such
    // links go aside instead of into the returned problems.
    auto& unresolved = exported.allStoriesWritten() ? problems : unsure;
    for (const auto& passage : exported.story(outline.story)) {
        for (const auto& element : passage.logicElements) {
            const TWNLink* link = linkOf(element);
            if (!link || exported.resolve(link->linkedPassageKey)) {
                continue;
            }
            const auto target = TWNPassage::splitKey(link->linkedPassageKey).name;
            // Targets the outline lists as knowingly unresolved are not reported.
            if (std::find(outline.unresolved.begin(), outline.unresolved.end(), target) == outline.unresolved.end()) {
                unresolved.push_back("story " + std::to_string(outline.story) + " " + exported.language + ": \"" +
                                     passage.key + "\" links to \"" + link->linkedPassageKey +
                                     "\", which no story holds");
            }
        }
    }
    // Set-aside links reach the caller only through pending; with a null pointer they are dropped.
    if (pending) {
        pending->insert(pending->end(), unsure.begin(), unsure.end());
    }
    return problems;
}

Problems compareLanguages(const outline::StoryOutline& outline, const ExportedStories& german,
                          const ExportedStories& english) {
    Problems problems;
    const auto prefix = "story " + std::to_string(outline.story) + ": ";
    for (const auto& passage : outline.passages) {
        // Passages found in one language only have nothing to compare.
        if (passage.onlyIn) {
            continue;
        }
        // The structure of the elements both languages hold, in order; a
        // passage whose element count differs from its outline is left to
        // the outline comparison.
        std::map<std::string, std::vector<std::string>> shared;
        for (const auto* exported : {&german, &english}) {
            // A missing passage or an element count that differs from the outline ends the loop,
            // leaving fewer than two entries in shared, so the passage is skipped.
            const auto* found = findByName(exported->story(outline.story), passage.name);
            if (!found || found->logicElements.size() != passage.elementsIn(exported->language).size()) {
                break;
            }
            auto& structures = shared[exported->language];
            std::size_t index = 0;
            // index follows the export's elements: it advances for every outline line standing in
            // this language, but only lines both languages share are recorded.
            for (const auto& line : passage.elements) {
                if (!line.standsIn(exported->language)) {
                    continue;
                }
                if (!line.onlyIn) {
                    structures.push_back(structure(found->logicElements[index]));
                }
                ++index;
            }
        }
        if (shared.size() != 2) {
            continue;
        }
        const auto& de = shared["DE"];
        const auto& en = shared["EN"];
        // Only the first difference per passage is reported.
        for (std::size_t i = 0; i < de.size() && i < en.size(); ++i) {
            if (de[i] != en[i]) {
                problems.push_back(prefix + where(outline, passage.line) + ": \"" + passage.name +
                                   "\" differs between the languages where the outline does not let it: DE " + de[i] +
                                   ", EN " + en[i]);
                break;
            }
        }
    }
    return problems;
}

std::string interfaceStringName(const std::string& textKey) {
    // A key that already begins with "$" is only uppercased ("$Abc" becomes "$ABC"); any other
    // gets the "$LOCALIZED" prefix ("hello" becomes "$LOCALIZEDHELLO").
    if (!textKey.empty() && textKey.front() == '$') {
        return upperCased(textKey);
    }
    return "$LOCALIZED" + upperCased(textKey);
}

std::map<std::string, std::string> interfaceStrings(const TWNPassage& passage, Problems& problems) {
    std::map<std::string, std::string> texts;
    std::map<std::string, std::string> spelling;
    // Every element apart from line breaks must set a variable to a string value; anything else is
    // reported and skipped.
    for (const auto& element : passage.logicElements) {
        if (std::holds_alternative<Element::NewLine>(element.value())) {
            continue;
        }
        const auto* setter = std::get_if<Element::VarSetter>(&element.value());
        const auto* assignment =
            setter ? std::get_if<TWNVarSetter::SetterOperator::SetTo>(&setter->setter.setterOperator.value()) : nullptr;
        const auto* text = assignment ? std::get_if<TWNValue::StringValue>(&assignment->value.value()) : nullptr;
        if (!text || !text->value) {
            problems.push_back(passage.key + ": " + element.asCode() + " is no setter of a text");
            continue;
        }
        // Keys are compared uppercased, as interfaceStringName names them.
        const auto name = upperCased(setter->setter.key);
        // spelling keeps the first writing of each key, so two writings that differ only in letter
        // case are reported.
        if (const auto [known, added] = spelling.emplace(name, setter->setter.key);
            !added && known->second != setter->setter.key) {
            problems.push_back(passage.key + ": " + known->second + " and " + setter->setter.key +
                               " differ only in letter case");
        }
        // The first text of a key is kept; setting it again to the same text is allowed, to a
        // different text is reported.
        if (const auto [known, added] = texts.emplace(name, *text->value); !added && known->second != *text->value) {
            problems.push_back(passage.key + ": " + setter->setter.key + " is set twice with different texts");
        }
    }
    return texts;
}

}  // namespace content_check
