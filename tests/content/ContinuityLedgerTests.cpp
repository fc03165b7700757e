// The continuity ledger: reading the tables, finding the battery figures in
// a text, small fixtures for each fault the battery checks find, then the
// authored ledger against both exports and the plays of the whole game.
#include <gtest/gtest.h>

#include "content/ContinuityLedger.hpp"
#include "content/StoryOutline.hpp"
#include "content/StoryWalker.hpp"

namespace {

namespace fs = std::filesystem;
using namespace content_check;

// Every problem followed by a newline, so a failing expectation prints each problem on its own
// line; an empty list gives an empty string.
std::string joined(const Problems& problems) {
    std::string text;
    for (const auto& problem : problems) text += problem + "\n";
    return text;
}

// True when any problem holds `piece` as a substring, so a test can check one message without
// depending on the order of the problems or on their full wording.
bool anyContains(const Problems& problems, const std::string& piece) {
    return std::any_of(problems.begin(), problems.end(),
                       [&](const std::string& problem) { return problem.find(piece) != std::string::npos; });
}

TEST(ContinuityLedger, ReadsRowsAndRejectsLinesThatAreNoRows) {
    const auto ledger = readLedger(
        "# what the value is\nstory\tpassage\tvalue\n1\tStart\t12\n\n15\tLate\t3\n2\tNo value\n"
        "x\tStart\t4\n3\tEnd\tcharge 5\r\n",
        "t.tsv");
    ASSERT_EQ(ledger.rows.size(), 2u);
    EXPECT_EQ(ledger.rows[0].story, 1);
    EXPECT_EQ(ledger.rows[0].passage, "Start");
    EXPECT_EQ(ledger.rows[0].value, "12");
    EXPECT_EQ(ledger.rows[1].value, "charge 5");
    EXPECT_EQ(ledger.rows[1].line, 8);
    ASSERT_EQ(ledger.problems.size(), 3u) << joined(ledger.problems);
    EXPECT_NE(ledger.problems[0].find("t.tsv:5"), std::string::npos);

    // A table whose first line is already a row, with no header line, is reported with a problem
    // that speaks of the header.
    EXPECT_TRUE(anyContains(readLedger("1\tStart\t12\n", "h.tsv").problems, "header"));
}

TEST(ContinuityLedger, FindsBatteryFiguresInEitherLanguage) {
    struct Case {
        const char* language;
        const char* text;
        std::vector<int> figures;
    };
    // A figure is a number, as a word or as digits, directly before "percent", "%" or "Prozent".
    // "Five." with nothing after it, "Every percent" with no number, "Percentages", "percentile"
    // and "Akkuprozente" give nothing. "A hundred" reads as 100, and a no-break space may stand
    // between 7 and %. Figures keep the order of the text: {3, 12}.
    const std::vector<Case> cases{
        {"EN", "Battery at five percent. I’ll write from the city.", {5}},
        {"EN", "Twelve percent. And no charger.", {12}},
        {"EN", "Four percent. Five. Every percent feels like a present.", {4}},
        {"EN", "Down to 3 % now, was 12% an hour ago.", {3, 12}},
        {"EN", "A hundred percent sure.", {100}},
        {"EN", "Percentages and a percentile, no figure.", {}},
        {"DE", "Akku bei zwölf Prozent.", {12}},
        {"DE", "Mein Akku: fünf Prozent. Jedes Prozent zählt.", {5}},
        {"DE", "Akku bei 7\xC2\xA0%.", {7}},
        {"DE", "Akkuprozente zählen nicht.", {}},
    };
    // The language and the text go into the failure message, so a failing case names itself.
    for (const auto& c : cases) {
        EXPECT_EQ(batteryFigures(c.text, c.language), c.figures) << c.language << ": " << c.text;
    }
}

// A value is either a plain level or "charge N", the level a charge reaches. The rejected "101"
// and "-1" bound the level, and a percent sign, a bare "charge" or an empty value is no level.
TEST(ContinuityLedger, ReadsBatteryValues) {
    EXPECT_EQ(batteryValue("7")->level, 7);
    EXPECT_FALSE(batteryValue("7")->charge);
    EXPECT_TRUE(batteryValue("charge 5")->charge);
    EXPECT_EQ(batteryValue("charge 5")->level, 5);
    for (const char* wrong : {"", "seven", "101", "-1", "charge", "5%"}) EXPECT_FALSE(batteryValue(wrong)) << wrong;
}

// Story 1: "Start" at ten percent leads to "Low" (six) and "Plug" (a charge
// to nine, read on into "After" at nine); "Low" goes on to "High" (eight: a
// rise with no charge), "After" through "Quiet" (no figure) to "High" too.
const char* const batteryStory = R"(
<tw-passagedata pid="1" name="Start" tags="">Battery at ten percent.
[[Low->Low]]
[[Plug->Plug]]</tw-passagedata>
<tw-passagedata pid="2" name="Low" tags="">Six percent left.
[[wait:1->High]]</tw-passagedata>
<tw-passagedata pid="3" name="Plug" tags="">Charging: seven percent, eight, nine percent.
[[readmore->After]]</tw-passagedata>
<tw-passagedata pid="4" name="After" tags="">Nine percent. [[Quiet->Quiet]]</tw-passagedata>
<tw-passagedata pid="5" name="Quiet" tags="">Nothing to say. [[On->High]]</tw-passagedata>
<tw-passagedata pid="6" name="High" tags="">Eight percent.</tw-passagedata>
)";

