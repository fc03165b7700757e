#pragma once
// The built-in stories played headless from the start screen to one of the
// two endings, through remote actions only, as the screens would send them:
// the start-screen sequence, then per passage its commands, the start of its
// wait when its buttons appear, and an answer, a wait run out on the virtual
// clock, an automatic switch or an entered code. A route picks its answers by
// a fixed rule, so each route is the same on every run.
//
// The player owns its whole world (virtual clock, settings in a temporary
// folder, the program's shared services made as its root makes them, on
// recorded notifications, a game-flow controller and a screen double),
// so the play-through tests and the read-through transcript share one way of
// playing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/GeneralPersistenceArchive.hpp"
#include "game/PopupData.hpp"
#include "game/QLMGameFlowController.hpp"
#include "platform/LocalNotifications.hpp"
#include "support/HeadlessServices.hpp"
#include "support/IsolatedSettings.hpp"
#include "support/VirtualTime.hpp"
#include "utilities/GeneralPersistence.hpp"

/// The screens: records every action of the interface phase.
class RecordingScreens : public QLMRemotePlayerDelegate {
public:
    std::vector<QLMRemoteAction> seen;
    QLMRemoteAction performRemoteAction(const QLMRemoteAction& action, QLMRemoteAction::Sender,
                                        QLMRemoteAction::Phase) override {
        seen.push_back(action);
        return action;
    }
    /// The case names, a popup with its passage key ("popupShow:PopupNote§§§0").
    std::vector<std::string> labels() const;
};

std::string passageKey(const std::string& name, int story);

/// A fresh game around the controller, on services made just before it
/// (headlessServices): English as the locale and the screens attached (no
/// watch).
void prepareHeadlessGame(QLMGameFlowController& controller, const std::shared_ptr<RecordingScreens>& screens);

/// How a route picks among the offered answers: always the first, always
/// the last, or by a fixed sequence of draws from the route's seed.
enum class Pick { First, Last, Seeded };
enum class Ending { Booked, Canceled };

/// A play that cannot go on (a dead end, a refused start, a loop).
class PlayStopped : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// What a play passed: every passage key it stood on, in order, and how it
/// moved on.
struct PlayLog {
    std::vector<std::string> keys;
    std::set<std::int64_t> stories;
    /// The stories in the order they were entered.
    std::vector<std::int64_t> storyOrder;
    std::vector<std::string> popups;
    int answers = 0;
    int waits = 0;
    int autoSwitches = 0;
    int codes = 0;
    int relaunches = 0;
};

/// What the player saw and did, step by step, for a reader of the route.
class PlayObserver {
public:
    virtual ~PlayObserver() = default;
    /// A passage shown for the first time: what the chat shows of it.
    virtual void passageShown(const std::string& /*key*/, std::int64_t /*story*/,
                              const std::vector<TWNOutputElement>& /*messages*/) {}
    /// The answers offered and the one taken (an index into `captions`).
    virtual void answered(const std::vector<std::string>& /*captions*/, std::size_t /*chosen*/) {}
    /// A wait run out, or an automatic switch after `minutes` (0: at once).
    virtual void waited(double /*minutes*/, bool /*automatic*/) {}
    /// A popup on screen, as the player reads it before closing it.
    virtual void popupShown(const PopupData& /*popup*/) {}
    virtual void codeEntered(const std::string& /*code*/) {}
};

class StoryPlayer {
public:
    struct Options {
        Pick pick = Pick::First;
        std::uint32_t seed = 0;
        /// Taken first, one per answer step: the answer's place among the
        /// offered ones (0 the first; beyond the last: the last).
        std::vector<std::size_t> answers;
        /// The program is quit and launched again at the first passage of
        /// this story (0: never), and at "Last" when asked.
        std::int64_t relaunchInStory = 0;
        bool relaunchAtLast = false;
        /// An export's text (all stories of one language) to play instead of
        /// the built-in stories.
        std::optional<std::string> exportSource;
        /// The play ends when it enters a later story than this one (story 8
        /// hands back to 7, so 7 plays on through 8).
        std::int64_t lastStory = 14;
    };

    explicit StoryPlayer(Options options);
    ~StoryPlayer();
    StoryPlayer(const StoryPlayer&) = delete;
    StoryPlayer& operator=(const StoryPlayer&) = delete;

    void setObserver(PlayObserver* observer) { observer_ = observer; }

    /// Starts a new game from the start screen up to the chat's first
    /// passage.
    void startNewGame(LocaleIdentifier locale);
    /// Plays from the chat's current passage until "Last" is current, or
    /// until the play enters a story beyond the options' last story.
    void playToLast();
    /// Runs the end phase to the ending: the three popups, or the backward
    /// code that cancels the trip.
    void endTheGame(Ending ending);

    /// The story that holds the current passage, -1 when none does.
    std::int64_t currentStoryNumber() const;
    std::optional<std::string> displayedPopupKey() const;
    std::size_t pendingCancelTripNotifications() const;

    const PlayLog& log() const { return log_; }
    /// What went wrong without stopping the play: refused actions, wrong
    /// notifications. Empty after a sound play.
    const std::vector<std::string>& problems() const { return problems_; }

    QLMGameFlowController& controller() { return *controller_; }
    RecordingScreens& screens() { return *screens_; }
    GeneralPersistence& persistence();
    /// The settings file the play saves to.
    std::filesystem::path settingsFile() const { return settings_.settingsFile(); }

private:
    bool awaitsForwardCode() const;
    std::string recentKeys() const;
    std::vector<double> newMessagesNotificationDates() const;
    void fail(const std::string& message) const;
    void check(bool holds, const std::string& message);
    std::optional<QLMRemoteAction::ErrorCode> play(const QLMRemoteAction& action);
    void settle();
    void expectAccepted(const QLMRemoteAction& action);
    void runClockPast(std::optional<platform::Date> due);
    void closeDisplayedPopup();
    void reportDisplayedPopup() const;
    void showCurrentPassage();
    void relaunch();
    void enterCode(const std::string& code, const std::string& expectedPopup);
    std::size_t chooseAnswer(std::size_t count);
    void runEndGameCheck();
    void waitForPopup(const std::string& key);

    Options options_;
    VirtualTime time_;
    // A play writes its settings and archive a few thousand times; the disk
    // itself is what the store's own tests test.
    IsolatedSettings settings_{TemporaryDirectory::Medium::memory};
    std::shared_ptr<platform::RecordingLocalNotifications> notifications_;
    std::unique_ptr<QLMServices> services_;
    std::shared_ptr<QLMGameFlowController> controller_;
    std::shared_ptr<RecordingScreens> screens_;
    PlayObserver* observer_ = nullptr;
    PlayLog log_;
    std::vector<std::string> problems_;
    std::mt19937 draw_;
    std::size_t answerStep_ = 0;
    bool endGameCheckRunning_ = true;
    bool endGameCheckRestarted_ = true;
    int endGamePopupShown_ = 4;
};
