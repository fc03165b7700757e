// The continuity ledger: content/continuity/*.tsv, one table per thread that
// runs across the stories (the boy, the battery, the time of day, ...). Each
// row names a passage by story number and passage name and gives the value
// the thread has there. The battery table is held to the exports: the
// figures the texts state, and the order in which the plays show them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "content/ContentChecks.hpp"
#include "content/StoryWalker.hpp"
#include "story/engine/TWNCondition.hpp"

namespace content_check {

struct LedgerRow {
    std::int64_t story = 0;
    std::string passage;
    std::string value;
    int line = 0;
};

struct Ledger {
    std::string file;  // for the messages
    std::vector<LedgerRow> rows;
    Problems problems;  // lines that are no row

    const LedgerRow* find(std::int64_t story, const std::string& passage) const;
};

// Tab-separated: "story", "passage", "value"; lines beginning "#" are
// comments, the first other line is the header naming the three columns.
Ledger readLedger(const std::string& text, const std::string& file);
Ledger readLedgerFile(const std::filesystem::path& file);

// Every row names a passage the story holds in the export, once (with
// `oncePerPassage` false: a passage may stand in several rows, each with a
// value of its own).
Problems checkLedgerPassages(const Ledger& ledger, const ExportedStories& exported, bool oncePerPassage = true);

// The battery percentages a text states: a number, in digits or as a word
// of the language ("five", "zwölf"), right before "percent", "Prozent" or
// "%".
std::vector<int> batteryFigures(const std::string& text, const std::string& language);

// A battery row's value: the level the passage states, or "charge N" where
// the phone charges up to N.
struct BatteryValue {
    int level = 0;
    bool charge = false;
};
std::optional<BatteryValue> batteryValue(const std::string& value);

// Each passage states exactly its row's level (a charge row: figures up to
// its level), and a passage without a row states no percentage.
Problems checkBatteryFigures(const Ledger& battery, const ExportedStories& exported);

// Along the plays (a walk with recordPlays) the level never rises but out of
// a charge row.
Problems checkBatteryAlongPlays(const Ledger& battery, const WalkReport& plays, const std::string& language);

// The facts table (facts.tsv): what a player must have been told before a
// text may take it as known. A row's value is "establishes <fact>" (the
// passage tells the player) or "known <fact>" (its text takes the fact as
// told), then optionally " if <condition>" (only on the plays on which the
// condition holds as the display showing the passage opens, i.e. before the
// setters of its read-more chain; written as in the markup) and ": <note>".
// A fact is one word of letters, digits and hyphens.
struct FactRow {
    bool establishes = false;
    std::string fact;
    std::optional<TWNCondition> condition;
};
std::optional<FactRow> factRow(const std::string& value);

// The variables the rows' conditions test: the walk has to follow them.
std::set<std::string> factVariables(const Ledger& facts);

// Every value reads as a fact row, and every fact some row takes as known
// some row establishes.
Problems checkFactRows(const Ledger& facts);

// Along the plays (a walk with recordPlays that follows factVariables), no
// passage takes a fact as known unless a passage before it on every play
// that comes there established it. A conditional row counts where its
// condition can hold (known) or holds on every value left (establishes).
Problems checkFactsAlongPlays(const Ledger& facts, const WalkReport& plays, const std::string& language);

}  // namespace content_check
