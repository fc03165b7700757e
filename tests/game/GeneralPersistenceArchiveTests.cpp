#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game/GameTestSupport.hpp"
#include "game/GeneralPersistenceArchive.hpp"
#include "platform/Console.hpp"
#include "platform/DispatchQueue.hpp"
#include "platform/Files.hpp"
#include "platform/PropertyList.hpp"
#include "platform/SettingsStore.hpp"
#include "story/state/TWNStory.hpp"
#include "support/IsolatedSettings.hpp"
#include "support/SmallDisk.hpp"
#include "support/VirtualTime.hpp"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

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
    const std::string cutBeforeItsElements = goodEN.substr(0, 30);

    struct Case {
        const char* what;
        std::optional<std::string> en;  // nothing: no file
        bool keptAside;
        bool folder = false;  // a folder stands at the file's path
    };
    const std::vector<Case> cases = {
        {"missing", std::nullopt, false},
        {"a folder that cannot be read as a file", std::nullopt, true, true},
        {"cut off before its elements", cutBeforeItsElements, true},
        {"not a property list", "hello, archive", true},
        {"a property list that is no array", platform::propertyListXml(PlistDictionary{{"a", 1}}), true},
        {"empty file", "", true},
    };
    const auto clearEN = [&] {
        fs::remove_all(file("EN"));
        for (const auto& entry : fs::directory_iterator(file("EN").parent_path()))
            if (entry.path().filename().string().starts_with("storyArchive_EN.broken")) fs::remove_all(entry.path());
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearEN();
        if (c.en) writeRaw("EN", *c.en);
        if (c.folder) fs::create_directories(file("EN") / "inside");
        writeRaw("DE", goodDE);

        GeneralPersistenceArchive reader;
        platform::ConsoleCapture console;
        const Archive loaded = reader.archiveForLanguage();
        EXPECT_EQ(loaded.count("EN"), 0u);
        ASSERT_EQ(loaded.count("DE"), 1u);
        EXPECT_EQ(loaded.at("DE").size(), 1u);
        EXPECT_EQ(fs::exists(file("EN").string() + ".broken"), c.keptAside);
        EXPECT_EQ(console.contains("storyArchive_EN"), c.keptAside);
        if (c.en && c.keptAside) {
            EXPECT_EQ(readRaw(file("EN").string() + ".broken"), *c.en);
        }
        if (c.folder) {
            EXPECT_TRUE(fs::is_directory(file("EN").string() + ".broken/inside"));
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

TEST_F(ArchiveTest, AFailedWriteKeepsTheOldFileAndTheStepsAndSaysSoOnce) {
    archive.appendStoryToArchive(hotelStep());
    // Changed behind the program (a blank at its end), the file must be
    // written whole, and the temporary file's name is taken by a folder.
    std::ofstream(file("EN"), std::ios::app) << ' ';
    const std::string before = readRaw(file("EN"));
    const std::string steps = readRaw(platform::Files::documentsDirectory() / "storyArchive.steps");
    fs::create_directory(file("EN").string() + ".tmp");
    platform::ConsoleCapture console;
    GeneralPersistenceArchive nextRun;
    nextRun.appendStoryToArchive(hotelStep());
    nextRun.appendStoryToArchive(hotelStep());
    EXPECT_EQ(readRaw(file("EN")), before);
    const auto lines = console.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("could not be saved") != std::string::npos; }),
              1);
    EXPECT_EQ(fileContent("DE").size(), 3u);
    EXPECT_EQ(nextRun.archiveForLanguage().at("EN").size(), 9u);
    // The record of the last save that reached both files stays.
    EXPECT_EQ(readRaw(platform::Files::documentsDirectory() / "storyArchive.steps"), steps);
    // Once it can, the next save writes everything, whole, and says so.
    fs::remove(file("EN").string() + ".tmp");
    nextRun.appendStoryToArchive(hotelStep());
    EXPECT_EQ(fileContent("EN").size(), 12u);
    EXPECT_TRUE(console.contains("saved again"));
    settings.relaunch();
    const Archive loaded = GeneralPersistenceArchive().archiveForLanguage();
    EXPECT_EQ(loaded.at("EN").size(), 12u);
    EXPECT_EQ(loaded.at("DE").size(), 4u);
}

