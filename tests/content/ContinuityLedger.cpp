/*
 * Reads the tab-separated continuity ledgers and holds them to the exported stories and to the
 * recorded plays. readLedger turns text into rows that keep their file line and collects malformed
 * lines as problems; each check then takes a Ledger with an ExportedStories or a WalkReport and
 * returns messages. The battery checks parse row values with batteryValue and compare them with
 * the percentages batteryFigures finds in passage texts. The two play checks carry a battery level
 * or a set of known facts from display to display until nothing changes, then replay every display
 * once more, only now collecting problems.
 */
#include "content/ContinuityLedger.hpp"

#include <algorithm>
#include <charconv>
#include <deque>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "content/SpellingCheck.hpp"

namespace content_check {

namespace {

// Splits on every tab and keeps empty fields, so "a\t\tb" gives {"a", "", "b"}, a trailing tab
// gives a trailing empty field, and a line without tabs gives one field.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    return fields;
}

// The whole text must be the number: "12" gives 12, while "12a" (rest stops short of end), "" and
// a value beyond int64 give nullopt; from_chars takes a leading '-' but no '+' or spaces.
std::optional<std::int64_t> integer(const std::string& text) {
    std::int64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || rest != end || text.empty()) return std::nullopt;
    return value;
}

// The head of each message, e.g. "DE story 3 'Tor': " for language "DE", story 3 and passage
// "Tor".
std::string prefix(const std::string& language, std::int64_t story, const std::string& passage) {
    return language + " story " + std::to_string(story) + " '" + passage + "': ";
}

// Ledger rows name passages by this name alone, so export keys are reduced to it before comparing.
std::string nameOf(const std::string& key) { return TWNPassage::splitKey(key).name; }

// The number words up to a hundred that a battery figure is written with.
const std::map<std::string, int>& numberWords(const std::string& language) {
    // Both tables are built once, on first call, and the returned reference stays valid; a
    // compound such as "fünfundzwanzig" is not in them and so yields no figure.
    static const std::map<std::string, int> english{
        {"zero", 0},     {"one", 1},        {"two", 2},       {"three", 3},     {"four", 4},       {"five", 5},
        {"six", 6},      {"seven", 7},      {"eight", 8},     {"nine", 9},      {"ten", 10},       {"eleven", 11},
        {"twelve", 12},  {"thirteen", 13},  {"fourteen", 14}, {"fifteen", 15},  {"sixteen", 16},   {"seventeen", 17},
        {"eighteen", 18}, {"nineteen", 19}, {"twenty", 20},   {"thirty", 30},   {"forty", 40},     {"fifty", 50},
        {"sixty", 60},   {"seventy", 70},   {"eighty", 80},   {"ninety", 90},   {"hundred", 100}};
    static const std::map<std::string, int> german{
        {"null", 0},       {"ein", 1},        {"eins", 1},      {"zwei", 2},       {"drei", 3},
        {"vier", 4},       {"fünf", 5},       {"sechs", 6},     {"sieben", 7},     {"acht", 8},
        {"neun", 9},       {"zehn", 10},      {"elf", 11},      {"zwölf", 12},     {"dreizehn", 13},
        {"vierzehn", 14},  {"fünfzehn", 15},  {"sechzehn", 16}, {"siebzehn", 17},  {"achtzehn", 18},
        {"neunzehn", 19},  {"zwanzig", 20},   {"dreißig", 30},  {"vierzig", 40},   {"fünfzig", 50},
        {"sechzig", 60},   {"siebzig", 70},   {"achtzig", 80},  {"neunzig", 90},   {"hundert", 100}};
    // Any language other than "DE" is read with the English words.
    return language == "DE" ? german : english;
}

// Because every byte of 0x80 or above counts, the backward scan in batteryFigures needs
// punctuationBefore to stop at multi-byte quotes and dashes.
bool isWordByte(unsigned char c) {
    // Letters and digits; bytes of a multi-byte character count as letters
    // ("fünf"), but not the typographic punctuation around a word.
    return std::isalnum(c) != 0 || c >= 0x80;
}

