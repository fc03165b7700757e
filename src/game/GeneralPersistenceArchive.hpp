#pragma once
// The game's side of the settings and progress store: the message archive
// with its files, the popup on screen and the complication entries. These
// hold game-layer values, so they live here rather than in
// GeneralPersistence, which the story engine and state also read.
//
// The message archive is the conversation so far, per language code: the
// texts and images the character wrote and the answers the player chose,
// oldest first. Every append adds each language's version of the same step.
// In memory it is loaded on first use; on disk each language has its own
// XML property-list file in the documents folder,
//
//   Documents/storyArchive_EN, Documents/storyArchive_DE
//
// holding an array of the elements' dictionary forms. An append writes
// only the new elements and the closing lines, in place over the old
// closing, and syncs both languages' files once, so after every append each
// file is byte for byte the whole array's text and the elements written
// before are never touched. The first save of a run, a reset and every
// other change write the whole file atomically (a temporary file renamed
// over the old one).
//
// Loading reads each language's file on its own. A missing file gives that
// language no entry. A file whose end was cut off by a crash during an
// append (complete elements, then damage that runs to the end) keeps every
// complete element and is written whole again, which the console reports.
// A file damaged before its end keeps the elements before the damage, is
// written whole again, and the file as it was is kept beside it (as
// "<name>.broken", or "<name>.broken-2" and so on when that is taken). A
// file that cannot be read, does not begin as an array file or is no
// property-list array gives no entry and is moved aside under the same
// names, so nothing in it is lost; elements that are no dictionary or decode
// to no element are skipped.
//
// A save writes one language's file after the other, then records every
// file's element count in Documents/storyArchive.steps. A load cuts a file
// that holds more elements than recorded (a program ended between the
// files) back to the record, keeping the file as it was aside as above, so
// after a load the files never hold half a step across languages. A save
// that replaces the archive rather than appending removes the record first;
// a damaged, unreadable or missing file is not cut against it.
//
// Appends, resets and reads never interleave: every archive operation holds
// one lock, and the game flow hands appends and resets to the platform's
// serial queue (queueAppendStoryToArchive, queueResetArchive), so they
// happen in the order they were asked for.

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/ComplicationEntry.hpp"
#include "game/PopupData.hpp"
#include "platform/PlistValue.hpp"
#include "story/engine/TWNOutputElement.hpp"

class TWNStory;

class GeneralPersistenceArchive : public std::enable_shared_from_this<GeneralPersistenceArchive> {
public:
    /// Language code to archived elements.
    using Archive = std::map<std::string, std::vector<TWNOutputElement>>;

    /// The archive the program's root installed (or the tool or test that runs
    /// without one); none installed throws platform::MissingService.
    static GeneralPersistenceArchive& shared();
    /// Makes `archive` the one shared() returns (empty takes it out).
    static void install(std::shared_ptr<GeneralPersistenceArchive> archive);

    /// A separate instance (tests, benchmarks).
    GeneralPersistenceArchive() = default;
    GeneralPersistenceArchive(const GeneralPersistenceArchive&) = delete;
    GeneralPersistenceArchive& operator=(const GeneralPersistenceArchive&) = delete;

    // --- In-memory fields (main thread) -------------------------------------

    /// The popup on screen; forgotten when the program enters the background.
    std::optional<PopupData> displayedPopup;
    /// Watch complication entries; kept empty by the phone program.
    std::vector<ComplicationEntry> complicationEntries;

    // --- Message archive (any thread) ---------------------------------------

    /// The archive in memory; nothing until it is first used in this run.
    std::optional<Archive> internalArchiveForLanguage() const;
    /// The archive, loaded from the files on first use.
    Archive archiveForLanguage();
    /// Loads the archive now when it is not loaded yet (the program does so
    /// on a background queue at start, so that no first use reads the files
    /// on the main thread; a use before it is done waits for it).
    void preload();
    /// One language's part of it (empty when it has none).
    std::vector<TWNOutputElement> elementsForLanguage(const std::string& languageCode);
    /// Replaces the archive and saves it.
    void setArchiveForLanguage(Archive archive);
    /// Changes the archive in place (loading it first when needed) and
    /// saves it. The modification must not call back into the archive.
    void modifyArchiveForLanguage(const std::function<void(Archive&)>& modification);

    /// Empties the archive; every language's file then holds an empty array.
    void resetArchive();
    /// Appends, for every language code ("EN", then "DE"), the story's last
    /// followed link as an answer element and the text and image elements
    /// of its output, then saves once. Every call appends.
    void appendStoryToArchive(const TWNStory& story);
    /// Writes one file per language code, atomically; a failed write leaves
    /// the old file and is reported on the console.
    void saveArchive(const Archive& archive);
    /// Reads the files (see above).
    Archive loadArchive();
    /// Documents/"storyArchive_" + code; empty for a code that is not made
    /// of ASCII letters.
    std::filesystem::path archiveFilePath(const std::string& languageCode) const;

