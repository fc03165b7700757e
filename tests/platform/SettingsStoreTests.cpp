#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "platform/Console.hpp"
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
    EXPECT_EQ(store.integer("default"), 0);

    EXPECT_EQ(store.string("games"), std::nullopt);
    EXPECT_EQ(store.integer("name"), 0);
    EXPECT_FALSE(store.boolean("list"));
    EXPECT_EQ(store.dictionary("list"), std::nullopt);
    EXPECT_EQ(store.date("name"), std::nullopt);
}

TEST_F(SettingsStoreTest, AnUnreadableFileIsKeptAsideAndTheDefaultsAreUsed) {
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
        std::ifstream aside(file.string() + ".unreadable", std::ios::binary);
        std::string kept((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>());
        EXPECT_EQ(kept, text);
        // The program goes on: the next write makes a good file again.
        EXPECT_TRUE(store.setBool("SwipeMode", true));
        EXPECT_TRUE(SettingsStore(file).boolean("SwipeMode"));
        std::filesystem::remove(file.string() + ".unreadable");
    }
}

TEST_F(SettingsStoreTest, AFailedWriteKeepsTheOldFileAndIsReported) {
    SettingsStore store(file);
    ASSERT_TRUE(store.setInteger("PlayedGames", 1));
    std::filesystem::create_directory(file.string() + ".tmp");  // blocks the next write
    ConsoleCapture console;
    EXPECT_FALSE(store.setInteger("PlayedGames", 2));
    EXPECT_TRUE(console.contains("not saved"));
    EXPECT_FALSE(store.synchronize());
    EXPECT_EQ(store.integer("PlayedGames"), 2);  // this run goes on with it
    EXPECT_EQ(SettingsStore(file).integer("PlayedGames"), 1);

    std::filesystem::remove(file.string() + ".tmp");
    EXPECT_TRUE(store.setBool("other", true));
    EXPECT_TRUE(store.synchronize());
    EXPECT_EQ(SettingsStore(file).integer("PlayedGames"), 2);
}

TEST_F(SettingsStoreTest, SynchronizePicksUpAnotherWritersChanges) {
    SettingsStore store(file);
    ASSERT_TRUE(store.setString("Test", "mine"));
    ASSERT_TRUE(writePropertyListFile(file, PlistDictionary{{"Test", "theirs"}}));
    EXPECT_EQ(store.string("Test"), "mine");
    EXPECT_TRUE(store.synchronize());
    EXPECT_EQ(store.string("Test"), "theirs");
}

TEST(RoundedToFloat, NarrowsLikeA32BitFloat) {
    EXPECT_EQ(roundedToFloat(0.15), 0.15000000596046448);
    EXPECT_EQ(roundedToFloat(0.5), 0.5);
    EXPECT_EQ(roundedToFloat(1e300), std::numeric_limits<double>::infinity());
    EXPECT_EQ(roundedToFloat(-1e300), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(roundedToFloat(std::nan(""))));
}

}  // namespace