// A blank before the unit: space, no-break space or narrow no-break space.
std::size_t blankBefore(const std::string& text, std::size_t end) {
    // Returns the blank's length in bytes so the caller can step back over exactly one blank; for
    // "12 %" with end at '%' this is 1, for "12%" it is 0.
    if (end >= 1 && text[end - 1] == ' ') return 1;
    if (end >= 2 && text.compare(end - 2, 2, "\xC2\xA0") == 0) return 2;
    if (end >= 3 && text.compare(end - 3, 3, "\xE2\x80\xAF") == 0) return 3;
    return 0;
}

// The typographic quotes and dashes that may stand right before a number.
bool punctuationBefore(const std::string& text, std::size_t at, std::size_t& length) {
    // Every mark is three bytes long, hence the fixed size; the first match sets length and ends
    // the search.
    for (const char* mark : {"\xE2\x80\x9C", "\xE2\x80\x9E", "\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x93"}) {
        const std::size_t size = 3;
        if (at >= size && text.compare(at - size, size, mark) == 0) {
            length = size;
            return true;
        }
    }
    return false;
}

}  // namespace

// A linear scan that returns the first matching row, or nullptr when there is none; a later
// duplicate is never returned.
const LedgerRow* Ledger::find(std::int64_t story, const std::string& passage) const {
    for (const auto& row : rows) {
        if (row.story == story && row.passage == passage) return &row;
    }
    return nullptr;
}

// Problems name the file and its physical line; the header must come before any row, and rows are
// accepted only after it.
Ledger readLedger(const std::string& text, const std::string& file) {
    Ledger ledger;
    ledger.file = file;
    std::istringstream in(text);
    bool header = false;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before any line is skipped, so comment and blank lines keep messages pointing at
        // the real line of the file.
        ++number;
        // Drops the carriage return of CRLF files, which std::getline leaves in place.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const auto fields = splitTabs(line);
        const std::string where = file + ":" + std::to_string(number) + ": ";
        if (!header) {
            header = true;
            // Only the exact three names in this order pass; a wrong header is still taken as the
            // header, so the rows after it are read and checked.
            if (fields != std::vector<std::string>{"story", "passage", "value"}) {
                ledger.problems.push_back(where + "the header must name the columns story, passage, value");
            }
            continue;
        }
        // A line with other than three fields gets no story and is reported below like a bad
        // number.
        const auto story = fields.size() == 3 ? integer(fields[0]) : std::nullopt;
        // Stories run from 0 to 14, so "15\tTor\t40" is reported and not kept.
        if (!story || *story < 0 || *story > 14 || fields[1].empty() || fields[2].empty()) {
            ledger.problems.push_back(where + "not a row of story (0 to 14), passage and value");
            continue;
        }
        ledger.rows.push_back({*story, fields[1], fields[2], number});
    }
    if (!header) ledger.problems.push_back(file + ": no header line");
    return ledger;
}

// Binary mode keeps the carriage returns for readLedger to strip; an unreadable file gives a
// ledger without rows and a single problem that names the full path.
Ledger readLedgerFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Ledger ledger;
        ledger.file = file.filename().string();
        ledger.problems.push_back(file.string() + ": cannot be read");
        return ledger;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return readLedger(text.str(), file.filename().string());
}

Problems checkLedgerPassages(const Ledger& ledger, const ExportedStories& exported, bool oncePerPassage) {
    Problems problems;
    std::set<std::tuple<std::int64_t, std::string, std::string>> seen;
    for (const auto& row : ledger.rows) {
        const std::string where = ledger.file + ":" + std::to_string(row.line) + ": ";
        // With oncePerPassage the value slot is empty, so rows (3, 'Tor', "a") and (3, 'Tor', "b")
        // clash; without it only a repeated value clashes. A duplicate is still checked against
        // the export below.
        if (!seen.insert({row.story, row.passage, oncePerPassage ? std::string() : row.value}).second) {
            problems.push_back(where + "story " + std::to_string(row.story) + " '" + row.passage + "' stands twice");
        }
        const auto& passages = exported.story(row.story);
        // The passage is looked for by name among the passages the export gives for the row's
        // story.
        if (std::none_of(passages.begin(), passages.end(),
                         [&](const TWNPassage& passage) { return nameOf(passage.key) == row.passage; })) {
            problems.push_back(where + exported.language + " story " + std::to_string(row.story) +
                               " holds no passage '" + row.passage + "'");
        }
    }
    return problems;
}

