// The settings store's journal: a change is appended beside the file, a load
// gives the same values as memory held, and a write cut off anywhere leaves
// the values of the write before it.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Application.hpp"
#include "platform/Console.hpp"
#include "platform/DispatchQueue.hpp"
#include "platform/NotificationCenter.hpp"
#include "platform/PropertyList.hpp"
#include "platform/SettingsStore.hpp"
#include "support/TemporaryDirectory.hpp"

namespace {

using namespace platform;
namespace fs = std::filesystem;

// While it lives, only a flush writes: no write of the queue runs between a
// test's changes, so each flush appends exactly one record.
struct ManualQueues {
    ManualQueues() { setBackgroundExecution(BackgroundExecution::Manual); }
    ~ManualQueues() {
        discardPendingBackgroundWork();
        setBackgroundExecution(BackgroundExecution::Threads);
    }
    ManualQueues(const ManualQueues&) = delete;
    ManualQueues& operator=(const ManualQueues&) = delete;
};

class SettingsJournalTest : public ::testing::Test {
protected:
    // A kill leaves what was written in the page cache, so memory serves as
    // the disk here, and the many whole writes cost little.
    TemporaryDirectory directory{TemporaryDirectory::Medium::memory};
    fs::path file = directory.path() / "settings.plist";
    fs::path journal = directory.path() / "settings.plist.journal";