    /// appendStoryToArchive and resetArchive for the main thread: the archive
    /// in memory changes at once (the archive screen sees the step just
    /// left), and only the files are written, in call order, on the
    /// platform's serial queue.
    void queueAppendStoryToArchive(std::shared_ptr<const TWNStory> story);
    void queueResetArchive();

    /// Forgets everything held in memory (tests).
    void resetInMemoryState();
    /// Called by every save of the files before it writes, with the file
    /// lock held (tests hold a write up with it).
    std::function<void()> beforeWriteHook;
    /// Called by every save after it wrote one language's file, before the
    /// next one's (tests end the process there).
    std::function<void(const std::string& languageCode)> afterLanguageWriteHook;

private:
    /// What one append takes of a story, per language code.
    struct Step {
        std::map<std::string, std::optional<TWNLink>> answers;
        std::map<std::string, std::vector<TWNOutputElement>> messages;
    };
    static Step stepOf(const TWNStory& story);
    void append(const Step& step);
    // With the lock held:
    Archive& loadedArchive();
    struct FileText;
    /// Cuts every language's list back to the counts of the last save that
    /// reached every file.
    void evenOutLocked(Archive& archive, const std::set<std::string>& damaged,
                       const std::map<std::string, std::string>& texts, std::map<std::string, FileText>& intact);
    /// Cuts one language's list back to `count` elements, keeping its file
    /// as it was aside and writing it again.
    void cutBackLocked(Archive& archive, const std::string& code, std::size_t count,
                       const std::map<std::string, std::string>& texts, std::map<std::string, FileText>& intact,
                       const std::string& why);
    /// Adds what a failed save kept with the settings.
    void addUnsavedLocked(Archive& archive, std::map<std::string, FileText>& intact);
    /// Cuts every list back to the counts the settings hold.
    void cutToTheSettingsLocked(Archive& archive, const std::set<std::string>& damaged,
                                const std::map<std::string, std::string>& texts,
                                std::map<std::string, FileText>& intact, std::map<std::string, std::size_t>& held);
    /// Puts the archive's element counts into the settings.
    void recordCountsLocked();
    /// After a change other than an append.
    void replacedLocked();
    std::filesystem::path stepsFilePath() const;
    void appendLocked(const Step& step);
    /// After a save: keeps what the files lack with the settings when it
    /// failed (saying so once), takes it out when a save reached them all.
    void keepUnsavedWithTheSettings(bool allWritten, const std::string& failure);
    /// Writes the files of the archive in memory, appending in place only
    /// the XML of elements added since the last save where it can. Takes the
    /// memory lock only to copy what the files lack, so readers and the
    /// main thread's changes never wait for the disk.
    void saveLoadedArchive();
    /// saveLoadedArchive on the serial queue; an archive owned by a
    /// shared_ptr stays alive until its save has run.
    void saveOnQueue();

    /// Guards the archive in memory (and `fileTextValid_`).
    mutable std::recursive_mutex mutex_;
    /// Guards the files and `fileText_`; taken before `mutex_`, never after.
    std::mutex fileMutex_;
    std::optional<Archive> archive_;
    /// Per language code, how many of the first elements of the archive in
    /// memory its file holds and the bytes of their XML there (the text
    /// itself is made again from the elements when a file is written whole).
    /// Valid only while `fileTextValid_`; any change other than an append
    /// clears it.
    struct FileText {
        std::size_t count = 0;
        std::size_t elementsSize = 0;
        bool onDisk = false;  // the file holds exactly this text
    };
    std::map<std::string, FileText> fileText_;
    bool fileTextValid_ = false;
    /// What the load found: the files it read as written and the element
    /// counts the files held (guarded by `mutex_`), for the next save.
    std::optional<std::map<std::string, FileText>> pendingFileText_;
    std::optional<std::map<std::string, std::size_t>> pendingRecordedCounts_;
    std::map<std::string, FileText> lastLoadFileText_;
    std::map<std::string, std::size_t> lastLoadHeld_;
    /// Per language code, the count the step record holds (guarded by
    /// `fileMutex_`).
    std::map<std::string, std::size_t> recordedCounts_;
    /// Elements a failed save could not write are kept in the settings.
    std::atomic<bool> unsavedKept_{false};
    /// The archive was replaced (not appended to) since the last save.
    bool replaced_ = false;
};
