/*
 * Tests for the settings store: typed reads and registered defaults, values kept across reopening,
 * unreadable files set aside, failed writes reported, and a writer on a background queue that
 * folds pending changes into one write. Each fixture test gets a fresh temporary directory and a
 * file path inside it. Tests that need exact control over when writes happen switch background
 * execution to Manual, then run or discard the queued work and restore Threads before they end.
 * StalledWriter holds the writer inside a write so the tests can check that callers neither block
 * on it nor lose later changes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <future>
#include <limits>

#include "platform/Application.hpp"
#include "platform/Console.hpp"
#include "platform/DispatchQueue.hpp"
#include "platform/NotificationCenter.hpp"
#include "platform/PropertyList.hpp"
#include "platform/SettingsStore.hpp"
#include "support/TemporaryDirectory.hpp"

namespace {

using namespace platform;

class SettingsStoreTest : public ::testing::Test {
protected:
    TemporaryDirectory directory;
    std::filesystem::path file = directory.path() / "settings.plist";

    void writeFile(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
};

// A missing key reads as nullopt for optional kinds and as zero or false for the rest. floatValue
// narrows to a 32-bit float, so the registered 0.15 reads as 0.15000000596046448 while doubleValue
// keeps 0.15.
TEST_F(SettingsStoreTest, AFreshStoreGivesZerosAndThenTheRegisteredDefaults) {
    SettingsStore store(file);
    EXPECT_EQ(store.string("k"), std::nullopt);
    EXPECT_EQ(store.integer("k"), 0);
    EXPECT_EQ(store.floatValue("k"), 0.0);
    EXPECT_EQ(store.doubleValue("k"), 0.0);
    EXPECT_FALSE(store.boolean("k"));
    EXPECT_EQ(store.date("k"), std::nullopt);
    EXPECT_EQ(store.array("k"), std::nullopt);
    EXPECT_EQ(store.dictionary("k"), std::nullopt);

    store.registerDefaults({{"volume", 0.15}, {"count", 7}, {"on", true}});
    EXPECT_EQ(store.floatValue("volume"), 0.15000000596046448);
    EXPECT_EQ(store.doubleValue("volume"), 0.15);
    EXPECT_EQ(store.integer("count"), 7);
    EXPECT_TRUE(store.boolean("on"));
    // Registered defaults are never written.
    EXPECT_FALSE(std::filesystem::exists(file));

    // setFloat stores the narrowed value, so doubleValue also reads 0.3f. Removing the key brings
    // the registered default back.
    ASSERT_TRUE(store.setFloat("volume", 0.3));
    EXPECT_EQ(store.floatValue("volume"), static_cast<double>(0.3f));
    EXPECT_EQ(store.doubleValue("volume"), static_cast<double>(0.3f));
    ASSERT_TRUE(store.remove("volume"));
    EXPECT_EQ(store.floatValue("volume"), 0.15000000596046448);
}

TEST_F(SettingsStoreTest, ValuesSurviveReopeningAndMismatchedKindsReadAsAbsent) {
    {
        SettingsStore store(file);
        store.registerDefaults({{"default", 1}});
        ASSERT_TRUE(store.setString("name", "Zoë"));
        ASSERT_TRUE(store.setInteger("games", -3));
        ASSERT_TRUE(store.setFloat("speed", 0.15));
        ASSERT_TRUE(store.setBool("swipe", true));
        ASSERT_TRUE(store.setDate("crash", Date{1'800'000'123.0}));
        ASSERT_TRUE(store.setArray("list", PlistArray{PlistDictionary{{"a", 1}}}));
        ASSERT_TRUE(store.setDictionary("story", PlistDictionary{{"DataFormatVersion", 0.1}}));
    }
    SettingsStore store(file);
    EXPECT_EQ(store.string("name"), "Zoë");
    EXPECT_EQ(store.integer("games"), -3);
    EXPECT_EQ(store.floatValue("speed"), 0.15000000596046448);
    EXPECT_TRUE(store.boolean("swipe"));
    EXPECT_EQ(store.date("crash"), Date{1'800'000'123.0});
    EXPECT_EQ(store.array("list"), (PlistArray{PlistDictionary{{"a", 1}}}));
    EXPECT_EQ(store.dictionary("story"), (PlistDictionary{{"DataFormatVersion", 0.1}}));
    // Defaults registered by the first store are not on disk, so the second store reads 0 here.
    EXPECT_EQ(store.integer("default"), 0);

    // A value read as another kind counts as absent: a string read as an integer gives 0, and an
    // array read as a dictionary gives nullopt.
    EXPECT_EQ(store.string("games"), std::nullopt);
    EXPECT_EQ(store.integer("name"), 0);
    EXPECT_FALSE(store.boolean("list"));
    EXPECT_EQ(store.dictionary("list"), std::nullopt);
    EXPECT_EQ(store.date("name"), std::nullopt);
}

TEST_F(SettingsStoreTest, AnUnreadableFileIsKeptAsideAndTheDefaultsAreUsed) {
    // A truncated XML document, text that is not XML, a plist whose root is an array rather than a
    // dictionary, and an empty file.
    const char* cases[] = {
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>SwipeMode</key><tr",  // truncated
        "SwipeMode = YES",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><true/></array></plist>",
        "",
    };
    for (const char* text : cases) {
        writeFile(text);
        ConsoleCapture console;
        SettingsStore store(file);
        store.registerDefaults({{"MusicVolume", 0.15}});
        EXPECT_FALSE(store.boolean("SwipeMode")) << text;
        EXPECT_EQ(store.floatValue("MusicVolume"), 0.15000000596046448) << text;
        EXPECT_TRUE(console.contains("cannot be read")) << text;
        // The store renames the bad file to this path, keeping its bytes unchanged for inspection.
        std::ifstream aside(file.string() + ".unreadable", std::ios::binary);
        std::string kept((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>());
        EXPECT_EQ(kept, text);
        // The program goes on: the next write makes a good file again.
        EXPECT_TRUE(store.setBool("SwipeMode", true));
        EXPECT_TRUE(store.flush());
        EXPECT_TRUE(SettingsStore(file).boolean("SwipeMode"));
        // Removed so the next case checks only its own kept copy.
        std::filesystem::remove(file.string() + ".unreadable");
    }
}

TEST_F(SettingsStoreTest, AFailedWriteKeepsTheOldFileAndIsReported) {
    SettingsStore store(file);
    ASSERT_TRUE(store.setInteger("PlayedGames", 1));
    ASSERT_TRUE(store.flush());
    // Folders in the way of the temporary file and of the journal block the
    // next write.
    const std::string journal = file.string() + ".journal";
    std::filesystem::remove(journal);
    // With directories at the journal path and the temporary-file path, neither an append nor a
    // whole rewrite can succeed.
    std::filesystem::create_directory(journal);
    std::filesystem::create_directory(file.string() + ".tmp");
    ConsoleCapture console;
    store.setInteger("PlayedGames", 2);
    EXPECT_FALSE(store.flush());
    EXPECT_TRUE(console.contains("not saved"));
    // synchronize reports the same failure as the flush.
    EXPECT_FALSE(store.synchronize());
    EXPECT_EQ(store.integer("PlayedGames"), 2);  // this run goes on with it
    EXPECT_EQ(SettingsStore(file).integer("PlayedGames"), 1);

    std::filesystem::remove(file.string() + ".tmp");
    std::filesystem::remove(journal);
    // The failed value 2 is still pending, so this write carries it along with the new key.
    EXPECT_TRUE(store.setBool("other", true));
    EXPECT_TRUE(store.flush());
    EXPECT_TRUE(store.synchronize());
    EXPECT_EQ(SettingsStore(file).integer("PlayedGames"), 2);
}

// Holds the store's writer inside its next write until released.
class StalledWriter {
public:
    // The hook captures this. The exchange lets only the first write block. That write signals
    // entered_ and then waits on the shared future until release() fulfils release_.
    explicit StalledWriter(SettingsStore& store) : store_(store) {
        store.setBeforeWriteHook([this] {
            if (stalled_.exchange(true)) return;  // only the first write
            entered_.set_value();
            released_.wait();
        });
    }
    // Clears the hook so no later write calls into this object after it is destroyed.
    ~StalledWriter() { store_.setBeforeWriteHook({}); }
    void waitUntilStalled() { entered_.get_future().wait(); }
    void release() { release_.set_value(); }

private:
    SettingsStore& store_;
    std::promise<void> entered_, release_;
    std::shared_future<void> released_ = release_.get_future().share();
    std::atomic<bool> stalled_{false};
};

/// What the disk holds for the key, as a new launch reads it.
PlistValue fileValue(const std::filesystem::path& file, const std::string& key) {
    // Two distinct sentinels let a comparison tell a missing file apart from a file that lacks the
    // key.
    if (!std::filesystem::exists(file)) return PlistValue("(no file)");
    auto found = SettingsStore(file).object(key);
    return found ? *found : PlistValue("(no key)");
}

TEST_F(SettingsStoreTest, ReadsAndWritesGoOnWhileTheWriterIsHeldUpAndAFlushWaitsForIt) {
    SettingsStore store(file);
    StalledWriter stall(store);
    store.setInteger("Answers", 1);
    // The first set queues a background write. The hook now holds that write inside the serial
    // queue.
    stall.waitUntilStalled();  // the serial queue now sits inside the write

    // The calling thread neither writes nor waits for the write in progress.
    EXPECT_TRUE(store.setInteger("Answers", 2));
    EXPECT_TRUE(store.setString("Passage", "Bridge"));
    EXPECT_EQ(store.integer("Answers"), 2);
    EXPECT_EQ(store.string("Passage"), "Bridge");
    // synchronize returns true at once, and the file does not exist yet, so it did not wait for
    // the held write.
    EXPECT_TRUE(store.synchronize());
    EXPECT_FALSE(std::filesystem::exists(file));

    // The flush runs on another thread because it blocks until the held write finishes. Release
    // comes after the flush has started.
    auto flushed = std::async(std::launch::async, [&] { return store.flush(); });
    stall.release();
    ASSERT_TRUE(flushed.get());
    // The flush returned only after the held write and the later changes.
    EXPECT_EQ(fileValue(file, "Answers"), PlistValue(2));
    EXPECT_EQ(fileValue(file, "Passage"), PlistValue("Bridge"));
}

TEST_F(SettingsStoreTest, PendingChangesAreWrittenOnceAsTheLatestState) {
    // In Manual mode nothing reaches disk until runPendingBackgroundWork runs the queued work.
    setBackgroundExecution(BackgroundExecution::Manual);
    {
        SettingsStore store(file);
        int writes = 0;
        store.setBeforeWriteHook([&] { ++writes; });
        for (int i = 1; i <= 10; ++i) store.setInteger("Answers", i);
        store.remove("Missing");
        store.remove("Answers");
        store.setInteger("Games", 3);
        EXPECT_FALSE(std::filesystem::exists(file));
        // Thirteen changes fold into one write (writes is 1) of the final state: Answers removed,
        // Games 3. Removing the absent "Missing" key is harmless.
        runPendingBackgroundWork();
        EXPECT_EQ(writes, 1);
        EXPECT_EQ(fileValue(file, "Answers"), PlistValue("(no key)"));
        EXPECT_EQ(fileValue(file, "Games"), PlistValue(3));
        store.setInteger("Games", 4);
    }  // a store that goes writes what is pending; the queued write finds no store
    EXPECT_EQ(fileValue(file, "Games"), PlistValue(4));
    // The write queued for Games=4 still runs, finds the store gone, and counts as the one job
    // run.
    EXPECT_EQ(runPendingBackgroundWork(), 1u);
    setBackgroundExecution(BackgroundExecution::Threads);
}

TEST_F(SettingsStoreTest, TheProgramsLifeFlushesAndReloads) {
    setBackgroundExecution(BackgroundExecution::Manual);  // only a flush writes
    // Each of these three notifications must flush the pending "Last" before post returns.
    for (const char* name : {Application::willResignActiveNotification,
                             Application::didEnterBackgroundNotification, Application::willTerminateNotification}) {
        NotificationCenter center;
        SettingsStore store(file);
        store.followApplicationLife(center);
        store.setString("Last", name);
        EXPECT_NE(fileValue(file, "Last"), PlistValue(name)) << name;
        center.post(name, Application::shared());
        EXPECT_EQ(fileValue(file, "Last"), PlistValue(name)) << name;
    }
    discardPendingBackgroundWork();

    NotificationCenter center;
    SettingsStore store(file);
    store.followApplicationLife(center);
    // This writes behind the store's back. Reads stay in memory until didBecomeActive makes the
    // store reload from disk.
    ASSERT_TRUE(writePropertyListFile(file, PlistDictionary{{"Test", "theirs"}}));
    EXPECT_EQ(store.string("Test"), std::nullopt);  // reads never look at the disk
    center.post(Application::didBecomeActiveNotification, Application::shared());
    EXPECT_EQ(store.string("Test"), "theirs");

    // A change of this store not yet written is the master.
    store.setString("Test", "mine");
    ASSERT_TRUE(writePropertyListFile(file, PlistDictionary{{"Test", "other"}}));
    center.post(Application::didBecomeActiveNotification, Application::shared());
    EXPECT_EQ(store.string("Test"), "mine");
    discardPendingBackgroundWork();
    setBackgroundExecution(BackgroundExecution::Threads);
}

TEST(StandardSettingsStore, ToolsAndTestsNeverOpenThePlayersFile) {
    // The threadsafe style re-runs the test binary for the death test, so the child creates
    // SettingsStore::standard() in a fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: nothing opened yet
    TemporaryDirectory home;
    const auto playersFile = home.path() / "quillmere" / "settings.plist";
    std::filesystem::create_directories(playersFile.parent_path());
    std::ofstream(playersFile) << "not a property list";
    // The child exits with 0 only if the standard store has no file path and reads defaults. The
    // parent then checks that the unreadable file in the XDG data home was neither read, rewritten
    // nor renamed aside.
    EXPECT_EXIT(
        {
            ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
            SettingsStore& store = SettingsStore::standard();
            store.setBool("SwipeMode", true);
            store.flush();
            std::exit(store.filePath().empty() && !store.boolean("Missing") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    std::ifstream kept(playersFile);
    std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "not a property list");
    EXPECT_FALSE(std::filesystem::exists(playersFile.string() + ".unreadable"));
}

TEST(RoundedToFloat, NarrowsLikeA32BitFloat) {
    // 0.15 rounds to the nearest float. 0.5 is exact. 1e300 exceeds the float range and becomes
    // infinity with its sign. NaN stays NaN.
    EXPECT_EQ(roundedToFloat(0.15), 0.15000000596046448);
    EXPECT_EQ(roundedToFloat(0.5), 0.5);
    EXPECT_EQ(roundedToFloat(1e300), std::numeric_limits<double>::infinity());
    EXPECT_EQ(roundedToFloat(-1e300), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(roundedToFloat(std::nan(""))));
}

}  // namespace
