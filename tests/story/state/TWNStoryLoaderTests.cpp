/*
 * Tests `TWNStoryLoader` against a private temporary folder. `SetUp` points the resource directory
 * (through `QLM_RESOURCE_DIR`) and the data directory into the folder, and `complete` drives the
 * main run loop. The tests check that each load finishes through a completion that runs later and
 * exactly once, whether or not a story was produced. They also check the caching rules: a bundle
 * copy is written to the documents folder once and read from there afterwards, and downloads are
 * accepted only when they hold a story.
 */
#include "story/state/TWNStoryLoader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/Console.hpp"
#include "platform/Files.hpp"
#include "platform/RunLoop.hpp"
#include "story/state/StateTestSupport.hpp"
#include "support/LocalHttpServer.hpp"

namespace fs = std::filesystem;

namespace {

// Wraps text as a one-passage export. Its first passage key comes out as "Start of the
// fixture§§§0".
std::string exportWith(const std::string& text) {
    return "<tw-storydata name=\"s\" hidden><tw-passagedata pid=\"1\" name=\"Start of the fixture\" tags=\"\">" + text +
           "</tw-passagedata></tw-storydata>";
}

class TWNStoryLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name combines the process id and the test name so runs and tests never share
        // files. It is removed first in case an earlier run left it behind.
        root_ = fs::temp_directory_path() / ("qlm-loader-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "resources");
        // The override has to be in place before `documentsDirectory()` is read, or the documents
        // path would point outside the test folder.
        platform::Files::setDataDirectoryOverride(root_ / "data");
        ::setenv("QLM_RESOURCE_DIR", (root_ / "resources").c_str(), 1);
        documents_ = platform::Files::documentsDirectory();
        fs::create_directories(documents_);
    }
    void TearDown() override {
        // Pending timers and work are dropped before the files go, so nothing from this test runs
        // during the next one.
        platform::RunLoop::main().clear();
        fs::remove_all(root_);
    }

    void write(const fs::path& path, const std::string& text) {
        std::ofstream file(path, std::ios::binary);
        file << text;
    }
    std::string read(const fs::path& path) { return statetest::readFile(path); }
    fs::path bundle(const std::string& name) { return root_ / "resources" / (name + ".html"); }
    fs::path cached(const std::string& name) { return documents_ / (name + ".html"); }

    // Starts a load and runs the main loop until its completion has run;
    // returns how many times it ran.
    int complete(const std::function<void(TWNStoryLoader::Completion)>& load) {
        int calls = 0;
        auto& loop = platform::RunLoop::main();
        load([&] {
            ++calls;
            loop.quit();
        });
        // A completion that ran synchronously would already have been counted here.
        EXPECT_EQ(calls, 0) << "the completion ran inside the call";
        // The 30-second timer quits the loop if the completion never arrives, which leaves `calls`
        // at 0. `runUntilIdle` then lets any second completion run, so it would be counted too.
        auto guard = loop.scheduleTimer(30.0, false, [&](platform::Timer&) { loop.quit(); });
        loop.run();
        guard->invalidate();
        loop.runUntilIdle();
        return calls;
    }

    fs::path root_;
    fs::path documents_;
};

TEST_F(TWNStoryLoaderTest, LoadStoryCopiesTheResourceOnceAndThenReadsTheCachedCopy) {
    write(bundle("story"), exportWith("from the bundle"));
    auto loader = TWNStoryLoader::create();
    EXPECT_EQ(complete([&](auto done) { loader->loadStory("story", false, done); }), 1);
    ASSERT_TRUE(loader->story.has_value());
    EXPECT_EQ(loader->story->firstPassageKey, "Start of the fixture§§§0");
    EXPECT_EQ(loader->currentStorySource(), exportWith("from the bundle"));
    EXPECT_EQ(read(cached("story")), exportWith("from the bundle"));

    // With a cached copy the bundle is not consulted.
    write(cached("story"), exportWith("cached"));
    // A cached copy exists, so the newer bundle text is ignored.
    write(bundle("story"), exportWith("newer bundle"));
    auto second = TWNStoryLoader::create();
    EXPECT_EQ(complete([&](auto done) { second->loadStory("story", false, done); }), 1);
    EXPECT_EQ(second->currentStorySource(), exportWith("cached"));

    // Forced, the resource replaces the cached copy.
    platform::ConsoleCapture console;
    auto forced = TWNStoryLoader::create();
    // With force set, the bundle overwrites the cache. No "Could not" is printed because there was
    // a cached copy to remove.
    EXPECT_EQ(complete([&](auto done) { forced->loadStory("story", true, done); }), 1);
    EXPECT_EQ(forced->currentStorySource(), exportWith("newer bundle"));
    EXPECT_EQ(read(cached("story")), exportWith("newer bundle"));
    EXPECT_FALSE(console.contains("Could not"));
}