// Lowercases ASCII bytes only, so "Prozent", "PERCENT" and "Fünf" become "prozent", "percent" and
// "fünf" while multi-byte letters stay as they are.
std::vector<int> batteryFigures(const std::string& original, const std::string& language) {
    std::string text = original;
    for (auto& c : text) {
        if (static_cast<unsigned char>(c) < 0x80) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const auto& words = numberWords(language);
    std::vector<int> figures;
    for (std::size_t at = 0; at < text.size(); ++at) {
        std::size_t unit = 0;
        if (text[at] == '%') unit = 1;
        for (const char* name : {"percent", "prozent"}) {
            const std::string word(name);
            // A unit word must stand alone, so "percentage" or "xpercent" give no unit; a '%'
            // needs no such check.
            if (text.compare(at, word.size(), word) == 0 &&
                (at + word.size() == text.size() || !isWordByte(static_cast<unsigned char>(text[at + word.size()]))) &&
                (at == 0 || !isWordByte(static_cast<unsigned char>(text[at - 1])))) {
                unit = word.size();
            }
        }
        if (unit == 0) continue;
        // The word right before the unit, with at most one blank between
        // ("12%", "12 %", "twelve percent").
        std::size_t end = at;
        end -= blankBefore(text, end);
        std::size_t start = end;
        // Walks back over word bytes to the start of the number; for "“12%" the scan stops after
        // the quote, giving "12" and not the quote's bytes plus "12".
        while (start > 0 && isWordByte(static_cast<unsigned char>(text[start - 1]))) {
            std::size_t mark = 0;
            if (punctuationBefore(text, start, mark)) break;
            --start;
        }
        // The word can be empty (a unit at the start of the text, or two blanks before it); it
        // then matches neither digits nor a number word and gives no figure.
        const std::string word = text.substr(start, end - start);
        if (const auto digits = integer(word)) {
            figures.push_back(static_cast<int>(*digits));
        } else if (const auto found = words.find(word); found != words.end()) {
            figures.push_back(found->second);
        }
        // Skips the rest of the unit so "percent" is not scanned again: for "twelve percent" the
        // unit starts at 7, the word is "twelve", and at moves on to 13, then 14 past the end.
        at += unit - 1;
    }
    return figures;
}

// "charge 80" gives level 80 with charge set, "80" gives level 80 without it; "charge80", "-5" and
// "101" give nullopt.
std::optional<BatteryValue> batteryValue(const std::string& value) {
    BatteryValue result;
    std::string number = value;
    if (value.rfind("charge ", 0) == 0) {
        result.charge = true;
        number = value.substr(7);
    }
    const auto level = integer(number);
    if (!level || *level < 0 || *level > 100) return std::nullopt;
    result.level = static_cast<int>(*level);
    return result;
}

Problems checkBatteryFigures(const Ledger& battery, const ExportedStories& exported) {
    Problems problems;
    for (const auto& row : battery.rows) {
        // Bad values are reported here once; the passage loop below skips their rows so they are
        // not reported again.
        if (!batteryValue(row.value)) {
            problems.push_back(battery.file + ":" + std::to_string(row.line) + ": '" + row.value +
                               "' is no battery level (N or \"charge N\", N from 0 to 100)");
        }
    }
    for (const auto& [story, passages] : exported.byStory) {
        for (const auto& passage : passages) {
            const auto name = nameOf(passage.key);
            std::vector<int> figures;
            // The figures of all of a passage's readable texts are gathered in order, so a passage
            // is judged on everything it shows.
            for (const auto& text : readableTexts(passage)) {
                const auto found = batteryFigures(text, exported.language);
                figures.insert(figures.end(), found.begin(), found.end());
            }
            const auto* row = battery.find(story, name);
            std::string stated;
            for (const int figure : figures) stated += (stated.empty() ? "" : ", ") + std::to_string(figure);
            // A passage without a row is fine as long as it states no percentage.
            if (!row) {
                if (!figures.empty()) {
                    problems.push_back(prefix(exported.language, story, name) + "states " + stated +
                                       " percent, which the battery ledger does not list");
                }
                continue;
            }
            const auto parsed = batteryValue(row->value);
            if (!parsed) continue;
            const int level = parsed->level;
            const bool charge = parsed->charge;
            // A row, even a charge row, needs at least one stated figure in its passage.
            if (figures.empty()) {
                problems.push_back(prefix(exported.language, story, name) + "states no percentage, the ledger has " +
                                   row->value);
                continue;
            }
            // A charge row accepts every figure up to its level ("charge 80" takes 20 and 80 but
            // not 90); a plain row of 40 accepts only 40.
            const bool fits = std::all_of(figures.begin(), figures.end(),
                                          [&](int figure) { return charge ? figure <= level : figure == level; });
            if (!fits) {
                problems.push_back(prefix(exported.language, story, name) + "states " + stated +
                                   " percent, the ledger has " + row->value);
            }
        }
    }
    return problems;
}

Problems checkBatteryAlongPlays(const Ledger& battery, const WalkReport& plays, const std::string& language) {
    // The lowest level a play can bring into each display, and the passage
    // that stated it; a charge lets the level start again.
    struct Level {
        // The maximum stands for no figure seen yet, so the first figure a play meets can never
        // count as a rise.
        int value = std::numeric_limits<int>::max();
        std::string from;
    };
    // Keys take the form "name§§§story" to match the passage keys of the displays; unparsable rows
    // are left out, and a later row for the same passage overwrites an earlier one.
    std::map<std::string, BatteryValue> byKey;
    for (const auto& row : battery.rows) {
        if (const auto value = batteryValue(row.value)) {
            byKey[row.passage + "§§§" + std::to_string(row.story)] = *value;
        }
    }
    const auto& displays = plays.displays;
    std::vector<Level> incoming(displays.size());
    // Runs a display's passages from the level coming in; reports a rise
    // when `problems` is given.
    auto run = [&](std::size_t d, Problems* problems) {
        Level level = incoming[d];
        for (const auto& key : displays[d].passages) {
            const auto found = byKey.find(key);
            if (found == byKey.end()) continue;
            const BatteryValue& value = found->second;
            // Incoming 60 from passage A, then a row of 70 is reported as a rise; a row of "charge
            // 90" is never reported.
            if (!value.charge && value.level > level.value && problems) {
                const auto split = TWNPassage::splitKey(key);
                const auto from = TWNPassage::splitKey(level.from);
                problems->push_back(prefix(language, split.storyId, split.name) + "the battery is at " +
                                    std::to_string(value.level) + " percent, but a play comes there from story " +
                                    std::to_string(from.storyId) + " '" + from.name + "' at " +
                                    std::to_string(level.value) + " percent without a charge");
            }
            // A charge row sets the level even upward and becomes the new source; a plain row only
            // ever lowers it, e.g. 90 from a charge, then 85.
            if (value.charge || value.level < level.value) level = {value.level, key};
        }
        return level;
    };
    std::deque<std::size_t> queue;
    std::vector<bool> queued(displays.size(), false);
    // Every display once, since any may state a first figure; then those
    // whose incoming level fell.
    for (std::size_t d = 0; d < displays.size(); ++d) {
        queue.push_back(d);
        queued[d] = true;
    }
    // incoming[next] is replaced only by a strictly lower value, and every value comes from a
    // ledger level, so each display's incoming level can fall only finitely often and the loop
    // ends.
    while (!queue.empty()) {
        const std::size_t d = queue.front();
        queue.pop_front();
        queued[d] = false;
        // No problems are collected while the levels are still falling, so no rise is reported
        // against a level that has not settled.
        const Level out = run(d, nullptr);
        for (const std::size_t next : displays[d].next) {
            // The source passage travels with the level, so a later message can name where the
            // lower figure came from.
            if (out.value < incoming[next].value) {
                incoming[next] = out;
                if (!queued[next]) {
                    queued[next] = true;
                    queue.push_back(next);
                }
            }
        }
    }
    Problems problems;
    std::set<std::string> reported;
    // Every display is run once more from its settled incoming level; the same message from
    // several displays is kept only once, in first-found order.
    for (std::size_t d = 0; d < displays.size(); ++d) {
        Problems found;
        run(d, &found);
        for (auto& problem : found) {
            if (reported.insert(problem).second) problems.push_back(std::move(problem));
        }
    }
    return problems;
}

// Anything after the first ": " is a note and is dropped; "known door-code: told at the gate"
// gives the fact "door-code" without a condition and with establishes unset.
std::optional<FactRow> factRow(const std::string& value) {
    FactRow row;
    std::string rest = value.substr(0, value.find(": "));
    if (rest.rfind("establishes ", 0) == 0) {
        row.establishes = true;
        rest.erase(0, std::string("establishes ").size());
    } else if (rest.rfind("known ", 0) == 0) {
        rest.erase(0, std::string("known ").size());
    } else {
        return std::nullopt;
    }
    // The text after the first " if " is wrapped as "(if: ...)" so it parses as markup; a
    // condition that does not parse makes the whole row invalid.
    if (const auto condition = rest.find(" if "); condition != std::string::npos) {
        row.condition = TWNCondition::fromMarkup("(if: " + rest.substr(condition + 4) + ")");
        if (!row.condition) return std::nullopt;
        rest.resize(condition);
    }
    // A fact must be nonempty ASCII letters, digits and hyphens, so "door code" with its space is
    // rejected.
    const bool word = !rest.empty() && std::all_of(rest.begin(), rest.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-';
    });
    if (!word) return std::nullopt;
    row.fact = rest;
    return row;
}