TEST_F(ArchiveTest, QueuedAppendsAndResetsChangeMemoryAtOnceAndTheFilesInTheOrderAsked) {
    archive.queueAppendStoryToArchive(std::make_shared<const TWNStory>(hotelStep()));
    EXPECT_EQ(archive.elementsForLanguage("EN").size(), 3u);  // the step just left, at once
    archive.queueResetArchive();
    archive.queueAppendStoryToArchive(
        std::make_shared<const TWNStory>(storyAfter(std::nullopt, {Element::text("after")}, std::nullopt, {})));
    EXPECT_EQ(forms(archive.elementsForLanguage("EN")), forms({Element::text("after")}));
    // Only the files wait for the serial queue.
    EXPECT_FALSE(fs::exists(file("EN")));

    // Three saves, and one write of the settings with the archive's counts.
    EXPECT_EQ(platform::runPendingBackgroundWork(), 4u);
    const Archive result = archive.archiveForLanguage();
    EXPECT_EQ(forms(result.at("EN")), forms({Element::text("after")}));
    EXPECT_TRUE(result.at("DE").empty());
    EXPECT_EQ(fileContent("EN").size(), 1u);
    EXPECT_TRUE(fileContent("DE").empty());
}

}  // namespace

namespace {

// The program's root lets its archive go at the end; a save still waiting
// on the queue then writes the files all the same.
TEST_F(ArchiveTest, AQueuedSaveOutlivesTheArchivesLastOwner) {
    auto owned = std::make_shared<GeneralPersistenceArchive>();
    owned->queueAppendStoryToArchive(std::make_shared<const TWNStory>(hotelStep()));
    const std::weak_ptr<GeneralPersistenceArchive> watched = owned;
    owned.reset();
    EXPECT_FALSE(watched.expired()) << "kept by its save";
    EXPECT_EQ(platform::runPendingBackgroundWork(), 2u);  // the settings' write, then the save
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(fileContent("EN").size(), 3u);
}

TEST_F(ArchiveTest, TheArchiveGoesAsideWithUnreadableSettings) {
    GeneralPersistenceArchive writer;
    writer.appendStoryToArchive(hotelStep());
    ASSERT_TRUE(platform::SettingsStore::standard().flush());  // before the file is spoilt below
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

    // The player removed the settings files kept aside but not the archive
    // files: the settings' ending is free, the archive's is not.
    const std::string newEN = readRaw(file("EN"));
    fs::remove(settings.settingsFile().string() + ".unreadable");
    fs::remove(settings.settingsFile().string() + ".unreadable-2");
    fs::rename(file("EN").string() + ".unreadable-2", file("EN").string() + ".unreadable");
    ASSERT_TRUE(platform::SettingsStore::standard().flush());
    std::ofstream(settings.settingsFile(), std::ios::trunc) << "unreadable again";
    settings.relaunch();
    EXPECT_TRUE(GeneralPersistenceArchive().archiveForLanguage().empty());
    EXPECT_TRUE(fs::exists(settings.settingsFile().string() + ".unreadable"));
    EXPECT_EQ(readRaw(file("EN").string() + ".unreadable"), oldEN);  // the older one stays
    EXPECT_EQ(readRaw(file("EN").string() + ".unreadable-2"), newEN);
}

TEST_F(ArchiveTest, ASavedStoryTheGameCannotGoOnFromIsTreatedAsUnreadableSettings) {
    auto& store = platform::SettingsStore::standard();
    store.setContentCheck(&TWNStory::unreadableSavedStory);
    struct Case {
        const char* what;
        PlistValue story;
        bool unreadable;
    };
    const std::vector<Case> cases = {
        {"a text", PlistValue("Start"), true},
        {"an empty dictionary", PlistValue(PlistDictionary{}), true},
        {"a list", PlistValue(PlistArray{PlistValue("Start")}), true},
        {"an empty passage key", PlistValue(PlistDictionary{{"CurrentPassageKey", ""}}), true},
        {"a number as passage key", PlistValue(PlistDictionary{{"CurrentPassageKey", 5}}), true},
        {"a passage the story does not have", PlistValue(PlistDictionary{{"CurrentPassageKey", "Nowhere\u00a7\u00a7\u00a71"}}),
         true},
        {"a story to go on from", PlistValue(PlistDictionary{{"CurrentPassageKey", "Start\u00a7\u00a7\u00a71"}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(settings.directory())) fs::remove_all(entry.path());
        GeneralPersistenceArchive().appendStoryToArchive(hotelStep());
        ASSERT_TRUE(store.flush());  // before the test writes the file
        const std::string oldEN = readRaw(file("EN"));
        ASSERT_TRUE(platform::writePropertyListFile(settings.settingsFile(),
                                                    PlistValue(PlistDictionary{{"DefaultStory", c.story}, {"MusicVolume", 0.5}})));
        const std::string oldSettings = readRaw(settings.settingsFile());

        platform::ConsoleCapture console;
        settings.relaunch();
        GeneralPersistenceArchive nextRun;
        const Archive loaded = nextRun.archiveForLanguage();
        EXPECT_EQ(console.contains("saved story"), c.unreadable);
        EXPECT_EQ(store.object("MusicVolume").has_value(), !c.unreadable);
        if (c.unreadable) {
            // A clean new game, and nothing of the old one lost.
            EXPECT_FALSE(store.object("DefaultStory"));
            EXPECT_TRUE(loaded.empty());
            EXPECT_EQ(readRaw(settings.settingsFile().string() + ".unreadable"), oldSettings);
            EXPECT_EQ(readRaw(file("EN").string() + ".unreadable"), oldEN);
            EXPECT_TRUE(fs::exists(file("DE").string() + ".unreadable"));
        } else {
            EXPECT_EQ(loaded.at("EN").size(), 3u);
            EXPECT_FALSE(fs::exists(settings.settingsFile().string() + ".unreadable"));
        }
    }
    store.setContentCheck(nullptr);
}

TEST_F(ArchiveTest, TemporaryFilesOfSavesThatDidNotFinishAreRemovedAtTheNextStart) {
    GeneralPersistenceArchive().appendStoryToArchive(hotelStep());
    platform::SettingsStore::standard().setString("Kept", "yes");
    ASSERT_TRUE(platform::SettingsStore::standard().flush());
    const std::string en = readRaw(file("EN"));
    const std::vector<fs::path> stale = {settings.settingsFile().string() + ".tmp", file("EN").string() + ".tmp",
                                         file("DE").string() + ".tmp"};
    for (const auto& path : stale) std::ofstream(path) << "<?xml version=\"1.0\"";

    platform::ConsoleCapture console;
    settings.relaunch();
    GeneralPersistenceArchive nextRun;
    EXPECT_EQ(nextRun.archiveForLanguage().at("EN").size(), 3u);
    for (const auto& path : stale) EXPECT_FALSE(fs::exists(path)) << path;
    EXPECT_TRUE(console.contains("did not finish"));
    EXPECT_EQ(platform::SettingsStore::standard().string("Kept"), "yes");
    EXPECT_EQ(readRaw(file("EN")), en);
}

}  // namespace

namespace {

/// The text of the whole array of these elements, as one write of it gives.
std::string wholeFileText(const std::vector<Element>& elements) {
    return platform::propertyListXml(PlistValue(PlistArray(forms(elements))));
}

/// The elements as a load gives them back (control characters stored as
/// U+FFFD).
PlistArray storedForms(const std::vector<Element>& elements) {
    auto value = platform::parsePropertyList(wholeFileText(elements));
    return value && value->isArray() ? *value->array() : PlistArray{};
}

/// Steps whose elements cover every kind kept in the archive and texts that
/// need every escape (and control characters, which are written as U+FFFD).
std::vector<TWNStory> variedSteps() {
    return {
        storyAfter(std::nullopt, {Element::text("Plain")}, std::nullopt, {Element::text("Schlicht")}),
        storyAfter(textLink("<Yes> & \"no\"", "A\u00a7\u00a7\u00a71"), {Element::text("a < b > c & d ' \" ]]>")},
                   textLink("Ja & nein", "A\u00a7\u00a7\u00a71"), {}),
        storyAfter(std::nullopt, {Element::image("room.png", "Room & <key>"), Element::text("\x01\t\n\r\x1f\x7f end")},
                   std::nullopt, {Element::image("raum.png", "")}),
        storyAfter(textLink("\U0001F600 \u00e4\u00df", "B\u00a7\u00a7\u00a72"), {Element::text("")}, std::nullopt,
                   {Element::text("\u201eZitat\u201c")}),
    };
}

TEST_F(ArchiveTest, EveryAppendLeavesTheFilesAsAWholeWriteWouldAndLoadsBack) {
    for (const auto& step : variedSteps()) {
        archive.appendStoryToArchive(step);
        const Archive inMemory = archive.archiveForLanguage();
        for (const auto& code : {"EN", "DE"}) {
            SCOPED_TRACE(code);
            const auto& list = inMemory.count(code) ? inMemory.at(code) : std::vector<Element>{};
            EXPECT_EQ(readRaw(file(code)), wholeFileText(list));
        }
        const Archive loaded = GeneralPersistenceArchive().archiveForLanguage();
        for (const auto& code : {"EN", "DE"}) {
            const auto& expected = inMemory.count(code) ? inMemory.at(code) : std::vector<Element>{};
            const auto& got = loaded.count(code) ? loaded.at(code) : std::vector<Element>{};
            EXPECT_EQ(PlistArray(forms(got)), storedForms(expected)) << code;
        }
    }
}

// Where a file is no longer as this run left it, an append cannot go in
// place: the file is written whole again, every element from memory.
TEST_F(ArchiveTest, AFileChangedBehindTheArchiveIsWrittenWholeWithEveryElement) {
    const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> changes{
        {"removed", [](const fs::path& path) { fs::remove(path); }},
        {"grown", [](const fs::path& path) { std::ofstream(path, std::ios::app) << ' '; }},
    };
    const auto steps = variedSteps();
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        GeneralPersistenceArchive run;
        run.resetArchive();
        run.appendStoryToArchive(steps[0]);
        run.appendStoryToArchive(steps[1]);
        change(file("EN"));
        run.appendStoryToArchive(steps[2]);
        run.appendStoryToArchive(steps[3]);
        const Archive inMemory = run.archiveForLanguage();
        for (const auto& code : {"EN", "DE"}) {
            SCOPED_TRACE(code);
            EXPECT_EQ(readRaw(file(code)), wholeFileText(inMemory.at(code)));
        }
    }
}

TEST_F(ArchiveTest, AFileCutAnywhereInItsLastAppendKeepsTheElementsBeforeAndIsRepaired) {
    const auto steps = variedSteps();
    archive.appendStoryToArchive(steps[0]);
    archive.appendStoryToArchive(steps[1]);
    const std::string before = readRaw(file("EN"));
    const auto kept = archive.archiveForLanguage().at("EN");
    archive.appendStoryToArchive(steps[2]);
    const std::string after = readRaw(file("EN"));
    const std::string goodDE = readRaw(file("DE"));
    const auto all = archive.archiveForLanguage().at("EN");

    // Where each element of the last append ends in the file.
    const std::size_t appendAt = before.size() - platform::propertyListArrayClosing().size();
    ASSERT_EQ(after.compare(0, appendAt, before, 0, appendAt), 0);
    std::vector<std::size_t> elementEnds;
    std::size_t end = appendAt;
    for (std::size_t i = kept.size(); i < all.size(); ++i)
        elementEnds.push_back(end += platform::propertyListArrayElementXml(BKFSerializable::serialize(all[i])).size());

    // (Cut only before its last line break, the file is still a whole array.)
    for (std::size_t cut = appendAt + 1; cut + 1 < after.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        // What the file holds when the write stopped after `cut` bytes.
        std::string torn = after.substr(0, cut);
        if (cut < before.size()) torn += before.substr(cut);
        writeRaw("EN", torn);
        writeRaw("DE", goodDE);

        std::size_t complete = kept.size();
        for (const std::size_t e : elementEnds) complete += e <= cut ? 1 : 0;
        const std::vector<Element> expected(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(complete));

        platform::ConsoleCapture console;
        const Archive loaded = GeneralPersistenceArchive().archiveForLanguage();
        ASSERT_EQ(loaded.count("EN"), 1u);
        EXPECT_EQ(PlistArray(forms(loaded.at("EN"))), storedForms(expected));
        EXPECT_EQ(readRaw(file("EN")), wholeFileText(expected));
        EXPECT_TRUE(console.contains("unfinished save"));
        EXPECT_FALSE(fs::exists(file("EN").string() + ".broken"));
    }
}

TEST_F(ArchiveTest, AProcessKilledDuringAppendsNeverLosesAnEarlierElement) {
    const TWNStory step = hotelStep();
    const std::vector<Element> stepElements = {Element::linkAnswer(textLink("Yes", "Hotel\u00a7\u00a7\u00a71")),
                                               Element::text("I'm in a hotel."), Element::image("room.png", "Room")};
    std::vector<Element> previous;
    std::mt19937 random(20);
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        int reports[2];
        ASSERT_EQ(::pipe(reports), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(reports[0]);
            GeneralPersistenceArchive writer;
            for (std::uint32_t done = 1;; ++done) {
                writer.appendStoryToArchive(step);
                if (::write(reports[1], &done, sizeof done) != sizeof done) ::_exit(1);
            }
        }
        ::close(reports[1]);
        // Let it finish a few appends, then kill it somewhere inside the next.
        const std::uint32_t wanted = std::uniform_int_distribution<std::uint32_t>(1, 6)(random);
        std::uint32_t done = 0;
        while (done < wanted && ::read(reports[0], &done, sizeof done) == sizeof done) {
        }
        for (int spin = std::uniform_int_distribution<int>(0, 20000)(random); spin > 0; --spin) {
            std::atomic_signal_fence(std::memory_order_seq_cst);
        }
        ::kill(child, SIGKILL);
        std::uint32_t last = done;
        while (::read(reports[0], &last, sizeof last) == sizeof last) done = last;
        ::close(reports[0]);
        ::waitpid(child, nullptr, 0);

        const auto loaded = GeneralPersistenceArchive().archiveForLanguage();
        ASSERT_EQ(loaded.count("EN"), 1u);
        const auto& en = loaded.at("EN");
        // Everything of earlier runs and of every append the child finished.
        ASSERT_GE(en.size(), previous.size() + std::size_t{done} * 3);
        EXPECT_EQ(forms({en.begin(), en.begin() + static_cast<std::ptrdiff_t>(previous.size())}), forms(previous));
        for (std::size_t i = previous.size(); i < previous.size() + std::size_t{done} * 3; ++i)
            EXPECT_EQ(forms({en[i]}), forms({stepElements[(i - previous.size()) % 3]}));
        previous = en;
    }
}

TEST_F(ArchiveTest, OnlyDamageThatRunsToTheEndIsRepairedInPlaceAndOtherDamageKeepsTheFileAside) {
    for (int i = 0; i < 6; ++i) archive.appendStoryToArchive(hotelStep());
    const auto all = archive.archiveForLanguage().at("EN");  // 18: (answer, text, image) x 6
    const std::string whole = readRaw(file("EN"));
    const std::string goodDE = readRaw(file("DE"));
    // Where each element's XML begins in the file.
    std::vector<std::size_t> starts = {platform::propertyListArrayOpening().size()};
    for (const auto& element : all)
        starts.push_back(starts.back() + platform::propertyListArrayElementXml(BKFSerializable::serialize(element)).size());
    const auto damagedAt = [&](std::size_t element, char byte) {
        std::string text = whole;
        text[starts[element] + 2] = byte;  // "\t<dict>": the element's tag
        return text;
    };
    const std::size_t n = all.size();

    struct Case {
        const char* what;
        std::string bytes;
        std::size_t kept;  // EN elements kept
        bool tornTail;
    };
    const std::vector<Case> cases = {
        {"a flipped bit in the next to last element", damagedAt(n - 2, 'd' ^ 1), n - 2, false},
        {"a NUL in the next to last element", damagedAt(n - 2, '\0'), n - 2, false},
        {"a flipped bit ten elements back", damagedAt(n - 10, 'd' ^ 1), n - 10, false},
        {"a write cut off inside the last element", whole.substr(0, starts[n - 1] + 20), n - 1, true},
        {"zeros from inside the last element to the end", whole.substr(0, starts[n - 1] + 20) + std::string(300, '\0'),
         n - 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(file("EN").parent_path()))
            if (entry.path().filename().string().starts_with("storyArchive_EN.broken")) fs::remove(entry.path());
        writeRaw("EN", c.bytes);
        writeRaw("DE", goodDE);

        platform::ConsoleCapture console;
        const Archive loaded = GeneralPersistenceArchive().archiveForLanguage();
        const std::vector<Element> expected(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(c.kept));
        EXPECT_EQ(forms(loaded.at("EN")), forms(expected));
        EXPECT_EQ(readRaw(file("EN")), wholeFileText(expected));
        EXPECT_EQ(console.contains("unfinished save"), c.tornTail);
        // Damage before the end keeps the file as it was, byte for byte.
        EXPECT_EQ(fs::exists(file("EN").string() + ".broken"), !c.tornTail);
        if (!c.tornTail) {
            EXPECT_EQ(readRaw(file("EN").string() + ".broken"), c.bytes);
        }
        // The other language's intact file is not cut for it.
        EXPECT_EQ(loaded.at("DE").size(), 6u);
    }
}

TEST_F(ArchiveTest, AProgramEndedBetweenTheTwoFilesLeavesBothWithTheSameSteps) {
    const std::vector<Element> stepEN = {Element::linkAnswer(textLink("Yes", "Hotel\u00a7\u00a7\u00a71")),
                                         Element::text("I'm in a hotel."), Element::image("room.png", "Room")};
    // Ended after the English write of the first append (a whole write, the
    // German file not made yet), of a later one in the same run (written in
    // place), and of the first one of a second run (whole again).
    struct Case {
        const char* what;
        int runsBefore;    // appends a finished earlier run made
        int endAtAppend;   // the append of this run after whose English write it ends
    };
    const std::vector<Case> cases = {
        {"first append ever", 0, 1},
        {"an append in place", 0, 4},
        {"the first append of a later run", 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(platform::Files::documentsDirectory());
        {
            GeneralPersistenceArchive earlier;
            for (int i = 0; i < c.runsBefore; ++i) earlier.appendStoryToArchive(hotelStep());
        }
        ASSERT_TRUE(platform::SettingsStore::standard().flush());
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            GeneralPersistenceArchive writer;
            // The settings with the archive's counts reach the disk before
            // the files, as the program's serial queue writes them.
            writer.beforeWriteHook = [] { platform::SettingsStore::standard().flush(); };
            int englishWrites = 0;
            writer.afterLanguageWriteHook = [&](const std::string& code) {
                if (code == "EN" && ++englishWrites == c.endAtAppend) ::raise(SIGKILL);
            };
            for (;;) writer.appendStoryToArchive(hotelStep());
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        const std::size_t finished = static_cast<std::size_t>(c.runsBefore + c.endAtAppend - 1);
        settings.relaunch();
        const Archive loaded = GeneralPersistenceArchive().archiveForLanguage();
        const auto elements = [&](const std::string& code) {
            return loaded.count(code) ? loaded.at(code) : std::vector<Element>{};
        };
        std::vector<Element> expectedEN;
        for (std::size_t i = 0; i < finished; ++i) expectedEN.insert(expectedEN.end(), stepEN.begin(), stepEN.end());
        EXPECT_EQ(forms(elements("EN")), forms(expectedEN));
        EXPECT_EQ(elements("DE").size(), finished);
        // The files say the same as memory, and the game goes on from there.
        EXPECT_EQ(readRaw(file("EN")), wholeFileText(expectedEN));
        GeneralPersistenceArchive next;
        next.appendStoryToArchive(hotelStep());
        EXPECT_EQ(fileContent("EN").size(), expectedEN.size() + 3);
        EXPECT_EQ(fileContent("DE").size(), finished + 1);
    }
}

}  // namespace

namespace {

TEST_F(ArchiveTest, APreloadReadsTheFilesSoThatALaterUseNeedsNoDisk) {
    {
        GeneralPersistenceArchive writer;
        writer.appendStoryToArchive(hotelStep());
    }
    GeneralPersistenceArchive nextRun;
    EXPECT_FALSE(nextRun.internalArchiveForLanguage().has_value());
    platform::globalQueue(platform::QualityOfService::Utility).async([&] { nextRun.preload(); });
    platform::runPendingBackgroundWork();
    ASSERT_TRUE(nextRun.internalArchiveForLanguage().has_value());
    // The files are not read again: the archive in memory is the one used.
    fs::remove(file("EN"));
    fs::remove(file("DE"));
    EXPECT_EQ(nextRun.elementsForLanguage("EN").size(), 3u);
    nextRun.preload();  // a second preload changes nothing
    EXPECT_EQ(nextRun.elementsForLanguage("EN").size(), 3u);
}

}  // namespace

namespace {

TEST_F(ArchiveTest, AWriteHeldUpOnTheQueueBlocksNeitherReadsNorAppends) {
    archive.preload();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> entered;
    bool first = true;
    archive.beforeWriteHook = [&] {
        if (!first) return;
        first = false;
        entered.set_value();
        released.wait();
    };
    platform::setBackgroundExecution(platform::BackgroundExecution::Threads);
    archive.queueAppendStoryToArchive(std::make_shared<const TWNStory>(hotelStep()));
    entered.get_future().wait();  // the serial queue is now inside the write

    // The main thread's reads and changes go on meanwhile (were they to wait
    // for the write, the test would never get past here).
    EXPECT_EQ(archive.elementsForLanguage("EN").size(), 3u);
    archive.queueAppendStoryToArchive(
        std::make_shared<const TWNStory>(storyAfter(std::nullopt, {Element::text("later")}, std::nullopt, {})));
    EXPECT_EQ(archive.elementsForLanguage("EN").size(), 4u);

    release.set_value();
    platform::waitUntilBackgroundIdle();
    archive.beforeWriteHook = nullptr;
    EXPECT_EQ(fileContent("EN").size(), 4u);
}

}  // namespace

namespace {

/// Points the settings and the archive at `folder` for the life of the
/// object, as the program's data folder.
class DataFolder {
public:
    explicit DataFolder(const fs::path& folder) : folder_(folder) {
        platform::Files::setDataDirectoryOverride(folder);
        relaunch();
    }
    ~DataFolder() { platform::SettingsStore::standard().reopen({}); }
    /// A new launch: the settings read again, a new archive.
    GeneralPersistenceArchive& relaunch() {
        platform::SettingsStore::standard().reopen(folder_ / "settings.plist");
        archive_ = std::make_unique<GeneralPersistenceArchive>();
        return *archive_;
    }
    GeneralPersistenceArchive& archive() { return *archive_; }
    /// One step of the game: the story saved, the step archived, both
    /// written (the settings first, as the program's queue writes them).
    void step(const TWNStory& story, int number) {
        platform::SettingsStore::standard().setInteger("Step", number);
        archive_->appendStoryToArchive(story);
        platform::SettingsStore::standard().flush();
    }

private:
    fs::path folder_;
    std::unique_ptr<GeneralPersistenceArchive> archive_;
};

// The disk fills up while the game goes on: the story's small writes may fit
// where the archive's do not. No step the player took is lost: appends go in
// place where a whole file does not fit, what cannot be written stays in
// memory (and with the settings) until it can, and the player is told once.
TEST_F(ArchiveTest, AFullDiskLosesNoStepOfTheArchive) {
    SmallDisk disk(512 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    platform::ConsoleCapture console;
    DataFolder data(disk.path());
    const auto steps = variedSteps();
    std::vector<TWNStory> played;
    const auto play = [&](int count) {
        for (int i = 0; i < count; ++i) {
            played.push_back(steps[played.size() % steps.size()]);
            data.step(played.back(), static_cast<int>(played.size()));
        }
    };
    play(150);
    const auto size = fs::file_size(file("EN"));
    ASSERT_GT(size, 48u * 1024) << "the archive must be larger than the room left below";

    // Less room than one archive file: a new launch still appends its steps.
    disk.fill(24 * 1024);
    data.relaunch();
    play(3);
    EXPECT_FALSE(console.contains("could not be saved"));
    const Archive appended = data.archive().archiveForLanguage();
    for (const auto& code : {"EN", "DE"})
        EXPECT_EQ(PlistArray(forms(data.relaunch().archiveForLanguage().at(code))), storedForms(appended.at(code))) << code;

    // No room at all (the little left inside the files' last pages soon
    // taken): the saves fail, once said, the step record stays, and what
    // the files lack is kept.
    disk.fill(0);
    play(12);
    const auto lines = console.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("the disk is full") != std::string::npos; }),
              1);
    EXPECT_TRUE(fs::exists(disk.path() / "Documents" / "storyArchive.steps"));
    EXPECT_TRUE(platform::SettingsStore::standard().dictionary("ArchiveUnsavedElements"));
    const Archive inMemory = data.archive().archiveForLanguage();

