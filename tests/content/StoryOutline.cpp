/*
 * Parses the plain-text outline of one story into a StoryOutline and finds outline files on disk.
 * parseOutline makes a fresh Reader, and its read loop numbers every raw line, strips comments and
 * hands each non-empty line to readLine. The first line must be "story N". Later lines are census,
 * passage or unresolved lines, or element lines that attach to the most recent passage. Any
 * malformed line throws OutlineError through fail, which puts the file and current line number
 * first. One table of element words serves element parsing, census name checks and word().
 */
#include "content/StoryOutline.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

namespace outline {

namespace {

using Kind = Element::Kind;

// Pairs each element kind with its outline word. readElement looks up word to kind here,
// readCensus checks item names against it, and word() looks up kind to word. The function-local
// static is built on first use.
const std::vector<std::pair<Kind, std::string>>& kindWords() {
    static const std::vector<std::pair<Kind, std::string>> table{
        {Kind::text, "text"},       {Kind::variable, "var"},       {Kind::newLine, "nl"},
        {Kind::condition, "if"},    {Kind::conditionEnd, "end"},   {Kind::setter, "set"},
        {Kind::answerLink, "link"}, {Kind::waitLink, "wait"},      {Kind::readMoreLink, "more"},
        {Kind::autoSwitch, "auto"}, {Kind::delay, "delay"},        {Kind::image, "image"},
        {Kind::sound, "sound"},     {Kind::music, "music"},        {Kind::command, "cmd"},
    };
    return table;
}

// compare is clipped to the length of s, so an s shorter than the prefix compares unequal rather
// than failing.
bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The first blank-separated word of `s` and the trimmed rest.
std::pair<std::string, std::string> splitWord(const std::string& s) {
    // Only a space separates, so a tab stays inside the word. For example, "link -> Other Place"
    // gives "link" and "-> Other Place".
    const auto blank = s.find(' ');
    if (blank == std::string::npos) {
        return {s, {}};
    }
    return {s.substr(0, blank), trimmed(s.substr(blank + 1))};
}

// Accepts only a string that from_chars consumes entirely: "12" gives 12, while "12a", "" and
// out-of-range values give nullopt. A leading '-' is accepted, so callers check ranges themselves.
std::optional<std::int64_t> readInteger(const std::string& s) {
    std::int64_t value = 0;
    const auto* end = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(s.data(), end, value);
    if (s.empty() || ec != std::errc{} || ptr != end) {
        return std::nullopt;
    }
    return value;
}

// The classic locale keeps '.' as the decimal point whatever the global locale is. Reaching eof is
// required so trailing text fails: "2.5" gives 2.5, while "2.5s" and "soon" give nullopt, as does
// a non-finite result.
std::optional<double> readNumber(const std::string& s) {
    if (s.empty()) {
        return std::nullopt;
    }
    std::istringstream in(s);
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    if (in.fail() || !in.eof() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// file_ only names the outline in messages, result_ collects what is read, and lineNumber_ counts
// raw lines. read moves result_ out, so one Reader serves a single read.
class Reader {
public:
    Reader(const std::filesystem::path& file) : file_(file) { result_.file = file; }

    // lineNumber_ is increased before blank and comment lines are skipped, so errors cite the line
    // as it stands in the file. If story is still -1 afterwards, no story line was seen, and that
    // is reported at the last line.
    StoryOutline read(const std::string& text) {
        std::istringstream in(text);
        std::string raw;
        while (std::getline(in, raw)) {
            ++lineNumber_;
            const auto line = withoutComment(raw);
            if (!line.empty()) {
                readLine(line);
            }
        }
        if (result_.story < 0) {
            fail("no 'story N' line");
        }
        return std::move(result_);
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw OutlineError(file_.string() + ":" + std::to_string(lineNumber_) + ": " + what);
    }

    // A trailing comment starts only at " # " with blanks on both sides, so a '#' without them
    // stays in the line. A line whose trimmed text begins with '#' is dropped whole.
    static std::string withoutComment(const std::string& raw) {
        auto line = raw;
        if (const auto hash = line.find(" # "); hash != std::string::npos) {
            line.erase(hash);
        }
        line = trimmed(line);
        if (startsWith(line, "#")) {
            return {};
        }
        return line;
    }

    // Until story is set, the only accepted line is "story N" with N from 0 to 14, e.g. "story 15"
    // fails. After that, a second story line is an error, and any first word other than the three
    // keywords is read as an element.
    void readLine(const std::string& line) {
        const auto [word, rest] = splitWord(line);
        if (result_.story < 0) {
            if (word != "story") {
                fail("the first line must be 'story N'");
            }
            const auto number = readInteger(rest);
            if (!number || *number < 0 || *number > 14) {
                fail("'story' needs a story number from 0 to 14");
            }
            result_.story = *number;
            return;
        }
        if (word == "story") {
            fail("a second 'story' line");
        }
        if (word == "census") {
            readCensus(rest);
        } else if (word == "passage") {
            readPassage(rest);
        } else if (word == "unresolved") {
            if (rest.empty()) {
                fail("'unresolved' needs a passage name");
            }
            // The name is kept whole, blanks included.
            result_.unresolved.push_back(rest);
        } else {
            readElement(line);
        }
    }

    // Each blank-separated item must read "<name>=<non-negative integer>", where the name is a
    // text size word, "passages" or an element word. Size words go to sizes and the rest to
    // totals, and a repeated name keeps its last value. For example, "DE passages=2 text=1" gives
    // totals {passages: 2, text: 1}.
    void readCensus(const std::string& rest) {
        const auto [language, totals] = splitWord(rest);
        if (std::find(languages().begin(), languages().end(), language) == languages().end()) {
            fail("'census' needs the language DE or EN");
        }
        Census census{language, {}, {}, lineNumber_};
        std::istringstream in(totals);
        std::string item;
        while (in >> item) {
            const auto equals = item.find('=');
            const auto name = item.substr(0, equals);
            const bool size = std::find(textSizeWords().begin(), textSizeWords().end(), name) != textSizeWords().end();
            const bool known = size || name == "passages" ||
                               std::any_of(kindWords().begin(), kindWords().end(),
                                           [&](const auto& entry) { return entry.second == name; });
            // Starting below zero makes a missing '=' or an unreadable number fail the same check
            // as a negative total, e.g. "text" alone.
            std::int64_t total = -1;
            if (equals != std::string::npos) {
                total = readInteger(item.substr(equals + 1)).value_or(-1);
            }
            if (!known || total < 0) {
                fail("census item '" + item + "' is not <element word>=<total>");
            }
            (size ? census.sizes : census.totals)[name] = total;
        }
        // A census line holding only a language is rejected.
        if (census.totals.empty() && census.sizes.empty()) {
            fail("'census' without totals");
        }
        result_.census.push_back(std::move(census));
    }

    // Accepted forms are "passage <pid> <name>", "passage DE|EN <pid> <name>" for one language
    // only, and "passage DE=<pid> EN=<pid> <name>". The last form needs DE before EN and cannot
    // follow a language word.
    void readPassage(const std::string& rest) {
        Passage passage;
        passage.line = lineNumber_;
        auto [first, remainder] = splitWord(rest);
        if (first == "DE" || first == "EN") {
            passage.onlyIn = first;
            std::tie(first, remainder) = splitWord(remainder);
        }
        if (startsWith(first, "DE=")) {
            // "DE=13 EN=12 Name": the pid differs between the exports.
            const auto [second, name] = splitWord(remainder);
            const auto de = readInteger(first.substr(3));
            const auto en = startsWith(second, "EN=") ? readInteger(second.substr(3)) : std::nullopt;
            if (!de || !en || passage.onlyIn) {
                fail("a passage line with pids per language reads 'passage DE=<pid> EN=<pid> <name>'");
            }
            passage.pidByLanguage = {{"DE", *de}, {"EN", *en}};
            remainder = name;
        } else {
            const auto pid = readInteger(first);
            if (!pid) {
                fail("'passage' needs a pid");
            }
            // A single pid is given to every language the passage stands in, so "passage DE 2
            // DEBUG" gives {DE: 2} and "passage 1 A" gives {DE: 1, EN: 1}.
            for (const auto& language : languages()) {
                if (!passage.onlyIn || *passage.onlyIn == language) {
                    passage.pidByLanguage[language] = *pid;
                }
            }
        }
        for (const auto& [language, pid] : passage.pidByLanguage) {
            if (pid < 1) {
                fail("pids count from 1");
            }
        }
        if (remainder.empty()) {
            fail("'passage' needs a name");
        }
        // The name is the rest of the line, blanks included, e.g. "Drück mich!".
        passage.name = remainder;
        result_.passages.push_back(std::move(passage));
    }

    // Element lines belong to the last passage read, so none may come before the first passage. A
    // "DE:" or "EN:" prefix limits the line to that language and must not contradict a passage
    // already limited to the other one.
    void readElement(const std::string& line) {
        if (result_.passages.empty()) {
            fail("an element line before the first 'passage' line");
        }
        Element element;
        element.line = lineNumber_;
        auto body = line;
        if (startsWith(body, "DE:") || startsWith(body, "EN:")) {
            element.onlyIn = body.substr(0, 2);
            body = trimmed(body.substr(3));
        }
        const auto& passage = result_.passages.back();
        if (element.onlyIn && passage.onlyIn && element.onlyIn != passage.onlyIn) {
            fail("a " + *element.onlyIn + " line in a passage only " + *passage.onlyIn + " holds");
        }
        const auto [word, rest] = splitWord(body);
        const auto entry = std::find_if(kindWords().begin(), kindWords().end(),
                                        [&](const auto& e) { return e.second == word; });
        if (entry == kindWords().end()) {
            fail("unknown element '" + word + "'");
        }
        element.kind = entry->first;
        switch (element.kind) {
            case Kind::text:
            case Kind::newLine:
            case Kind::conditionEnd:
                if (!rest.empty()) {
                    fail("'" + word + "' takes nothing after it");
                }
                break;
            case Kind::variable:
                if (!startsWith(rest, "$") || rest.find(' ') != std::string::npos) {
                    fail("'var' needs one variable name beginning with '$'");
                }
                element.argument = rest;
                break;
            case Kind::condition:
            case Kind::setter:
                if (rest.empty()) {
                    fail("'" + word + "' needs its markup");
                }
                element.argument = rest;
                break;
            case Kind::answerLink:
            case Kind::readMoreLink:
                element.argument = linkTarget(rest);
                break;
            // The arrow of a wait line needs no blanks around it, and the text before it must read
            // as a number. For example, "12.5 -> Next" gives 12.5 minutes and target "Next".
            // Without an arrow, substr(0, npos) takes the whole rest, and the arrow check still
            // fails.
            case Kind::waitLink: {
                const auto arrow = rest.find("->");
                const auto minutes = readNumber(trimmed(rest.substr(0, arrow)));
                if (arrow == std::string::npos || !minutes) {
                    fail("a wait line reads 'wait <minutes> -> <target>'");
                }
                element.number = *minutes;
                element.argument = linkTarget(rest.substr(arrow));
                break;
            }
            // Unlike wait, this looks for " -> " with blanks, and the first one splits. For
            // example, "$AUTORisky > 50 -> Bold" gives the detail "$AUTORisky > 50" and target
            // "Bold". Taking from arrow + 1 keeps "-> Bold", so linkTarget finds its arrow.
            case Kind::autoSwitch: {
                const auto arrow = rest.find(" -> ");
                if (arrow == std::string::npos || trimmed(rest.substr(0, arrow)).empty()) {
                    fail("an automatic switch reads 'auto <condition> -> <target>'");
                }
                element.detail = trimmed(rest.substr(0, arrow));
                element.argument = linkTarget(rest.substr(arrow + 1));
                break;
            }
            case Kind::delay: {
                // Any finite number passes, negative ones included, e.g. "delay -1".
                const auto seconds = readNumber(rest);
                if (!seconds) {
                    fail("'delay' needs a number of seconds");
                }
                element.number = *seconds;
                break;
            }
            case Kind::image:
            case Kind::sound:
            case Kind::music:
                if (rest.empty()) {
                    fail("'" + word + "' needs a file name");
                }
                element.argument = rest;
                break;
            case Kind::command: {
                // The value is the trimmed rest after the name and may be empty. For example,
                // `ButtonType "GreenSmall"` keeps the quotes in detail.
                const auto [name, value] = splitWord(rest);
                if (name.empty()) {
                    fail("'cmd' needs a command name");
                }
                element.argument = name;
                element.detail = value;
                break;
            }
        }
        result_.passages.back().elements.push_back(std::move(element));
    }

    // The text must begin with "->". The target is the trimmed remainder and may contain blanks,
    // e.g. "Other Place".
    std::string linkTarget(const std::string& text) const {
        if (!startsWith(text, "->")) {
            fail("a link line needs '-> <target>'");
        }
        const auto target = trimmed(text.substr(2));
        if (target.empty()) {
            fail("a link without a target");
        }
        return target;
    }

    std::filesystem::path file_;
    StoryOutline result_;
    int lineNumber_ = 0;
};

}  // namespace

// Carriage returns are stripped too, which covers CRLF files that readOutline passes through
// unchanged. An all-blank string gives "".
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

const std::vector<std::string>& textSizeWords() {
    static const std::vector<std::string> words{"textbytes", "textmin",      "textmax",
                                                "textchars", "textcharsmin", "textcharsmax"};
    return words;
}

// Linear search of the kind table. It gives "?" for a kind the table lacks.
std::string word(Element::Kind kind) {
    for (const auto& [k, w] : kindWords()) {
        if (k == kind) {
            return w;
        }
    }
    return "?";
}

// Returns copies of the elements standing in the language: all unprefixed ones plus those prefixed
// with it.
std::vector<Element> Passage::elementsIn(const std::string& language) const {
    std::vector<Element> result;
    for (const auto& element : elements) {
        if (element.standsIn(language)) {
            result.push_back(element);
        }
    }
    return result;
}

// Returns pointers into passages, which stay valid only while that vector is unchanged and the
// outline lives.
std::vector<const Passage*> StoryOutline::passagesIn(const std::string& language) const {
    std::vector<const Passage*> result;
    for (const auto& passage : passages) {
        if (passage.standsIn(language)) {
            result.push_back(&passage);
        }
    }
    return result;
}

StoryOutline parseOutline(const std::string& text, const std::filesystem::path& file) {
    return Reader(file).read(text);
}

// The binary read keeps bytes unchanged. The whole text is parsed at once, and a file that cannot
// be opened throws OutlineError.
StoryOutline readOutline(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw OutlineError(file.string() + ": cannot be read");
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parseOutline(text.str(), file);
}

// Only the directory's own entries are examined, not subdirectories. A regular file must be named
// exactly "story", two characters that read as an integer, then ".txt", 11 characters in all, e.g.
// "story03.txt". A missing directory gives an empty list. The fixed width makes path order follow
// story number.
std::vector<std::filesystem::path> outlineFiles(const std::filesystem::path& outlineDir) {
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::is_directory(outlineDir)) {
        return files;
    }
    for (const auto& entry : std::filesystem::directory_iterator(outlineDir)) {
        const auto name = entry.path().filename().string();
        if (entry.is_regular_file() && name.size() == 11 && startsWith(name, "story") &&
            name.substr(7) == ".txt" && readInteger(name.substr(5, 2))) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace outline
