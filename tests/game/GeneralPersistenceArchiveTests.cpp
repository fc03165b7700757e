#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/GameTestSupport.hpp"
#include "game/GeneralPersistenceArchive.hpp"
#include "platform/Console.hpp"
#include "platform/Files.hpp"
#include "platform/PropertyList.hpp"
#include "story/state/TWNStory.hpp"
#include "support/IsolatedSettings.hpp"
#include "support/VirtualTime.hpp"

namespace {

namespace fs = std::filesystem;
using Element = TWNPassage::OutputElement;
using Archive = GeneralPersistenceArchive::Archive;
using platform::PlistArray;
using platform::PlistDictionary;
using platform::PlistValue;

/// A story standing where one step left it: the answer chosen in each
/// language and what each language's output holds.
TWNStory storyAfter(std::optional<TWNLink> answerEN, std::vector<Element> outputEN, std::optional<TWNLink> answerDE,
                    std::vector<Element> outputDE) {
    TWNStory story("Start\u00a7\u00a7\u00a71", "Start\u00a7\u00a7\u00a71", {}, {}, {}, 0);
    story.lastFollowedLinkByLanguage = {{"EN", answerEN}, {"DE", answerDE}};
    story.outputElementsByLanguage = {{"EN", std::move(outputEN)}, {"DE", std::move(outputDE)}};
    return story;
}

TWNStory hotelStep() {
    return storyAfter(textLink("Yes", "Hotel\u00a7\u00a7\u00a71"),
                      {Element::text("I'm in a hotel."), Element::delaySeconds(2), Element::image("room.png", "Room"),
                       Element::command("Autoplay", std::nullopt), Element::link(textLink("Go", "Go\u00a7\u00a7\u00a71"))},
                      textLink("Ja", "Hotel\u00a7\u00a7\u00a71"),
                      {Element::delaySeconds(2), Element::link(textLink("Los", "Go\u00a7\u00a7\u00a71"))});
}

/// Elements compare by their dictionary forms.
std::vector<PlistValue> forms(const std::vector<Element>& elements) {
    std::vector<PlistValue> list;
    for (const auto& e : elements) list.emplace_back(BKFSerializable::serialize(e));
    return list;
}

class ArchiveTest : public ::testing::Test {
protected:
    fs::path file(const std::string& code) const { return archive.archiveFilePath(code); }
    PlistArray fileContent(const std::string& code) const {
        auto content = platform::readPropertyListFile(file(code));
        EXPECT_TRUE(content && content->isArray()) << file(code);
        return content && content->isArray() ? *content->array() : PlistArray{};
    }
    void writeRaw(const std::string& code, const std::string& bytes) {
        fs::create_directories(file(code).parent_path());
        std::ofstream(file(code), std::ios::binary) << bytes;
    }
    static std::string readRaw(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    VirtualTime time;
    IsolatedSettings settings;
    GeneralPersistenceArchive archive;
};

TEST_F(ArchiveTest, AppendsWriteBothLanguagesFiles) {
    EXPECT_EQ(file("EN"), platform::Files::documentsDirectory() / "storyArchive_EN");
    EXPECT_TRUE(archive.archiveForLanguage().empty());
    EXPECT_FALSE(fs::exists(file("EN")));

    archive.appendStoryToArchive(hotelStep());
    const std::vector<Element> en = {Element::linkAnswer(textLink("Yes", "Hotel\u00a7\u00a7\u00a71")),
                                     Element::text("I'm in a hotel."), Element::image("room.png", "Room")};
    const std::vector<Element> de = {Element::linkAnswer(textLink("Ja", "Hotel\u00a7\u00a7\u00a71"))};
    EXPECT_EQ(fileContent("EN"), PlistArray(forms(en)));
    EXPECT_EQ(fileContent("DE"), PlistArray(forms(de)));
    EXPECT_FALSE(fs::exists(file("EN").string() + ".tmp"));

    // The same step again doubles it; the next run reads what was written.
    archive.appendStoryToArchive(hotelStep());
    GeneralPersistenceArchive nextRun;
    const Archive loaded = nextRun.archiveForLanguage();
    ASSERT_EQ(loaded.size(), 2u);
    std::vector<Element> twice = en;
    twice.insert(twice.end(), en.begin(), en.end());
    EXPECT_EQ(forms(loaded.at("EN")), forms(twice));
    EXPECT_EQ(forms(loaded.at("DE")), forms({de[0], de[0]}));

    // A step without an answer or output for a language adds nothing there.
    nextRun.appendStoryToArchive(storyAfter(std::nullopt, {Element::text("Hello?")}, std::nullopt, {}));
    EXPECT_EQ(nextRun.archiveForLanguage().at("EN").size(), 7u);
    EXPECT_EQ(nextRun.archiveForLanguage().at("DE").size(), 2u);
}

TEST_F(ArchiveTest, ResetLeavesEmptyFilesAndNoEntries) {
    archive.appendStoryToArchive(hotelStep());
    archive.resetArchive();
    EXPECT_TRUE(archive.archiveForLanguage().empty());
    EXPECT_TRUE(fileContent("EN").empty());
    EXPECT_TRUE(fileContent("DE").empty());
    GeneralPersistenceArchive nextRun;
    EXPECT_TRUE(nextRun.archiveForLanguage().empty());
}

TEST_F(ArchiveTest, OneLanguagesBadFileCostsOnlyThatLanguage) {
    GeneralPersistenceArchive writer;
    writer.appendStoryToArchive(hotelStep());
    const std::string goodEN = readRaw(file("EN"));
    const std::string goodDE = readRaw(file("DE"));
    const std::string truncated = goodEN.substr(0, goodEN.size() / 2);

    struct Case {
        const char* what;
        std::optional<std::string> en;  // nothing: no file
        bool keptAside;
    };
    const std::vector<Case> cases = {
        {"missing", std::nullopt, false},
        {"truncated", truncated, true},
        {"not a property list", "hello, archive", true},
        {"a property list that is no array", platform::propertyListXml(PlistDictionary{{"a", 1}}), true},
        {"empty file", "", true},
    };
    const auto clearEN = [&] {
        fs::remove(file("EN"));
        for (const auto& entry : fs::directory_iterator(file("EN").parent_path()))
            if (entry.path().filename().string().starts_with("storyArchive_EN.broken")) fs::remove(entry.path());
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearEN();
        if (c.en) writeRaw("EN", *c.en);
        writeRaw("DE", goodDE);

        GeneralPersistenceArchive reader;
        platform::ConsoleCapture console;
        const Archive loaded = reader.archiveForLanguage();
        EXPECT_EQ(loaded.count("EN"), 0u);
        ASSERT_EQ(loaded.count("DE"), 1u);
        EXPECT_EQ(loaded.at("DE").size(), 1u);
        EXPECT_EQ(fs::exists(file("EN").string() + ".broken"), c.keptAside);
        EXPECT_EQ(console.contains("storyArchive_EN"), c.keptAside);
        if (c.keptAside) {
            EXPECT_EQ(readRaw(file("EN").string() + ".broken"), *c.en);
        }

        // The game goes on: the next append writes a sound file again.
        reader.appendStoryToArchive(hotelStep());
        EXPECT_EQ(fileContent("EN").size(), 3u);
        EXPECT_EQ(fileContent("DE").size(), 2u);
    }

    // A second broken file does not overwrite the first one kept aside.
    clearEN();
    platform::ConsoleCapture console;
    writeRaw("EN", "first");
    GeneralPersistenceArchive().archiveForLanguage();
    writeRaw("EN", "second");
    GeneralPersistenceArchive().archiveForLanguage();
    EXPECT_EQ(readRaw(file("EN").string() + ".broken"), "first");
    EXPECT_EQ(readRaw(file("EN").string() + ".broken-2"), "second");
}

TEST_F(ArchiveTest, ElementsThatAreNoDictionaryOrNoElementAreSkipped) {
    const PlistArray mixed = {BKFSerializable::serialize(Element::text("one")), 5,
                              PlistDictionary{{"ContentType", "hologram"}}, "two",
                              BKFSerializable::serialize(Element::image("b.png", "B"))};
    ASSERT_TRUE(platform::writePropertyListFile(file("EN"), PlistValue(mixed)));
    ASSERT_TRUE(platform::writePropertyListFile(file("DE"), PlistValue(PlistArray{})));
    const Archive loaded = archive.loadArchive();
    EXPECT_EQ(forms(loaded.at("EN")), forms({Element::text("one"), Element::image("b.png", "B")}));
    EXPECT_EQ(loaded.count("DE"), 0u);
}

TEST_F(ArchiveTest, AFailedWriteKeepsTheOldFile) {
    archive.appendStoryToArchive(hotelStep());
    const std::string before = readRaw(file("EN"));
    // The temporary file's name is taken by a folder: the write cannot start.
    fs::create_directory(file("EN").string() + ".tmp");
    platform::ConsoleCapture console;
    archive.appendStoryToArchive(hotelStep());
    EXPECT_EQ(readRaw(file("EN")), before);
    EXPECT_TRUE(console.contains("archive not saved"));
    EXPECT_EQ(fileContent("DE").size(), 2u);
    EXPECT_EQ(archive.archiveForLanguage().at("EN").size(), 6u);
}

TEST_F(ArchiveTest, QueuedAppendsAndResetsRunInTheOrderAsked) {
    archive.queueAppendStoryToArchive(std::make_shared<const TWNStory>(hotelStep()));
    archive.queueResetArchive();
    archive.queueAppendStoryToArchive(
        std::make_shared<const TWNStory>(storyAfter(std::nullopt, {Element::text("after")}, std::nullopt, {})));
    EXPECT_EQ(archive.internalArchiveForLanguage(), std::nullopt);
    EXPECT_FALSE(fs::exists(file("EN")));

    EXPECT_EQ(platform::runPendingBackgroundWork(), 3u);
    const Archive result = archive.archiveForLanguage();
    EXPECT_EQ(forms(result.at("EN")), forms({Element::text("after")}));
    EXPECT_TRUE(result.at("DE").empty());
    EXPECT_EQ(fileContent("EN").size(), 1u);
    EXPECT_TRUE(fileContent("DE").empty());
}

}  // namespace

namespace {

TEST_F(ArchiveTest, TheArchiveGoesAsideWithUnreadableSettings) {
    GeneralPersistenceArchive writer;
    writer.appendStoryToArchive(hotelStep());
    const std::string oldEN = readRaw(file("EN"));
    // An older unreadable settings file is in the way: the numbering goes on.
    std::ofstream(settings.settingsFile().string() + ".unreadable") << "older";
    std::ofstream(settings.settingsFile(), std::ios::trunc) << "this is no property list";

    platform::ConsoleCapture console;
    settings.relaunch();
    GeneralPersistenceArchive nextRun;
    EXPECT_TRUE(nextRun.archiveForLanguage().empty());  // the new game starts clean
    EXPECT_TRUE(fs::exists(settings.settingsFile().string() + ".unreadable-2"));
    EXPECT_EQ(readRaw(file("EN").string() + ".unreadable-2"), oldEN);  // nothing is deleted
    EXPECT_TRUE(fs::exists(file("DE").string() + ".unreadable-2"));
    EXPECT_TRUE(console.contains("storyArchive_EN"));

    // Only once: the new game's archive stays where it is on the next load.
    nextRun.appendStoryToArchive(hotelStep());
    GeneralPersistenceArchive later;
    EXPECT_EQ(later.archiveForLanguage().at("EN").size(), 3u);
}

}  // namespace
