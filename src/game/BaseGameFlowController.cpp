/*
 * Implements the controller's story steps, its saves and its load chains. Each step replaces the
 * pointer to the current story with a pointer to a new constant story. It then queues a save
 * through saveStory. When a passage is left, it also hands the old pointer to the archive. Resume,
 * restart and load-from-disk run a chain of loader steps until one of them yields a story, and
 * then a finish method starts that story and saves it. Saves record the newest queued save and the
 * story last read back, so liveStoryIsStored can tell a resume that reading the store again would
 * give the same story.
 */
#include "game/BaseGameFlowController.hpp"

#include "game/GeneralPersistenceArchive.hpp"
#include "game/QLMRemoteAction.hpp"
#include "platform/Console.hpp"
#include "platform/DispatchQueue.hpp"
#include "story/state/TWNStory.hpp"
#include "story/state/TWNStoryLoader.hpp"
#include "utilities/BKFConvenience.hpp"
#include "utilities/BKFSerializableFromUserDefaults.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

// Runs a completion only when it holds a target, so callers may pass an empty one.
void call(const UserActionDelegate::Completion& completion) {
    if (completion) completion();
}

}  // namespace

// Makes a fresh pointer instead of changing the pointed-to story, so pointers already captured by
// queued saves, archive appends and the undo log keep the state they had.
void BaseGameFlowController::assignStory(TWNStory story) {
    story_ = std::make_shared<const TWNStory>(std::move(story));
}

// An empty optional clears the current story.
void BaseGameFlowController::setStory(std::optional<TWNStory> story) {
    if (story) assignStory(std::move(*story));
    else story_.reset();
}

void BaseGameFlowController::archiveLeftStory(StoryPointer story) const {
    archive().queueAppendStoryToArchive(std::move(story));
}

void BaseGameFlowController::resetArchive() const { archive().queueResetArchive(); }

// --- Trivial operations ---------------------------------------------------------

void BaseGameFlowController::tappedButton(std::int64_t index, Completion completion) {
    // A button's index is used directly as the link index.
    followLink(index, std::move(completion));
}

void BaseGameFlowController::followFirstLink(Completion completion) { followLink(0, std::move(completion)); }

void BaseGameFlowController::resumeStory(Completion completion) {
    continueStory(std::move(completion));
    // The badge update is asked for once continueStory has returned; the base implementation is
    // empty.
    updateApplicationBadge();
}

void BaseGameFlowController::performDebugAction(std::int64_t code, Completion completion) {
    // Code 0 hands the completion to restartStory; code 1 undoes one step and then calls the
    // completion; any other code only calls the completion.
    if (code == 0) return restartStory(std::move(completion));
    if (code == 1) undo();
    call(completion);
}

void BaseGameFlowController::reloadCurrentPassage() {
    // No save is queued here, so the store keeps the previous state until the next save.
    if (story_) assignStory(story_->reloadCurrentPassage());
}

std::string BaseGameFlowController::submitCode(const std::string&) { return ""; }

void BaseGameFlowController::didPerformAction(bool, const std::string&) {}

// --- Story steps ------------------------------------------------------------------

void BaseGameFlowController::followLink(std::int64_t index, Completion completion) {
    // Without a story this returns without calling the completion.
    if (!story_) return;
    const StoryPointer old = story_;
    storyLog_.push_back(old);
    // Caps the undo log: pushing an eleventh entry drops the oldest, so at most
    // maximumStoryLogCount states are kept.
    if (storyLog_.size() > maximumStoryLogCount) storyLog_.erase(storyLog_.begin());
    // An auto-switch link on the story being left takes precedence over the chosen index.
    assignStory(old->autoSwitchLink() ? old->followAutoSwitchLink() : old->followLink(index));
    saveStory();
    // The old pointer is archived, so the append reads the passage being left and not the new one.
    archiveLeftStory(old);
    call(completion);
    didPerformAction(true, "followLinkWithIndex");
}

void BaseGameFlowController::undo() {
    // Does nothing when the log is empty. Otherwise it restores the last logged pointer and saves
    // it; nothing is taken out of the archive.
    if (storyLog_.empty()) return;
    story_ = storyLog_.back();
    storyLog_.pop_back();
    saveStory();
}

void BaseGameFlowController::changeVariable(const std::string& key, const TWNValue& value) {
    if (!story_) return;
    // Changes the story without touching the undo log or the archive.
    assignStory(story_->setValue(key, value));
    saveStory();
    didPerformAction(false, "changeVariable");
}

void BaseGameFlowController::switchToPassage(const std::string& key) {
    if (!story_) return;
    const StoryPointer old = story_;
    // Unlike followLink, this does not extend the undo log, and it archives the left story only
    // after reporting the action.
    assignStory(old->switchToPassage(key));
    saveStory();
    didPerformAction(true, "SwitchToPassage");
    archiveLeftStory(old);
}