    // Room again: the next save writes what the files lacked.
    disk.freeUp();
    play(1);
    EXPECT_TRUE(console.contains("saved again"));
    EXPECT_FALSE(platform::SettingsStore::standard().dictionary("ArchiveUnsavedElements"));
    const Archive afterRoom = data.archive().archiveForLanguage();
    data.relaunch();
    const Archive loaded = data.archive().archiveForLanguage();
    for (const auto& code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        // (As written: characters a property list cannot hold come back replaced.)
        EXPECT_EQ(PlistArray(forms(loaded.at(code))), storedForms(afterRoom.at(code)));
        EXPECT_GT(afterRoom.at(code).size(), inMemory.at(code).size());
        EXPECT_EQ(forms(std::vector<Element>(
                      afterRoom.at(code).begin(), afterRoom.at(code).begin() + static_cast<std::ptrdiff_t>(inMemory.at(code).size()))),
                  forms(inMemory.at(code)));
    }

    // The program ends while the disk is full, after the settings could
    // still be written (with the elements the archive lacks): the next
    // launch has them all.
    disk.fill(0);
    play(12);
    const Archive beforeEnd = data.archive().archiveForLanguage();
    ASSERT_TRUE(platform::SettingsStore::standard().dictionary("ArchiveUnsavedElements"));
    disk.freeUp();
    ASSERT_TRUE(platform::SettingsStore::standard().flush());
    data.relaunch();
    const Archive afterEnd = data.archive().archiveForLanguage();
    for (const auto& code : {"EN", "DE"})
        EXPECT_EQ(PlistArray(forms(afterEnd.at(code))), storedForms(beforeEnd.at(code))) << code;
    EXPECT_TRUE(console.contains("kept with the settings and are back"));
    // And they reach the files with the next save.
    data.step(steps[1], 999);
    const Archive last = data.archive().archiveForLanguage();
    data.relaunch();
    const Archive reloaded = data.archive().archiveForLanguage();
    for (const auto& code : {"EN", "DE"})
        EXPECT_EQ(PlistArray(forms(reloaded.at(code))), storedForms(last.at(code))) << code;
    EXPECT_EQ(last.at("EN").size(), beforeEnd.at("EN").size() + 2);
    EXPECT_FALSE(platform::SettingsStore::standard().dictionary("ArchiveUnsavedElements"));
}

}  // namespace