// Read once and shared by every battery test. The leading story, holding only a System passage,
// makes the battery story the one that the rows and the keys ("Start§§§1") call story 1.
const ExportedStories& batteryFixture() {
    static const ExportedStories exported = [] {
        auto read = readExport(std::string("<tw-storydata><tw-passagedata pid=\"1\" name=\"System\" tags=\"\">x"
                                           "</tw-passagedata></tw-storydata>\n<tw-storydata>") +
                                   batteryStory + "</tw-storydata>\n",
                               "EN");
        EXPECT_TRUE(read.problems.empty()) << joined(read.problems);
        return read;
    }();
    return exported;
}

// The header is added here, so in the problems the first row passed in is battery.tsv:2.
Ledger batteryLedger(const std::string& rows) { return readLedger("story\tpassage\tvalue\n" + rows, "battery.tsv"); }

// One row for each passage that states a figure. Plug is "charge 9", the last figure its text
// states. Quiet states nothing and has no row.
const char* const rightRows = "1\tStart\t10\n1\tLow\t6\n1\tPlug\tcharge 9\n1\tAfter\t9\n1\tHigh\t8\n";

TEST(ContinuityLedger, BatteryFiguresMustMatchTheLedger) {
    EXPECT_TRUE(checkBatteryFigures(batteryLedger(rightRows), batteryFixture()).empty());

    // A wrong level, a charge that a figure passes, a listed passage that
    // states nothing, a figure the ledger does not list, a value that is no
    // level.
    const auto problems = checkBatteryFigures(
        batteryLedger("1\tStart\t11\n1\tPlug\tcharge 8\n1\tAfter\t9\n1\tHigh\t8\n1\tQuiet\t4\n2\tElse\tlow\n"),
        batteryFixture());
    // Five faults, five problems. Story 2 'Else' is not in the fixture, yet only its value is
    // reported: unknown passages are left to checkLedgerPassages.
    EXPECT_EQ(problems.size(), 5u) << joined(problems);
    EXPECT_TRUE(anyContains(problems, "'Start': states 10 percent, the ledger has 11"));
    // "eight" has no "percent" after it, so Plug's figures are 7 and 9, and the charge to 8 falls
    // short of the 9 the text reaches.
    EXPECT_TRUE(anyContains(problems, "'Plug': states 7, 9 percent, the ledger has charge 8"));
    EXPECT_TRUE(anyContains(problems, "'Quiet': states no percentage"));
    EXPECT_TRUE(anyContains(problems, "'Low': states 6 percent, which the battery ledger does not list"));
    EXPECT_TRUE(anyContains(problems, "'low' is no battery level"));
}