std::set<std::string> factVariables(const Ledger& facts) {
    std::set<std::string> variables;
    for (const auto& row : facts.rows) {
        if (const auto parsed = factRow(row.value); parsed && parsed->condition) {
            variables.insert(parsed->condition->variableKey);
        }
    }
    return variables;
}

// Two passes, so a "known" row may come in the file before the row that establishes its fact;
// unparsable rows are reported once and skipped in the second pass.
Problems checkFactRows(const Ledger& facts) {
    Problems problems;
    std::set<std::string> established;
    for (const auto& row : facts.rows) {
        const auto parsed = factRow(row.value);
        if (!parsed) {
            problems.push_back(facts.file + ":" + std::to_string(row.line) + ": '" + row.value +
                               "' is no fact row (\"establishes <fact>\" or \"known <fact>\", then \" if "
                               "<condition>\" and \": <note>\" if need be)");
        } else if (parsed->establishes) {
            established.insert(parsed->fact);
        }
    }
    for (const auto& row : facts.rows) {
        const auto parsed = factRow(row.value);
        if (parsed && !parsed->establishes && !established.contains(parsed->fact)) {
            problems.push_back(facts.file + ":" + std::to_string(row.line) + ": no row establishes '" + parsed->fact +
                               "'");
        }
    }
    return problems;
}