namespace {

// Settings whose journal is damaged go back to before the damage; the
// archive goes back with them, so that the chat shows no message of a step
// the story no longer has, and what it held is kept aside.
TEST_F(ArchiveTest, TheArchiveGoesBackWithSettingsWhoseJournalIsDamaged) {
    DataFolder data(settings.directory());
    const fs::path journal = settings.settingsFile().string() + ".journal";
    std::vector<std::uintmax_t> journalAfter;  // its size after each step
    for (int i = 1; i <= 5; ++i) {
        data.step(hotelStep(), i);
        journalAfter.push_back(fs::exists(journal) ? fs::file_size(journal) : 0);
    }
    const std::string oldEN = readRaw(file("EN"));
    ASSERT_GT(journalAfter[1], journalAfter[0]);
    // A byte inside the third step's record: the settings stop after the
    // second step.
    std::string bytes = readRaw(journal);
    bytes[journalAfter[1] + 40] ^= 0x20;
    { std::ofstream(journal, std::ios::binary | std::ios::trunc) << bytes; }

    platform::ConsoleCapture console;
    GeneralPersistenceArchive& next = data.relaunch();
    EXPECT_EQ(platform::SettingsStore::standard().integer("Step"), 2);
    EXPECT_TRUE(console.contains("3 changes were not applied")) << ::testing::PrintToString(console.lines());
    EXPECT_EQ(readRaw(journal.string() + ".broken"), bytes);
    const Archive loaded = next.archiveForLanguage();
    EXPECT_EQ(loaded.at("EN").size(), 6u);
    EXPECT_EQ(loaded.at("DE").size(), 2u);
    EXPECT_EQ(readRaw(file("EN").string() + ".broken"), oldEN);
    // The game goes on from there, and the next launch agrees.
    data.step(hotelStep(), 3);
    const Archive again = data.relaunch().archiveForLanguage();
    EXPECT_EQ(again.at("EN").size(), 9u);
    EXPECT_EQ(again.at("DE").size(), 3u);
    EXPECT_EQ(platform::SettingsStore::standard().integer("Step"), 3);
}

// Every cut-back keeps the file as it was; only the newest three such
// copies of a file stay.
TEST_F(ArchiveTest, OnlyTheNewestThreeCopiesOfADamagedFileAreKept) {
    archive.appendStoryToArchive(hotelStep());
    const fs::path folder = file("EN").parent_path();
    std::vector<std::string> written;
    platform::ConsoleCapture console;
    for (int round = 0; round < 5; ++round) {
        GeneralPersistenceArchive writer;
        writer.appendStoryToArchive(hotelStep());
        // Damage before its end: the file is kept aside as it was.
        std::string text = readRaw(file("EN"));
        text[platform::propertyListArrayOpening().size() + 2] = 'x';
        writeRaw("EN", text);
        written.push_back(text);
        settings.relaunch();
        GeneralPersistenceArchive().archiveForLanguage();
    }
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("storyArchive_EN.broken")) kept.push_back(readRaw(entry.path()));
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> newest(written.end() - 3, written.end());
    std::sort(newest.begin(), newest.end());
    EXPECT_EQ(kept, newest);
    EXPECT_TRUE(console.contains("an older copy kept aside"));
}

}  // namespace