TEST(ContinuityLedger, RowsMustNamePassagesOnce) {
    const auto problems =
        checkLedgerPassages(batteryLedger("1\tStart\t10\n1\tMissing\t5\n1\tStart\t10\n3\tStart\t1\n"), batteryFixture());
    // Three problems: one for the unknown passage, one for the passage named twice, one for the
    // missing story.
    EXPECT_EQ(problems.size(), 3u) << joined(problems);
    EXPECT_TRUE(anyContains(problems, "battery.tsv:3: EN story 1 holds no passage 'Missing'"));
    EXPECT_TRUE(anyContains(problems, "battery.tsv:4: story 1 'Start' stands twice"));
    EXPECT_TRUE(anyContains(problems, "battery.tsv:5: EN story 3 holds no passage 'Start'"));
}

// Every recorded play from Start to the ending High, the input of the checks along plays. A walk
// problem here would make every expectation built on it meaningless.
WalkReport fixturePlays() {
    const StoryWalker walker(batteryFixture());
    WalkSetup setup;
    setup.roots = {"Start§§§1"};
    setup.endings = {"High§§§1"};
    setup.recordPlays = true;
    auto report = walker.walk(setup);
    EXPECT_TRUE(report.problems.empty()) << joined(report.problems);
    return report;
}

TEST(ContinuityLedger, TheBatteryRisesOnlyAfterACharge) {
    const auto plays = fixturePlays();
    // Low (6) then High (8) rises; After (9) comes after the charge, and
    // High after After falls.
    const auto problems = checkBatteryAlongPlays(batteryLedger(rightRows), plays, "EN");
    // Start 10 to Low 6, Start 10 to Plug's charge 9, and After 9 to High 8 all fall or hold. Only
    // Low 6 to High 8 rises without a charge. Quiet has no row and is passed over between After
    // and High.
    ASSERT_EQ(problems.size(), 1u) << joined(problems);
    EXPECT_EQ(problems[0],
              "EN story 1 'High': the battery is at 8 percent, but a play comes there from story 1 'Low' at 6 "
              "percent without a charge");

    // With Low at nine nothing rises; with Plug no charge, After rises.
    EXPECT_EQ(checkBatteryAlongPlays(batteryLedger("1\tStart\t10\n1\tLow\t9\n1\tAfter\t9\n1\tHigh\t8\n"), plays, "EN"),
              Problems{});
    // With Plug a plain 5 and no charge, After's 9 is a rise. High has no row here, so the Low
    // path reports nothing.
    const auto uncharged =
        checkBatteryAlongPlays(batteryLedger("1\tStart\t10\n1\tLow\t6\n1\tPlug\t5\n1\tAfter\t9\n"), plays, "EN");
    ASSERT_EQ(uncharged.size(), 1u) << joined(uncharged);
    EXPECT_NE(uncharged[0].find("'After': the battery is at 9 percent, but a play comes there from story 1 'Plug' at 5"),
              std::string::npos);
}

// Story 1: "Start" offers "Ask", where Mia names the Archive (and $asked is
// set), and "Skip"; both read on into "Plan", which speaks of the Archive
// only where $asked holds, and wait on to "Archive", which takes it as known
// on both.
const char* const factStory = R"(
<tw-passagedata pid="1" name="Start" tags="">Where to?
[[Ask->Ask]]
[[Skip->Skip]]</tw-passagedata>
<tw-passagedata pid="2" name="Ask" tags="">Mia says every message ends up in the Archive.
(set: $asked to true)
[[readmore->Plan]]</tw-passagedata>
<tw-passagedata pid="3" name="Skip" tags="">Never mind.
[[readmore->Plan]]</tw-passagedata>
<tw-passagedata pid="4" name="Plan" tags="">(if: $asked is true)[So: the Archive.]
[[wait:1->Archive]]</tw-passagedata>
<tw-passagedata pid="5" name="Archive" tags="">The Archive, at last.</tw-passagedata>
)";

// The fact story is read once and kept in the static export. Each call reads the rows under a
// header, expects them well formed and naming passages of story 1, then walks every play from
// Start to Archive. The walker gets the variables the rows' conditions name. The result is the
// facts check along those plays.
Problems factProblems(const std::string& rows) {
    static const ExportedStories exported = [] {
        auto read = readExport(std::string("<tw-storydata><tw-passagedata pid=\"1\" name=\"System\" tags=\"\">x"
                                           "</tw-passagedata></tw-storydata>\n<tw-storydata>") +
                                   factStory + "</tw-storydata>\n",
                               "EN");
        EXPECT_TRUE(read.problems.empty()) << joined(read.problems);
        return read;
    }();
    const auto facts = readLedger("story\tpassage\tvalue\n" + rows, "facts.tsv");
    EXPECT_TRUE(facts.problems.empty()) << joined(facts.problems);
    EXPECT_TRUE(checkLedgerPassages(facts, exported, false).empty());
    const StoryWalker walker(exported, factVariables(facts));
    WalkSetup setup;
    setup.roots = {"Start§§§1"};
    setup.endings = {"Archive§§§1"};
    setup.recordPlays = true;
    const auto plays = walker.walk(setup);
    EXPECT_TRUE(plays.problems.empty()) << joined(plays.problems);
    return checkFactsAlongPlays(facts, plays, "EN");
}