TEST_F(TWNStoryLoaderTest, SourcesWithoutAUsableStoryLeaveNoStoryAndStillComplete) {
    // These bytes are not valid UTF-8.
    write(cached("broken"), "\xff\xfe not text");
    write(cached("nothing"), "<p>no story here</p>");
    write(cached("nameless"), "<tw-storydata><tw-passagedata pid=\"1\" name=\"Intro\">x</tw-passagedata></tw-storydata>");
    struct Case {
        std::string name;
        std::function<void(TWNStoryLoader&, TWNStoryLoader::Completion)> load;
    };
    // Every case still completes exactly once and leaves `story` empty. A name that climbs out of
    // the resource folder is refused even though the file it names exists.
    const Case cases[] = {
        {"no file anywhere", [](auto& l, auto done) { l.loadStory("missing", false, done); }},
        {"no resource", [](auto& l, auto done) { l.loadStoryFromBundle("missing", done); }},
        {"undecodable cached copy", [](auto& l, auto done) { l.loadStoryFromDocuments("broken", done); }},
        {"cached copy without story", [](auto& l, auto done) { l.loadStoryFromDocuments("nothing", done); }},
        {"story without first passage", [](auto& l, auto done) { l.loadStory("nameless", false, done); }},
        {"name leaving the folder", [](auto& l, auto done) { l.loadStory("../data/Documents/nothing", false, done); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ConsoleCapture console;
        auto loader = TWNStoryLoader::create();
        EXPECT_EQ(complete([&](auto done) { c.load(*loader, done); }), 1);
        EXPECT_FALSE(loader->story.has_value());
    }
}

TEST_F(TWNStoryLoaderTest, LoadFromBundleReplacesTheCachedCopyAndReportsWhatFails) {
    write(bundle("story"), exportWith("bundle"));
    {
        platform::ConsoleCapture console;
        auto loader = TWNStoryLoader::create();
        EXPECT_EQ(complete([&](auto done) { loader->loadStoryFromBundle("story", done); }), 1);
        EXPECT_TRUE(loader->story.has_value());
        EXPECT_EQ(read(cached("story")), exportWith("bundle"));
        // There was no cached copy to remove.
        const auto lines = console.lines();
        // The only failure reported is removing the absent cached copy; the new copy is still
        // written.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("Could not"); }), 1);
        EXPECT_TRUE(console.contains("Could not remove"));
    }
    write(cached("story"), exportWith("old"));
    platform::ConsoleCapture console;
    auto loader = TWNStoryLoader::create();
    EXPECT_EQ(complete([&](auto done) { loader->loadStoryFromBundle("story", done); }), 1);
    EXPECT_EQ(read(cached("story")), exportWith("bundle"));
    EXPECT_FALSE(console.contains("Could not"));
}

TEST_F(TWNStoryLoaderTest, DownloadsAreTakenOnlyWhenTheyHoldAStory) {
    qlmtest::LocalHttpServer server;
    server.route("/story", {200, exportWith("downloaded"), {}, false});
    server.route("/missing", {404, exportWith("error page"), {}, false});
    server.route("/failing", {500, "", {}, false});
    server.route("/empty", {200, "", {}, false});
    server.route("/binary", {200, "\xc3\x28 bad", {}, false});
    server.route("/page", {200, "<html>no story</html>", {}, false});

    struct Case {
        std::string path;
        bool story;
    };
    // Only a 200 response whose body holds a story is accepted. A 404 is refused even with a story
    // in its body, as are empty, non-UTF-8 and story-less bodies. Each path is requested once, and
    // every refusal prints something.
    const Case cases[] = {{"/story", true},  {"/missing", false}, {"/failing", false},
                          {"/empty", false}, {"/binary", false},  {"/page", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        platform::ConsoleCapture console;
        auto loader = TWNStoryLoader::create();
        EXPECT_EQ(complete([&](auto done) { loader->loadStoryFromURL(server.url(c.path), done); }), 1);
        EXPECT_EQ(loader->story.has_value(), c.story);
        EXPECT_EQ(server.requestCount(c.path), 1);
        if (!c.story) {
            EXPECT_FALSE(console.lines().empty());
        }
    }
    // Nothing landed in the documents folder.
    EXPECT_TRUE(fs::is_empty(documents_)) << fs::directory_iterator(documents_)->path();
}

TEST_F(TWNStoryLoaderTest, WithoutACachedCopyTheNameIsDownloaded) {
    qlmtest::LocalHttpServer server;
    server.route("/story", {200, exportWith("downloaded"), {}, false});
    platform::ConsoleCapture console;
    auto loader = TWNStoryLoader::create();
    // A URL given as the name finds no cached copy, so it is downloaded. Saving fails because the
    // slashes in the name form folders that do not exist.
    EXPECT_EQ(complete([&](auto done) { loader->loadStoryFromDocuments(server.url("/story"), done); }), 1);
    ASSERT_TRUE(loader->story.has_value());
    EXPECT_EQ(loader->currentStorySource(), exportWith("downloaded"));
    // A URL names folders that do not exist: the copy cannot be written.
    EXPECT_TRUE(console.contains("Could not write"));
}

TEST_F(TWNStoryLoaderTest, ADownloadOutlivingItsLoaderStillCompletesOnce) {
    qlmtest::LocalHttpServer server;
    server.route("/story", {200, exportWith("downloaded"), {}, false});
    auto loader = TWNStoryLoader::create();
    // The loader is released right after the download starts, and the test still expects exactly
    // one completion.
    EXPECT_EQ(complete([&](auto done) {
                  loader->loadStoryFromURL(server.url("/story"), done);
                  loader.reset();
              }),
              1);
}

TEST_F(TWNStoryLoaderTest, PrebuiltStoryCompletesAtOnceAndSavingStaysInTheDocumentsFolder) {
    auto loader = TWNStoryLoader::create();
    int calls = 0;
    // Unlike the other loads, the prebuilt story completes inside the call; it has no source text.
    loader->loadPrebuiltStory([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(loader->story.has_value());
    EXPECT_EQ(loader->story->firstPassageKey, "Start§§§1");
    EXPECT_EQ(loader->currentStorySource(), "");

    loader->saveStoryToDocuments("copy", "text");
    EXPECT_EQ(read(cached("copy")), "text");
    platform::ConsoleCapture console;
    // A name with "../" is refused with a message, and nothing is written outside the documents
    // folder.
    loader->saveStoryToDocuments("../outside", "text");
    EXPECT_FALSE(fs::exists(documents_.parent_path() / "outside.html"));
    EXPECT_TRUE(console.contains("not a file name"));
}

}  // namespace