void BaseGameFlowController::activateReferenceDate(platform::Date date) {
    // Errors are thrown as bare error codes; a story whose "$AUTOReferenceDateActivated" value
    // reads "true" refuses a second activation.
    if (!story_) throw QLMRemoteAction::ErrorCode::storyMissing;
    if (story_->stringValue("$AUTOReferenceDateActivated") == "true")
        throw QLMRemoteAction::ErrorCode::referenceDateAlreadyActivated;
    assignStory(story_->activateReferenceDate(date));
    saveStory();
    didPerformAction(true, "ActivateReferenceDate");
    scheduleNewMessagesNotification();
}

void BaseGameFlowController::saveStory(platform::SettingsStore& userDefaults) {
    // The pointer and the store's address are captured on the main thread; the job runs later on
    // the serial queue.
    StoryPointer copy = story_;
    platform::SettingsStore* store = &userDefaults;
    std::shared_ptr<SaveState> state;
    if (copy) {
        state = std::make_shared<SaveState>();
        // Only saves that have a story are recorded; a save without a story leaves newestSave_ as
        // it was and only synchronises the store.
        newestSave_ = {copy, store, state};
    }
    platform::serialQueue().async([copy = std::move(copy), store, state = std::move(state)] {
        if (!copy) {
            store->synchronize();
            return;
        }
        BKFSerializableFromUserDefaults::saveToUserDefaults(*copy, *store);
        state->entry = store->entry(TWNStory::userDefaultsKey);
        // The entry is written before the release store, so a reader that sees stored true through
        // an acquire load also sees the entry.
        state->stored.store(true, std::memory_order_release);
    });
}

void BaseGameFlowController::storeUnfinishedSave() {
    // Returns early when no save was recorded or the queue has already written it. Otherwise it
    // writes the same story synchronously on this thread, and the queued job writes it again
    // later.
    if (!newestSave_.story || newestSave_.state->stored.load(std::memory_order_acquire)) return;
    BKFSerializableFromUserDefaults::saveToUserDefaults(*newestSave_.story, *newestSave_.store);
}

bool BaseGameFlowController::liveStoryIsStored() const {
    // For example, a story read back in one language fails this check after the interface language
    // has changed. A save to a store other than the standard one fails the next check.
    if (!story_ || story_ != readBack_.story || readBack_.language != TWNStory::languageCode()) return false;
    if (story_ != newestSave_.story || newestSave_.store != &platform::SettingsStore::standard()) return false;
    // Still queued: storeUnfinishedSave has put it into the store, and the
    // queue will put it there again over whatever came in between.
    if (!newestSave_.state->stored.load(std::memory_order_acquire)) return true;
    // Compares the store's entry now with the one taken right after the queued write, so a later
    // change to that key makes the live story count as not stored.
    return newestSave_.store->entry(TWNStory::userDefaultsKey) == newestSave_.state->entry;
}

// --- Loading ----------------------------------------------------------------------

void BaseGameFlowController::runLoadChain(std::vector<ChainStep> steps, std::size_t next, Completion finish) {
    // Calls finish as soon as a story is present or every step has run, so a step only runs when
    // the earlier ones left no story.
    if (story_ || next >= steps.size()) return finish();
    const ChainStep step = steps[next];
    std::weak_ptr<BaseGameFlowController> weak = weak_from_this();
    (this->*step.step)(step.tryLoading, [weak, steps = std::move(steps), next, finish = std::move(finish)]() mutable {
        // The weak pointer ends the chain without calling finish when the controller is gone; the
        // step list moves into each continuation.
        if (auto self = weak.lock()) self->runLoadChain(std::move(steps), next + 1, std::move(finish));
    });
}

void BaseGameFlowController::loadWith(const std::function<void(TWNStoryLoader&, std::function<void()>)>& load,
                                      Completion completion) {
    // The continuation captures the loader to keep it alive until the load reports done. It sets
    // the story even when the loader has none, and it calls the completion even when the
    // controller is gone.
    auto loader = TWNStoryLoader::create();
    std::weak_ptr<BaseGameFlowController> weak = weak_from_this();
    load(*loader, [weak, loader, completion = std::move(completion)] {
        if (auto self = weak.lock()) self->setStory(loader->story);
        call(completion);
    });
}

void BaseGameFlowController::loadStoryFromDocuments(bool tryLoading, Completion completion) {
    // The step is skipped, with its completion called at once, unless the chain asked it to try
    // and a file name is set.
    if (!tryLoading || !storyFileName) return call(completion);
    const std::string name = *storyFileName;
    loadWith([name](TWNStoryLoader& loader, std::function<void()> done) { loader.loadStory(name, false, done); },
             std::move(completion));
}

void BaseGameFlowController::loadStoryFromBundle(bool tryLoading, Completion completion) {
    if (!tryLoading || !storyFileName) return call(completion);
    const std::string name = *storyFileName;
    loadWith([name](TWNStoryLoader& loader, std::function<void()> done) { loader.loadStoryFromBundle(name, done); },
             std::move(completion));
}

void BaseGameFlowController::loadStoryFromURL(bool tryLoading, Completion completion) {
    if (!tryLoading || !storyFileURL) return call(completion);
    const std::string address = *storyFileURL;
    loadWith([address](TWNStoryLoader& loader, std::function<void()> done) { loader.loadStoryFromURL(address, done); },
             std::move(completion));
}