// A fact row is "establishes" or "known", one fact word (hyphens allowed), an optional " if
// <condition>" and an optional ": <note>". The condition yields the variable it tests.
TEST(ContinuityLedger, ReadsFactRows) {
    const auto plain = factRow("establishes error-503: the app names it");
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->establishes);
    EXPECT_EQ(plain->fact, "error-503");
    EXPECT_FALSE(plain->condition);
    const auto conditional = factRow("known with-anthony if $zezer is true: asleep upstairs");
    ASSERT_TRUE(conditional);
    EXPECT_FALSE(conditional->establishes);
    EXPECT_EQ(conditional->fact, "with-anthony");
    ASSERT_TRUE(conditional->condition);
    EXPECT_EQ(conditional->condition->variableKey, "$zezer");
    // Rejected rows: no keyword, no fact, an unknown keyword, a fact of two words, an "if" with no
    // condition or with a condition that is no comparison, and a note alone.
    for (const char* wrong : {"", "known", "known ", "knows archive", "establishes two words", "known archive if",
                              "known archive if nothing to compare", ": archive"}) {
        EXPECT_FALSE(factRow(wrong)) << wrong;
    }
    EXPECT_TRUE(factRow("known archive: note"));

    const auto facts =
        readLedger("story\tpassage\tvalue\n1\tA\tknown pay-bars\n1\tB\testablishes archive\n1\tB\tknows archive\n", "f.tsv");
    const auto problems = checkFactRows(facts);
    ASSERT_EQ(problems.size(), 2u) << joined(problems);
    EXPECT_EQ(problems[0], "f.tsv:4: 'knows archive' is no fact row (\"establishes <fact>\" or \"known <fact>\", then "
                           "\" if <condition>\" and \": <note>\" if need be)");
    EXPECT_EQ(problems[1], "f.tsv:2: no row establishes 'pay-bars'");
    // Only rows with a condition add variables. "known y" adds none, so the set is just $b.
    EXPECT_EQ(factVariables(readLedger("story\tpassage\tvalue\n1\tA\tknown x if $b is 2\n1\tA\tknown y\n", "f")),
              std::set<std::string>{"$b"});
}

TEST(ContinuityLedger, AFactIsTakenAsKnownOnlyAfterEveryPlayEstablishedIt) {
    // "Archive" takes the Archive as known, but "Skip" comes there without it.
    const auto skipped = factProblems("1\tAsk\testablishes archive\n1\tArchive\tknown archive\n");
    // Ask establishes the fact, but the play through Skip reaches Archive without it: one problem.
    ASSERT_EQ(skipped.size(), 1u) << joined(skipped);
    EXPECT_EQ(skipped[0],
              "EN story 1 'Archive': takes 'archive' as known, but a play comes there without a passage that "
              "established it");
    // The same passage, read on from either answer, is wrong where it speaks
    // of it on both ways and right where it does only after "Ask".
    EXPECT_EQ(factProblems("1\tAsk\testablishes archive\n1\tPlan\tknown archive\n").size(), 1u);
    EXPECT_EQ(factProblems("1\tAsk\testablishes archive\n1\tPlan\tknown archive if $asked is true\n"), Problems{});
    EXPECT_EQ(factProblems("1\tAsk\testablishes archive\n1\tPlan\tknown archive if $asked is not true\n").size(), 1u);
    // Established where $asked holds, which it does on "Ask" only; a passage
    // that establishes the fact itself on every play mends the fault.
    EXPECT_EQ(factProblems("1\tPlan\testablishes archive if $asked is true\n1\tArchive\tknown archive\n").size(), 1u);
    EXPECT_EQ(factProblems("1\tAsk\testablishes archive\n1\tSkip\testablishes archive\n1\tArchive\tknown archive\n"),
              Problems{});
    // Taken as known before the passage that establishes it.
    EXPECT_EQ(factProblems("1\tStart\tknown archive\n1\tStart\testablishes archive\n").size(), 1u);
}