    static std::string readRaw(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void writeRaw(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    /// Every value a new launch reads.
    PlistDictionary loaded() const {
        SettingsStore store(file);
        PlistDictionary values;
        for (const char* key : {"Story", "Count", "Passage", "Volume", "Gone"})
            if (auto value = store.object(key)) values.emplace(key, *value);
        return values;
    }
    static PlistDictionary valuesOf(const SettingsStore& store) {
        PlistDictionary values;
        for (const char* key : {"Story", "Count", "Passage", "Volume", "Gone"})
            if (auto value = store.object(key)) values.emplace(key, *value);
        return values;
    }
};

/// A story-like value: a history that grows, variables that change, the
/// messages of the passage.
PlistDictionary story(int step) {
    PlistArray history;
    for (int i = 0; i < step; ++i) history.emplace_back("Passage " + std::to_string(i));
    PlistDictionary variables{{"$step", step}, {"$name", step % 2 ? "Ann" : "Bo"}};
    if (step % 3 == 0) variables.emplace("$third", true);
    return {{"History", history},
            {"ValueDict", variables},
            {"OutputElements", PlistArray{PlistDictionary{{"Text", "Line " + std::to_string(step)}}}},
            {"LinksFollowedCount", step}};
}

TEST_F(SettingsJournalTest, EveryKindOfChangeReadsBackAndOnlyTheJournalGrows) {
    SettingsStore store(file);
    store.setDictionary("Story", story(0));
    store.setString("Gone", "soon");
    ASSERT_TRUE(store.flush());
    const std::string fileBefore = readRaw(file);
    ASSERT_FALSE(fileBefore.empty());

    struct Change {
        const char* what;
        std::function<void(SettingsStore&)> make;
    };
    const std::vector<Change> changes = {
        {"a new key", [](SettingsStore& s) { s.setInteger("Count", 1); }},
        {"a key changed", [](SettingsStore& s) { s.setInteger("Count", 2); }},
        {"a key removed", [](SettingsStore& s) { s.remove("Gone"); }},
        {"a float", [](SettingsStore& s) { s.setFloat("Volume", 0.15); }},
        {"a list that grows and entries that change", [](SettingsStore& s) { s.setDictionary("Story", story(1)); }},
        {"an entry added to a nested dictionary", [](SettingsStore& s) { s.setDictionary("Story", story(3)); }},
        {"an entry removed from a nested dictionary", [](SettingsStore& s) { s.setDictionary("Story", story(4)); }},
        {"a list that shrinks", [](SettingsStore& s) { s.setDictionary("Story", story(2)); }},
        {"a dictionary that becomes a text", [](SettingsStore& s) { s.setString("Story", "plain"); }},
        {"a text that becomes a dictionary", [](SettingsStore& s) { s.setDictionary("Story", story(5)); }},
        {"a key set back to what it was", [](SettingsStore& s) { s.setInteger("Count", 2); }},
        {"several changes in one write", [](SettingsStore& s) {
             s.setDictionary("Story", story(6));
             s.setString("Passage", "Bridge");
             s.remove("Volume");
         }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        change.make(store);
        ASSERT_TRUE(store.flush());
        EXPECT_EQ(loaded(), valuesOf(store));
        // A small change is an append: the file itself is not written.
        EXPECT_EQ(readRaw(file), fileBefore);
    }
    // A store that closes leaves the file whole, in its own form.
    const PlistDictionary last = valuesOf(store);
    store.reopen({});
    const auto whole = readPropertyListFile(file);
    ASSERT_TRUE(whole && whole->dictionary());
    EXPECT_EQ(*whole->dictionary(), last);
    EXPECT_EQ(loaded(), last);
}

TEST_F(SettingsJournalTest, GoingToTheBackgroundAppendsAndTheProgramsEndLeavesTheFileWhole) {
    NotificationCenter center;
    SettingsStore store(file);
    store.followApplicationLife(center);
    store.setDictionary("Story", story(1));
    ASSERT_TRUE(store.flush());
    store.setDictionary("Story", story(2));
    store.setInteger("Count", 3);
    center.post(Application::didEnterBackgroundNotification, Application::shared());
    EXPECT_EQ(loaded(), valuesOf(store));
    const auto appended = readPropertyListFile(file);
    ASSERT_TRUE(appended && appended->dictionary());
    EXPECT_NE(*appended->dictionary(), valuesOf(store));  // the last changes are in the journal

    center.post(Application::willTerminateNotification, Application::shared());
    const auto whole = readPropertyListFile(file);
    ASSERT_TRUE(whole && whole->dictionary());
    EXPECT_EQ(*whole->dictionary(), valuesOf(store));
    EXPECT_EQ(loaded(), valuesOf(store));
}

TEST_F(SettingsJournalTest, AWriteCutOffAnywhereLeavesTheValuesOfTheWriteBeforeIt) {
    ManualQueues manual;  // the last write below is one record, not split by a queued one
    SettingsStore store(file);
    for (int step = 0; step < 4; ++step) {
        store.setDictionary("Story", story(step));
        store.setInteger("Count", step);
        ASSERT_TRUE(store.flush());
    }
    const PlistDictionary before = valuesOf(store);
    const std::string journalBefore = readRaw(journal);
    store.setDictionary("Story", story(4));
    store.setString("Passage", "Bridge");
    store.remove("Count");
    ASSERT_TRUE(store.flush());
    const PlistDictionary after = valuesOf(store);
    const std::string journalAfter = readRaw(journal);
    ASSERT_EQ(journalAfter.compare(0, journalBefore.size(), journalBefore), 0);
    ASSERT_GT(journalAfter.size(), journalBefore.size());
    const std::string fileBytes = readRaw(file);
    store.reopen({});  // the test writes the files from here on

    for (std::size_t cut = journalBefore.size(); cut <= journalAfter.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        writeRaw(file, fileBytes);
        writeRaw(journal, journalAfter.substr(0, cut));
        const PlistDictionary expected = cut == journalAfter.size() ? after : before;
        {
            SettingsStore next(file);
            EXPECT_EQ(valuesOf(next), expected);
            // The game goes on from there: nothing written later is lost
            // behind the cut-off record.
            next.setInteger("Count", 9);
            ASSERT_TRUE(next.flush());
        }
        PlistDictionary goneOn = expected;
        goneOn.insert_or_assign("Count", PlistValue(9));
        EXPECT_EQ(loaded(), goneOn);
    }

    // Damage inside the last record (not at its end) counts as cut off there.
    for (const std::size_t at : {journalBefore.size(), journalBefore.size() + 30, journalAfter.size() - 2}) {
        SCOPED_TRACE("flipped byte at " + std::to_string(at));
        std::string damaged = journalAfter;
        damaged[at] = static_cast<char>(damaged[at] ^ 1);
        writeRaw(file, fileBytes);
        writeRaw(journal, damaged);
        EXPECT_EQ(loaded(), before);
    }
}

TEST_F(SettingsJournalTest, TheJournalIsFoldedIntoTheFileBeforeItGrowsLarge) {
    SettingsStore store(file);
    std::uintmax_t largestJournal = 0;
    for (int step = 0; step < 300; ++step) {
        store.setDictionary("Story", story(step));
        ASSERT_TRUE(store.flush());
        largestJournal = std::max(largestJournal, fs::file_size(journal));
    }
    // The file was written whole again on the way (its history is long).
    const auto whole = readPropertyListFile(file);
    ASSERT_TRUE(whole && whole->dictionary());
    const auto* history = lookup(*whole->dictionary(), "Story")->dictionary();
    ASSERT_NE(history, nullptr);
    EXPECT_GT(lookup(*history, "History")->array()->size(), 100u);
    EXPECT_LE(largestJournal, std::max<std::uintmax_t>(64 * 1024, 2 * fs::file_size(file)) + 16 * 1024);
    EXPECT_EQ(loaded(), valuesOf(store));
}

TEST_F(SettingsJournalTest, AJournalOfAnotherFileIsNotReplayed) {
    std::string fileBytes, journalBytes;
    {
        SettingsStore store(file);
        store.setInteger("Count", 1);
        ASSERT_TRUE(store.flush());
        store.setInteger("Count", 2);
        ASSERT_TRUE(store.flush());
        fileBytes = readRaw(file);
        journalBytes = readRaw(journal);
    }
    writeRaw(file, fileBytes);
    writeRaw(journal, journalBytes);
    EXPECT_EQ(SettingsStore(file).integer("Count"), 2);
    // Another program writes the file whole and leaves the journal.
    ASSERT_TRUE(writePropertyListFile(file, PlistDictionary{{"Count", 7}}));
    writeRaw(journal, journalBytes);
    EXPECT_EQ(SettingsStore(file).integer("Count"), 7);
}

TEST_F(SettingsJournalTest, AProcessKilledWhileWritingLosesNoFinishedWrite) {
    // No thread of the queues runs in the child: its flushes write.
    setBackgroundExecution(BackgroundExecution::Manual);
    std::mt19937 random(7);
    int previous = -1;
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        int reports[2];
        ASSERT_EQ(::pipe(reports), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(reports[0]);
            SettingsStore store(file);
            for (int step = std::max(0, previous + 1);; ++step) {
                store.setDictionary("Story", story(step));
                store.setInteger("Count", step);
                if (!store.flush()) ::_exit(1);
                if (::write(reports[1], &step, sizeof step) != sizeof step) ::_exit(1);
            }
        }
        ::close(reports[1]);
        const int wanted = previous + std::uniform_int_distribution<int>(1, 8)(random);
        int done = previous;
        while (done < wanted && ::read(reports[0], &done, sizeof done) == sizeof done) {
        }
        for (int spin = std::uniform_int_distribution<int>(0, 20000)(random); spin > 0; --spin)
            std::atomic_signal_fence(std::memory_order_seq_cst);
        ::kill(child, SIGKILL);
        int last = done;
        while (::read(reports[0], &last, sizeof last) == sizeof last) done = last;
        ::close(reports[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";

        // Every finished write is there, and the values are those of one write.
        const PlistDictionary values = loaded();
        ASSERT_EQ(values.count("Count"), 1u);
        const auto count = static_cast<int>(*values.at("Count").integer());
        EXPECT_GE(count, done);
        EXPECT_LE(count, done + 1);
        EXPECT_EQ(values.at("Story"), PlistValue(story(count)));
        previous = count;
    }
    discardPendingBackgroundWork();
    setBackgroundExecution(BackgroundExecution::Threads);
}

// What a damaged journal keeps, by where it is damaged: a write cut off at
// the end is no damage (the journal is simply continued after a whole
// write); anything else stops the values at the damage, keeps the journal
// aside as it was and says in one line how many changes were not applied.
TEST_F(SettingsJournalTest, DamageBeforeTheEndKeepsTheJournalAsideAndSaysWhatWasNotApplied) {
    ManualQueues manual;  // one record per flush
    SettingsStore store(file);
    store.setInteger("Count", 0);
    ASSERT_TRUE(store.flush());  // the file, whole, and the journal's header
    std::vector<std::size_t> ends{fs::file_size(journal)};  // after each record
    std::vector<PlistDictionary> states{valuesOf(store)};
    for (int step = 1; step <= 4; ++step) {
        store.setDictionary("Story", story(step));
        store.setInteger("Count", step);
        ASSERT_TRUE(store.flush());
        ends.push_back(fs::file_size(journal));
        states.push_back(valuesOf(store));
    }
    const std::string fileBytes = readRaw(file);
    const std::string whole = readRaw(journal);
    store.reopen({});
    const auto flipped = [&](std::size_t at) {
        std::string bytes = whole;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x04);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string journal;
        int applied;        // records whose values the load has
        int notApplied;     // 0: nothing damaged, nothing kept aside
    };
    const std::vector<Case> cases = {
        {"cut off inside the last record", whole.substr(0, ends[4] - 10), 3, 0},
        {"cut off before the last line end", whole.substr(0, ends[4] - 1), 3, 0},
        {"a flipped byte in the second record's body", flipped(ends[1] + 40), 1, 3},
        {"a garbled length of the second record", flipped(ends[1]), 1, 3},
        {"a garbled hash of the third record", flipped(ends[2] + whole.find(' ', ends[2]) - ends[2] + 3), 2, 2},
        {"a flipped byte in the last record's body", flipped(ends[4] - 12), 3, 1},
        {"a garbled length of the last record", flipped(ends[3]), 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(directory.path())) fs::remove(entry.path());
        writeRaw(file, fileBytes);
        writeRaw(journal, c.journal);
        ConsoleCapture console;
        {
            SettingsStore next(file);
            EXPECT_EQ(valuesOf(next), states[static_cast<std::size_t>(c.applied)]);
            if (c.notApplied > 0) {
                EXPECT_TRUE(console.contains(std::to_string(c.notApplied) +
                                             (c.notApplied == 1 ? " change was not applied" : " changes were not applied")))
                    << ::testing::PrintToString(console.lines());
                EXPECT_EQ(readRaw(journal.string() + ".broken"), c.journal);
            } else {
                EXPECT_TRUE(console.lines().empty()) << ::testing::PrintToString(console.lines());
                EXPECT_FALSE(fs::exists(journal.string() + ".broken"));
            }
            // The game goes on, and what it writes next is read back.
            next.setInteger("Count", 9);
            ASSERT_TRUE(next.flush());
        }
        PlistDictionary goneOn = states[static_cast<std::size_t>(c.applied)];
        goneOn.insert_or_assign("Count", PlistValue(9));
        EXPECT_EQ(loaded(), goneOn);
    }
}

TEST_F(SettingsJournalTest, AStoreThatOnlyReadsWritesNothing) {
    {
        SettingsStore store(file);
        store.setInteger("Count", 1);
        ASSERT_TRUE(store.flush());
    }
    const std::string fileBytes = readRaw(file), journalBytes = readRaw(journal);
    SettingsStore store(file);
    store.setReadOnly();
    store.setInteger("Count", 2);
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(store.integer("Count"), 2);
    store.setInteger("Count", 3);
    EXPECT_EQ(readRaw(file), fileBytes);
    EXPECT_EQ(readRaw(journal), journalBytes);
}

}  // namespace
