// The continuity ledger: content/continuity/*.tsv, one table per thread that
// runs across the stories (the boy, the battery, the time of day, ...). Each
// row names a passage by story number and passage name and gives the value
// the thread has there. The battery table is held to the exports: the
// figures the texts state, and the order in which the plays show them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "content/ContentChecks.hpp"
#include "content/StoryWalker.hpp"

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

// Every row names a passage the story holds in the export, once.
Problems checkLedgerPassages(const Ledger& ledger, const ExportedStories& exported);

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

}  // namespace content_check