// The authored content.

struct Content : AuthoredContent {
    // The tables of content/continuity, in sorted file order.
    std::vector<Ledger> ledgers;
};

const Content& content() {
    static const Content loaded = [] {
        const auto dir = fs::path(QLM_TEST_DATA_DIR) / ".." / "content";
        Content c;
        // Assigns only the AuthoredContent part of `c`, leaving `ledgers` to the loop below.
        static_cast<AuthoredContent&>(c) = readAuthoredContent(dir);
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(dir / "continuity")) {
            if (entry.path().extension() == ".tsv") files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        for (const auto& file : files) c.ledgers.push_back(readLedgerFile(file));
        return c;
    }();
    return loaded;
}

// Found by bare file name. A missing table records a non-fatal failure and returns an empty
// ledger, so the calling test fails but still runs to its end.
const Ledger& ledger(const std::string& file) {
    for (const auto& found : content().ledgers) {
        if (found.file == file) return found;
    }
    static const Ledger none;
    ADD_FAILURE() << "content/continuity holds no " << file;
    return none;
}

// Each table must read without problems, hold rows, and name only passages that exist in every
// language's export. facts.tsv alone is checked with the last argument false.
TEST(ContinuityLedgerContent, EveryTableNamesPassagesOfBothExports) {
    EXPECT_FALSE(content().ledgers.empty());
    for (const auto& table : content().ledgers) {
        EXPECT_TRUE(table.problems.empty()) << joined(table.problems);
        EXPECT_FALSE(table.rows.empty()) << table.file;
        for (const auto& [language, exported] : content().exports) {
            const auto problems = checkLedgerPassages(table, exported, table.file != "facts.tsv");
            EXPECT_TRUE(problems.empty()) << joined(problems);
        }
    }
}

// The same battery table must fit the figures of every language's export.
TEST(ContinuityLedgerContent, EveryBatteryFigureIsTheLedgersInBothLanguages) {
    const auto& battery = ledger("battery.tsv");
    for (const auto& [language, exported] : content().exports) {
        const auto problems = checkBatteryFigures(battery, exported);
        EXPECT_TRUE(problems.empty()) << joined(problems);
    }
}

// Every play of the whole game, per language. Stopping when no display was recorded matters: an
// empty walk would let the check pass with nothing checked.
TEST(ContinuityLedgerContent, TheBatteryNeverRisesWithoutTheChargeOnAnyPlay) {
    const auto& battery = ledger("battery.tsv");
    for (const auto& [language, exported] : content().exports) {
        const StoryWalker walker(exported);
        auto setup = wholeGameSetup(content().outlines);
        setup.recordPlays = true;
        const auto plays = walker.walk(setup);
        ASSERT_FALSE(plays.displays.empty()) << language;
        const auto problems = checkBatteryAlongPlays(battery, plays, language);
        EXPECT_TRUE(problems.empty()) << joined(problems);
    }
}

// Facts are checked in the same way as the fixture. The rows must be well formed, the walker gets
// the condition variables, and the walk itself must raise no problem before the facts are checked
// along its plays.
TEST(ContinuityLedgerContent, EveryFactIsEstablishedBeforeAnyPlayTakesItAsKnown) {
    const auto& facts = ledger("facts.tsv");
    EXPECT_TRUE(checkFactRows(facts).empty()) << joined(checkFactRows(facts));
    for (const auto& [language, exported] : content().exports) {
        const StoryWalker walker(exported, factVariables(facts));
        auto setup = wholeGameSetup(content().outlines);
        setup.recordPlays = true;
        const auto plays = walker.walk(setup);
        ASSERT_FALSE(plays.displays.empty()) << language;
        EXPECT_TRUE(plays.problems.empty()) << joined(plays.problems);
        const auto problems = checkFactsAlongPlays(facts, plays, language);
        EXPECT_TRUE(problems.empty()) << joined(problems);
    }
}

}  // namespace