Problems checkFactsAlongPlays(const Ledger& facts, const WalkReport& plays, const std::string& language) {
    // The facts by number, and each passage's rows in ledger order.
    std::map<std::string, std::size_t> factIds;
    std::vector<std::string> factNames;
    std::map<std::string, std::vector<FactRow>> byKey;
    for (const auto& row : facts.rows) {
        auto parsed = factRow(row.value);
        if (!parsed) continue;
        // Ids follow the order of first appearance and index the Known vectors; byKey keeps each
        // passage's rows in ledger order.
        if (factIds.emplace(parsed->fact, factNames.size()).second) factNames.push_back(parsed->fact);
        byKey[row.passage + "§§§" + std::to_string(row.story)].push_back(std::move(*parsed));
    }
    using Known = std::vector<bool>;
    // Whether the row's condition holds for some (any) or for every value
    // the display leaves its variable.
    auto holds = [](const FactRow& row, const Display& display, bool every) {
        // A row without a condition always holds.
        if (!row.condition) return true;
        const auto found = display.followed.find(row.condition->variableKey);
        // A variable the display does not follow lets a "known" row count as possible but never
        // lets an "establishes" row count.
        if (found == display.followed.end()) return !every;
        bool some = false;
        bool all = true;
        // A value without content stands for an unset variable and is tested with empty variables;
        // with no values at all, every is true and some is false.
        for (const auto& value : found->second) {
            TWNVariables variables;
            if (value) variables.emplace(row.condition->variableKey, *value);
            const bool result = row.condition->evaluate(variables);
            some = some || result;
            all = all && result;
        }
        return every ? all : some;
    };
    // Runs a display's passages from the facts known coming in; reports a
    // fact taken as known too early when `problems` is given.
    const auto& displays = plays.displays;
    // known is taken by copy, changed and returned, so the caller's incoming set is left as it
    // was.
    auto run = [&](std::size_t d, Known known, Problems* problems) {
        for (const auto& key : displays[d].passages) {
            const auto found = byKey.find(key);
            if (found == byKey.end()) continue;
            // All of a passage's "known" rows are checked before any of its "establishes" rows
            // apply, so a passage cannot take as known a fact it only establishes itself.
            for (const auto& row : found->second) {
                const std::size_t id = factIds.at(row.fact);
                if (!row.establishes && problems && !known[id] && holds(row, displays[d], false)) {
                    const auto split = TWNPassage::splitKey(key);
                    problems->push_back(prefix(language, split.storyId, split.name) + "takes '" + row.fact +
                                        "' as known, but a play comes there without a passage that established it");
                }
            }
            for (const auto& row : found->second) {
                if (row.establishes && holds(row, displays[d], true)) known[factIds.at(row.fact)] = true;
            }
        }
        return known;
    };
    // What every play into a display has established: all facts until a
    // way in says less, none where a play begins.
    std::vector<Known> incoming(displays.size(), Known(factNames.size(), true));
    for (const std::size_t first : plays.firstDisplays) incoming[first].assign(factNames.size(), false);
    std::deque<std::size_t> queue;
    // Set to true because every display is already in the queue below.
    std::vector<bool> queued(displays.size(), true);
    for (std::size_t d = 0; d < displays.size(); ++d) queue.push_back(d);
    while (!queue.empty()) {
        const std::size_t d = queue.front();
        queue.pop_front();
        queued[d] = false;
        const Known out = run(d, incoming[d], nullptr);
        for (const std::size_t next : displays[d].next) {
            bool changed = false;
            // Clears each fact the way out lacks; bits only ever turn from true to false, so the
            // loop ends.
            for (std::size_t f = 0; f < out.size(); ++f) {
                if (incoming[next][f] && !out[f]) {
                    incoming[next][f] = false;
                    changed = true;
                }
            }
            if (changed && !queued[next]) {
                queued[next] = true;
                queue.push_back(next);
            }
        }
    }
    Problems problems;
    std::set<std::string> reported;
    // As with the battery, a final run per display from its settled incoming facts collects the
    // problems, each distinct message kept once.
    for (std::size_t d = 0; d < displays.size(); ++d) {
        Problems found;
        run(d, incoming[d], &found);
        for (auto& problem : found) {
            if (reported.insert(problem).second) problems.push_back(std::move(problem));
        }
    }
    return problems;
}

}  // namespace content_check