namespace {

std::optional<TWNStory> prebuiltStory() {
    auto loader = TWNStoryLoader::create();
    // The callback is ignored; the story is read right after the call returns.
    loader->loadPrebuiltStory([] {});
    return loader->story;
}

}  // namespace

void BaseGameFlowController::continueStory(Completion completion) {
    // The unfinished save is written first, so the store read below sees the newest story.
    // Clearing the log keeps undo from reaching back across a resume.
    storeUnfinishedSave();
    storyLog_.clear();
    if (liveStoryIsStored()) {
        // Reading it again would give the same story.
        platform::SettingsStore::standard().synchronize();
    } else {
        story_.reset();
        readBack_ = {};
        // The story read back is recorded together with the language, so a later resume can skip
        // the read. A prebuilt story used as the fallback is not recorded.
        setStory(BKFSerializableFromUserDefaults::fromUserDefaults<TWNStory>());
        if (story_) readBack_ = {story_, TWNStory::languageCode()};
        else setStory(prebuiltStory());
    }
    std::weak_ptr<BaseGameFlowController> weak = weak_from_this();
    // Every step here has tryLoading false, so each step calls the next at once and the chain ends
    // within this call.
    runLoadChain({{false, &BaseGameFlowController::loadStoryFromDocuments},
                  {false, &BaseGameFlowController::loadStoryFromBundle},
                  {false, &BaseGameFlowController::loadStoryFromURL}},
                 0, [weak, completion = std::move(completion)] {
                     if (auto self = weak.lock()) self->finishContinue(completion);
                 });
}

void BaseGameFlowController::finishContinue(Completion completion) {
    if (story_) {
        // A story that stands on a passage is its own start.
        if (story_->currentPassageKey.empty()) assignStory(story_->start());
        // Skips the save when the store already holds this story, as it does right after a
        // read-back.
        if (!liveStoryIsStored()) saveStory();
        didPerformAction(false, "continueStoryWithCompletion");
    }
    call(completion);
}

void BaseGameFlowController::restartStory(Completion completion) {
    storyLog_.clear();
    // The archive reset is queued at once; the story itself is replaced on a later turn of the
    // main loop.
    resetArchive();
    std::weak_ptr<BaseGameFlowController> weak = weak_from_this();
    BKFConvenience::delay(0, [weak, completion = std::move(completion)] {
        auto self = weak.lock();
        // When the controller is gone by then, the completion is never called.
        if (!self) return;
        self->story_.reset();
        self->setStory(prebuiltStory());
        self->runLoadChain({{false, &BaseGameFlowController::loadStoryFromDocuments},
                            {false, &BaseGameFlowController::loadStoryFromBundle},
                            {false, &BaseGameFlowController::loadStoryFromURL}},
                           0, [weak, completion] {
                               if (auto s = weak.lock()) s->finishRestart(completion);
                           });
    });
}

void BaseGameFlowController::finishRestart(Completion completion) {
    if (story_) {
        // The story as loaded is saved first and the started one last; the serial queue keeps this
        // order, so the started story is what stays in the store.
        saveStory();
        assignStory(story_->start());
        auto& persistence = this->persistence();
        // The current game identifier is set to the persistence's playedGames value.
        persistence.setCurrentGameIdentifier(persistence.playedGames());
        saveStory();
        didPerformAction(false, "restartStoryWithCompletion");
    }
    call(completion);
}

void BaseGameFlowController::loadStoryFromDisk(Completion completion) {
    // When no story can be read, the game goes on with the one it had.
    Kept kept{story_, std::move(storyLog_)};
    storyLog_.clear();
    std::weak_ptr<BaseGameFlowController> weak = weak_from_this();
    BKFConvenience::delay(0, [weak, kept = std::move(kept), completion = std::move(completion)] {
        auto self = weak.lock();
        if (!self) return;
        self->story_.reset();
        // Only the bundle step has tryLoading true, so a new story can only come from
        // loadStoryFromBundle.
        self->runLoadChain({{false, &BaseGameFlowController::loadStoryFromDocuments},
                            {true, &BaseGameFlowController::loadStoryFromBundle},
                            {false, &BaseGameFlowController::loadStoryFromURL}},
                           0, [weak, kept, completion] {
                               if (auto s = weak.lock()) s->finishLoadFromDisk(kept, completion);
                           });
    });
}

void BaseGameFlowController::finishLoadFromDisk(const Kept& kept, Completion completion) {
    if (story_) {
        // The new story is started but not saved here, and on failure nothing is saved either.
        assignStory(story_->start());
        auto& persistence = this->persistence();
        persistence.setCurrentGameIdentifier(persistence.playedGames());
        didPerformAction(false, "loadStoryFromDisk");
    } else {
        // An unset file name shows as an empty name before ".html".
        platform::console("WARNING: the story \"" + storyFileName.value_or("") +
                          ".html\" could not be loaded (missing, unreadable or without passages); the current "
                          "story is kept");
        story_ = kept.story;
        storyLog_ = kept.storyLog;
    }
    call(completion);
}
