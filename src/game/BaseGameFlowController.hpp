#pragma once
// The story-driving controller: it owns the current story and a short undo
// log of earlier states, and offers every operation that advances, rewinds,
// reloads, restarts or edits the story. Each operation saves the story to
// the settings store ("DefaultStory"); a step that leaves a passage also
// adds that passage to the message archive.
//
// Story values are held through shared pointers to constant stories: a save
// or an archive append captures the pointer, never the field, so background
// work always sees the state of the moment it was asked for. Saves, archive
// appends and archive resets all go through the platform's one serial
// queue, in the order they were asked for, so an older save never overwrites
// a newer one and a reset never loses to an append asked for before it.
//
// Everything here runs on the main thread. The restart and load-from-disk
// chains run on a later turn of the main loop (the loader's own file and
// network work completes there too), so `story` is never written from
// another thread.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/UserActionDelegate.hpp"
#include "platform/SettingsStore.hpp"
#include "game/QLMGameServices.hpp"
#include "story/engine/TWNValue.hpp"

class TWNStory;
class TWNStoryLoader;

class BaseGameFlowController : public UserActionDelegate,
                               public std::enable_shared_from_this<BaseGameFlowController> {
public:
    using StoryPointer = std::shared_ptr<const TWNStory>;

    /// The most states the undo log keeps.
    static constexpr std::size_t maximumStoryLogCount = 10;

    explicit BaseGameFlowController(QLMGameServices services) : services_(std::move(services)) {}
    ~BaseGameFlowController() override = default;

    /// The services it was made with.
    const QLMGameServices& services() const { return services_; }
    GeneralPersistence& persistence() const { return *services_.persistence; }
    GeneralPersistenceArchive& archive() const { return *services_.archive; }
    LocalizationManager& localization() const { return *services_.localization; }
    NotificationManager& notifications() const { return *services_.notifications; }

    std::optional<std::string> storyFileName;
    std::optional<std::string> storyFileURL;

    /// The current story, or null.
    const TWNStory* story() const { return story_.get(); }
    const StoryPointer& storyPointer() const { return story_; }
    void setStory(std::optional<TWNStory> story);
    /// Undo log, oldest first.
    const std::vector<StoryPointer>& storyLog() const { return storyLog_; }

    // UserActionDelegate
    void tappedButton(std::int64_t index, Completion completion) override;
    void performDebugAction(std::int64_t code, Completion completion) override;
    void followFirstLink(Completion completion) override;
    void resumeStory(Completion completion) override;
    void changeVariable(const std::string& key, const TWNValue& value) override;
    void activateReferenceDate(platform::Date date) override;
    void switchToPassage(const std::string& key) override;
    void reloadCurrentPassage() override;
    std::string submitCode(const std::string& code) override;
    void updateApplicationBadge() override {}
    void didPerformAction(bool flag, const std::string& name) override;
    bool scheduleNewMessagesNotification() override { return false; }
    std::string bugReportText() const override { return ""; }
    std::string historyText() const override { return ""; }
    TWNVariables valueDict() const override { return {}; }
    std::string characterTraitsDescription() const override { return ""; }
    std::string currentPassageKey() const override { return ""; }

    virtual void followLink(std::int64_t index, Completion completion);
    virtual void undo();
    virtual void continueStory(Completion completion);
    virtual void restartStory(Completion completion);
    /// Reads the resource "<storyFileName>.html" and starts it. When no
    /// story can be read from it, says so on the console and keeps the story
    /// and undo log it had.
    virtual void loadStoryFromDisk(Completion completion);
    virtual void loadStoryFromDocuments(bool tryLoading, Completion completion);
    virtual void loadStoryFromBundle(bool tryLoading, Completion completion);
    virtual void loadStoryFromURL(bool tryLoading, Completion completion);
    /// Queues a write of the current story (or, without one, only a
    /// synchronise) on the serial queue.
    virtual void saveStory(platform::SettingsStore& userDefaults);
    void saveStory() { saveStory(platform::SettingsStore::standard()); }

protected:
    /// Sets the story from a new value.
    void assignStory(TWNStory story);
    /// Queues the archive append of a story that has just been left; the
    /// story is read on the serial queue, which may also release it.
    void archiveLeftStory(StoryPointer story) const;
    /// Queues the archive reset behind every append asked for before it.
    void resetArchive() const;

private:
    QLMGameServices services_;
    using LoadStep = void (BaseGameFlowController::*)(bool, Completion);
    struct ChainStep {
        bool tryLoading;
        LoadStep step;
    };
    void runLoadChain(std::vector<ChainStep> steps, std::size_t next, Completion finish);
    void finishContinue(Completion completion);
    void finishRestart(Completion completion);
    /// The story and undo log a load from disk replaces, kept until it has
    /// a new story.
    struct Kept {
        StoryPointer story;
        std::vector<StoryPointer> storyLog;
    };
    void finishLoadFromDisk(const Kept& kept, Completion completion);
    void loadWith(const std::function<void(TWNStoryLoader&, std::function<void()>)>& load, Completion completion);

    /// A save whose story may still be on the queue: continueStory puts it
    /// into its store first, so that a resume right after a save reads the
    /// story saved last and not an older one. Once stored, `entry` is the
    /// value the queue put into the store (read after `stored`).
    struct SaveState {
        std::atomic<bool> stored{false};
        std::shared_ptr<const platform::PlistValue> entry;
    };
    struct QueuedSave {
        StoryPointer story;
        platform::SettingsStore* store = nullptr;
        std::shared_ptr<SaveState> state;
    };
    void storeUnfinishedSave();

    /// The story continueStory last read from the store, and the language
    /// it was read in. Reading back the stored form of a story that was
    /// itself read gives an equal story.
    struct ReadBack {
        StoryPointer story;
        std::string language;
    };
    /// Whether the live story is what a resume would read from the store:
    /// a story read back before, unchanged since, whose save is the newest
    /// and is still queued or is still the store's entry. A resume then
    /// keeps it instead of reading it again, and does not save it again.
    bool liveStoryIsStored() const;

    StoryPointer story_;
    std::vector<StoryPointer> storyLog_;
    QueuedSave newestSave_;
    ReadBack readBack_;
};
