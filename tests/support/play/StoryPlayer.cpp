/*
 * Drives a headless game through the same remote actions the screens would send, on a virtual
 * clock, logging what it passed and collecting what went wrong without stopping. startNewGame must
 * run first to reach the chat; playToLast then loops per passage, showing it once (its commands,
 * then the start of its wait) and moving on by an automatic switch, the forward code, a wait run
 * out or a chosen answer; endTheGame drives the end phase after that. Every action goes through
 * play, which applies it and drains the main loop, and most through expectAccepted, which also
 * runs background work and records a refusal in problems_. fail throws PlayStopped with the last
 * passage keys when the play cannot continue. A relaunch rebuilds services and controller over the
 * same settings and notifications and checks that the saved story resumed where it stood.
 */
#include "support/play/StoryPlayer.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/DispatchQueue.hpp"
#include "story/state/TWNStory.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

/// The variables as a saved file gives them back: dates in whole seconds.
TWNVariables inWholeSeconds(TWNVariables variables) {
    // Only dates that hold a value are rounded down; other variables and empty dates pass through
    // as they are. For example 1700000000.7 becomes 1700000000.
    for (auto& [name, value] : variables) {
        if (const auto* date = std::get_if<TWNValue::DateValue>(&value.value()); date && date->value)
            value = TWNValue::dateValue(platform::Date{std::floor(date->value->secondsSince1970)});
    }
    return variables;
}

using Action = QLMRemoteAction;
using Screen = QLMButtonSheetScreen;

/// No route of the content comes near this many passages; a play that does
/// is going round in circles.
constexpr int stepCap = 3000;

// The name part of a key, so a check for "Last" holds whatever story number follows it.
std::string nameOf(const std::string& key) { return TWNPassage::splitKey(key).name; }

}  // namespace

std::vector<std::string> RecordingScreens::labels() const {
    std::vector<std::string> result;
    for (const auto& action : seen) {
        // A popup shown is labelled with its passage key; any other action by its description up
        // to the first parenthesis, or all of it when there is none, since find then gives npos.
        if (const auto* popup = action.as<QLMRemoteAction::PopupShow>())
            result.push_back("popupShow:" + popup->passageKey);
        else
            result.push_back(action.description().substr(0, action.description().find('(')));
    }
    return result;
}

// passageKey("Drück mich!", 0) gives the chat's first key, which startNewGame checks for.
std::string passageKey(const std::string& name, int story) {
    return name + "\u00a7\u00a7\u00a7" + std::to_string(story);
}

// The constructor calls this once; relaunch repeats the two delegate steps on its new controller
// but leaves the locale to the settings.
void prepareHeadlessGame(QLMGameFlowController& controller, const std::shared_ptr<RecordingScreens>& screens) {
    GeneralPersistence::shared().setCurrentLocaleIdentifier(LocaleIdentifier::EnUS);
    controller.remotePlayer->setIosDelegate(screens);
    controller.remotePlayer->setWatchDelegate({});
}

// Members are built in declaration order, so the virtual clock and the isolated settings exist
// before the services and controller are made; draw_ is seeded from the options, so a seeded route
// repeats.
StoryPlayer::StoryPlayer(Options options)
    : options_(std::move(options)),
      notifications_(std::make_shared<platform::RecordingLocalNotifications>()),
      services_(headlessServices(notifications_)),
      controller_(QLMGameFlowController::create(services_->game())),
      screens_(std::make_shared<RecordingScreens>()),
      draw_(options_.seed) {
    prepareHeadlessGame(*controller_, screens_);
}

StoryPlayer::~StoryPlayer() = default;

GeneralPersistence& StoryPlayer::persistence() { return GeneralPersistence::shared(); }

// --- Reading the state ---------------------------------------------------------

std::int64_t StoryPlayer::currentStoryNumber() const {
    const auto* story = controller_->story();
    // -1 also when the current key names no passage in the current language; playToLast fails on
    // it.
    if (!story) return -1;
    const auto passage = TWNStory::findPassage(story->currentPassageKey, story->passages, TWNStory::languageCode());
    return passage ? passage->storyId : -1;
}

bool StoryPlayer::awaitsForwardCode() const {
    // Once the code is accepted a switch is ready, so this turns false; otherwise it looks for a
    // switch conditioned on $submittedForwardCode among the output elements.
    if (controller_->autoSwitchLink()) return false;
    for (const auto& element : controller_->story()->outputElements())
        if (const auto* autoSwitch = std::get_if<TWNPassage::OutputElement::AutoSwitchIf>(&element.value()))
            if (autoSwitch->condition.variableKey == "$submittedForwardCode") return true;
    return false;
}

std::string StoryPlayer::recentKeys() const {
    std::ostringstream text;
    text << "; the last passages:";
    // Only the last 25 keys: with 30 logged, from is 5 and keys 5 to 29 are listed.
    const std::size_t from = log_.keys.size() > 25 ? log_.keys.size() - 25 : 0;
    for (std::size_t i = from; i < log_.keys.size(); ++i) text << "\n  " << log_.keys[i];
    return text.str();
}

std::optional<std::string> StoryPlayer::displayedPopupKey() const {
    const auto& popup = GeneralPersistenceArchive::shared().displayedPopup;
    return popup ? std::optional(popup->key) : std::nullopt;
}

void StoryPlayer::reportDisplayedPopup() const {
    const auto& popup = GeneralPersistenceArchive::shared().displayedPopup;
    if (observer_ && popup) observer_->popupShown(*popup);
}

std::size_t StoryPlayer::pendingCancelTripNotifications() const {
    const auto pending = notifications_->pending();
    // endTheGame expects 3 of these before the ending and 0 after cancelling the trip.
    return static_cast<std::size_t>(std::count_if(pending.begin(), pending.end(), [](const auto& notification) {
        return notification.category == "CancelTimeExpires";
    }));
}

std::vector<double> StoryPlayer::newMessagesNotificationDates() const {
    std::vector<double> dates;
    for (const auto& notification : notifications_->pending())
        if (notification.category == "NewMessages") dates.push_back(notification.fireDate.secondsSince1970);
    return dates;
}

// --- Acting as the screens -----------------------------------------------------

void StoryPlayer::fail(const std::string& message) const { throw PlayStopped(message + recentKeys()); }

void StoryPlayer::check(bool holds, const std::string& message) {
    // Unlike fail, the play goes on; problems() is how a test sees these.
    if (!holds) problems_.push_back(message);
}

std::optional<QLMRemoteAction::ErrorCode> StoryPlayer::play(const QLMRemoteAction& action) {
    std::optional<QLMRemoteAction::ErrorCode> error;
    // The error is whatever the completion reported by the time the main loop is idle; one that
    // reports nothing by then reads as accepted.
    controller_->remotePlayer->apply(action, QLMRemoteAction::Sender::IOS,
                                     [&](std::optional<QLMRemoteAction::ErrorCode> e) { error = e; });
    time_.loop().runUntilIdle();
    return error;
}

void StoryPlayer::settle() {
    // Background work runs first so anything it posts to the main loop is served by the following
    // runUntilIdle.
    platform::runPendingBackgroundWork();
    time_.loop().runUntilIdle();
}

void StoryPlayer::expectAccepted(const QLMRemoteAction& action) {
    const auto error = play(action);
    settle();
    // A refusal is noted with the passage key it was refused at, after the work it caused has
    // settled.
    check(!error, action.description() + " refused at " + controller_->currentPassageKey());
}

/// Runs the virtual clock past the moment, a second late as a player would be.
void StoryPlayer::runClockPast(std::optional<platform::Date> due) {
    // Example: a moment 90.4 s ahead advances the loop by 91.4 s; a moment already past advances
    // nothing but still settles.
    if (!due) return;
    const double seconds = due->secondsSince1970 - TWNStory::now().secondsSince1970;
    if (seconds > 0) time_.loop().advance(seconds + 1);
    settle();
}

/// The popup a story command or a code opened is read and closed with its
/// first button.
void StoryPlayer::closeDisplayedPopup() {
    // Nothing happens when no popup is displayed; otherwise it is logged and reported to the
    // observer before it is closed.
    if (auto key = displayedPopupKey()) {
        log_.popups.push_back(*key);
        reportDisplayedPopup();
        expectAccepted(Action::PopupDismiss{*key, 0});
    }
}

/// What the chat does with a passage it shows for the first time: it hands
/// each command on as it reaches it, and the first showing of the buttons
/// starts the passage's wait.
void StoryPlayer::showCurrentPassage() {
    // Key and count are taken once, before any command runs, so every action of this showing
    // carries the same key and links-followed count.
    const auto key = controller_->currentPassageKey();
    const auto count = controller_->linksFollowedCount();
    const auto messages = controller_->messages();
    if (observer_) observer_->passageShown(key, currentStoryNumber(), messages);
    for (const auto& element : messages) {
        // Only commands are handed on; each may open a popup, which is closed before the next
        // command.
        if (!std::holds_alternative<TWNPassage::OutputElement::Command>(element.value())) continue;
        expectAccepted(Action::ProcessCommand{key, count, element});
        closeDisplayedPopup();
    }
    // The wait starts after all commands, with the virtual now as its reference date.
    expectAccepted(Action::ActivateReferenceDate{key, count, TWNStory::now()});
}

void StoryPlayer::enterCode(const std::string& code, const std::string& expectedPopup) {
    // An empty code fails the play before anything is sent.
    if (code.empty()) fail("no code at " + controller_->currentPassageKey());
    if (observer_) observer_->codeEntered(code);
    expectAccepted(Action::CancelTripEnteredCode{code});
    // The code must open exactly this popup, which is left open for the caller to read and close.
    if (displayedPopupKey() != expectedPopup)
        fail("after the code at " + controller_->currentPassageKey() + " the popup is " +
             displayedPopupKey().value_or("none") + ", not " + expectedPopup);
}

/// Quits the program and launches it again: a new controller continues the
/// saved story, and the chat shows the current passage again. Its wait has
/// already begun, and of its commands only the first one is handed on again,
/// as after every launch.
void StoryPlayer::relaunch() {
    // Pending work is drained first so the copy kept as before reflects every action already
    // applied.
    settle();
    const TWNStory before = *controller_->story();
    settings_.relaunch();
    // A new launch's services over the same settings and files.
    services_.reset();
    // notifications_ is reused, so what the previous launch scheduled stays pending for the new
    // one.
    services_ = headlessServices(notifications_);
    controller_ = QLMGameFlowController::create(services_->game());
    controller_->remotePlayer->setIosDelegate(screens_);
    controller_->remotePlayer->setWatchDelegate({});
    bool continued = false;
    // The completion only sets the flag; the settle below lets it run if it was deferred.
    controller_->continueStory([&] { continued = true; });
    settle();
    if (!continued || !controller_->story()) fail("the saved story did not continue");
    // Dates are compared in whole seconds: a date of 12.6 s before the quit compares equal to 12 s
    // after it.
    if (controller_->currentPassageKey() != before.currentPassageKey ||
        controller_->linksFollowedCount() != before.linksFollowedCount || controller_->valueDict() != inWholeSeconds(before.dict))
        fail("the relaunch did not continue where the play stood");
    check(persistence().uiState() == QLMUIState::chat, "the relaunch did not open the chat");
    ++log_.relaunches;

    const auto key = controller_->currentPassageKey();
    const auto count = controller_->linksFollowedCount();
    const auto messages = controller_->messages();
    // find_if takes the first command in output order; a passage without commands hands on
    // nothing.
    const auto command = std::find_if(messages.begin(), messages.end(), [](const auto& element) {
        return std::holds_alternative<TWNPassage::OutputElement::Command>(element.value());
    });
    if (command != messages.end()) {
        expectAccepted(Action::ProcessCommand{key, count, *command});
        closeDisplayedPopup();
    }
    // Sent through play, not expectAccepted, because the expected answer is the refusal
    // referenceDateAlreadyActivated; any other result, acceptance included, is recorded as a
    // problem.
    check(play(Action::ActivateReferenceDate{key, count, TWNStory::now()}) ==
              QLMRemoteAction::ErrorCode::referenceDateAlreadyActivated,
          "the wait at " + key + " began again after the relaunch");
    settle();
}

// --- The start screen ----------------------------------------------------------

void StoryPlayer::startNewGame(LocaleIdentifier locale) {
    // The locale is set before the restart runs.
    persistence().setCurrentLocaleIdentifier(locale);
    bool restarted = false;
    controller_->restartStory([&] { restarted = true; });
    settle();
    if (!restarted || !controller_->story()) fail("the story did not start");
    // With an export, the restarted story keeps its state but its passages are those parsed from
    // the export in the current language.
    if (options_.exportSource) {
        TWNStory story = *controller_->story();
        story.passages = TWNStory::fromSource(*options_.exportSource, TWNStory::languageCode()).passages;
        if (story.passages.empty()) fail("the export holds no passages");
        controller_->setStory(std::move(story));
    }
    // Puts the interface on the big red button screen, the state the start-screen actions below
    // are sent from.
    persistence().setUiState(QLMUIState::button);
    persistence().setBigRedButtonScreenState(static_cast<std::int64_t>(Screen::buttonScreen));

    expectAccepted(Action::ButtonPushButton{""});
    // Upload phases 0, 1 and 2, in order, between the push and the stop.
    for (std::int64_t phase = 0; phase < 3; ++phase) expectAccepted(Action::ButtonStartUploadPhase{phase, ""});
    expectAccepted(Action::ButtonStopUploadPhase{""});
    // An upload phase after the stop moves on to the welcome.
    expectAccepted(Action::ButtonStartUploadPhase{0, ""});
    expectAccepted(Action::ButtonShowPopup{});
    if (displayedPopupKey() != "PopupFirstMessageArrived") fail("no first-message popup after the button");
    reportDisplayedPopup();
    expectAccepted(Action::PopupDismiss{"PopupFirstMessageArrived", 0});
    // Fails unless the play stands on "Drück mich!" of story 0 with the chat open and started.
    if (controller_->currentPassageKey() != passageKey("Drück mich!", 0) ||
        persistence().uiState() != QLMUIState::chat || !controller_->chatStarted())
        fail("the chat did not open at its first passage");
}

// --- The story -----------------------------------------------------------------

std::size_t StoryPlayer::chooseAnswer(std::size_t count) {
    // Scripted answers come first and are clamped: an answer of 5 with 3 offered takes index 2.
    // answerStep_ counts every step, scripted or not.
    if (answerStep_ < options_.answers.size()) return std::min(options_.answers[answerStep_++], count - 1);
    ++answerStep_;
    switch (options_.pick) {
        case Pick::First:
            return 0;
        case Pick::Last:
            return count - 1;
        case Pick::Seeded:
            break;
    }
    // A draw of 7 with 3 answers takes 1; one mt19937 gives the draws, so the same seed repeats
    // the route.
    return draw_() % count;
}

void StoryPlayer::playToLast() {
    // shownCount holds the links-followed count of the last passage shown; -1 makes the first
    // passage shown, and a later step on the same passage, after a popup or code, does not show it
    // again.
    std::int64_t shownCount = -1;
    for (int step = 0;; ++step) {
        if (step >= stepCap) fail("no end after " + std::to_string(stepCap) + " steps");
        const auto key = controller_->currentPassageKey();
        if (controller_->linksFollowedCount() != shownCount) {
            log_.keys.push_back(key);
            const auto story = currentStoryNumber();
            if (story == -1) fail("no passage for " + key);
            log_.stories.insert(story);
            // A return to an earlier story counts as entering it again: 7, 8, 7 logs three
            // entries.
            const bool entersStory = log_.storyOrder.empty() || log_.storyOrder.back() != story;
            if (entersStory) log_.storyOrder.push_back(story);
            // Stops before showing a passage of a story past lastStory; with lastStory 7, story 8
            // is exempt.
            if (story > options_.lastStory && !(options_.lastStory == 7 && story == 8)) return;
            showCurrentPassage();
            shownCount = controller_->linksFollowedCount();
            // A relaunch comes after the passage was shown, so its wait has begun before the quit.
            if ((entersStory && story == options_.relaunchInStory) ||
                (options_.relaunchAtLast && nameOf(key) == "Last"))
                relaunch();
        }
        // "Last" ends the play only after it was shown, and relaunched when asked.
        if (nameOf(key) == "Last") return;

        // An automatic switch comes before any links: the clock runs to its fire date, if any, and
        // its target is tapped as link 0.
        if (const auto autoSwitch = controller_->autoSwitchLink()) {
            const auto due = controller_->fireDate();
            // A fire date 150 s ahead reports 2.5 minutes to the observer; a past or missing date
            // reports 0.
            const double minutes = due ? (due->secondsSince1970 - TWNStory::now().secondsSince1970) / 60 : 0;
            runClockPast(due);
            if (observer_) observer_->waited(std::max(minutes, 0.0), true);
            expectAccepted(Action::TappedLink{autoSwitch->linkedPassageKey, 0});
            ++log_.autoSwitches;
            continue;
        }
        const auto links = controller_->links();
        // A passage that waits for the code: a player who takes the first
        // answers enters it at once, one who takes the last answers only when
        // nothing else is offered.
        if (awaitsForwardCode() && (links.empty() || options_.pick == Pick::First)) {
            // enterCode demands exactly this popup key, which is closed before checking that a
            // switch became ready.
            enterCode(controller_->stringValue("$AUTOCode"), "PopupSubmittedWrongCode§§§0");
            closeDisplayedPopup();
            if (!controller_->autoSwitchLink()) fail("the code released no switch at " + key);
            ++log_.codes;
            continue;
        }
        // The first wait link, if any, is taken over any text answers.
        const auto wait = std::find_if(links.begin(), links.end(), [](const TWNLink& link) {
            return std::holds_alternative<TWNLink::Content::WaitMinutes>(link.content.value());
        });
        if (wait != links.end()) {
            // The wait began when the buttons appeared; the new messages are
            // announced for the moment it ends.
            const auto due = controller_->fireDate();
            if (!due) fail("no end of the wait at " + key);
            // Exactly one NewMessages notification is expected, at the wait's end.
            check(newMessagesNotificationDates() == std::vector<double>{due->secondsSince1970},
                  "the new messages at " + key + " are not announced for the end of the wait");
            runClockPast(due);
            if (!controller_->isWaiting()) fail("the wait at " + key + " did not run out");
            if (observer_) observer_->waited(std::get<TWNLink::Content::WaitMinutes>(wait->content.value()).minutes, false);
            // The index sent is the link's place among all links.
            expectAccepted(Action::TappedLink{wait->linkedPassageKey, wait - links.begin()});
            ++log_.waits;
            continue;
        }
        std::vector<std::size_t> answers;
        std::vector<std::string> captions;
        // Only text links are answers, and answers keeps their places among all links: with link 0
        // of another kind and links 1 and 2 text, answers is {1, 2}.
        for (std::size_t i = 0; i < links.size(); ++i)
            if (const auto* text = std::get_if<TWNLink::Content::Text>(&links[i].content.value())) {
                answers.push_back(i);
                captions.push_back(text->text);
            }
        if (answers.empty())
            fail("dead end at " + key + " (story " + std::to_string(currentStoryNumber()) + ", " +
                 std::to_string(links.size()) + " links)");
        const auto chosen = chooseAnswer(answers.size());
        if (observer_) observer_->answered(captions, chosen);
        // chosen indexes the text answers; index is its place in links, which is what the tap
        // sends.
        const auto index = answers[chosen];
        expectAccepted(Action::TappedLink{links[index].linkedPassageKey, static_cast<std::int64_t>(index)});
        ++log_.answers;
    }
}

// --- The end of the game -------------------------------------------------------

/// The main screen's end-game check, every 5 s while the end phase lasts: the
/// latest stage whose moment has passed and that is later than the last one
/// shown is shown, when it was reached no more than 5 s ago or nothing was
/// shown since the check began.
void StoryPlayer::runEndGameCheck() {
    struct Stage {
        double seconds;
        const char* popup;
    };
    // Stages run latest first: 360, 150 and 10 s after the reference date.
    static constexpr Stage stages[] = {
        {360, "PopupBooked§§§0"}, {150, "PopupTimeRunsOut2§§§0"}, {10, "PopupTimeRunsOut1§§§0"}};
    // Each call is one tick: 5 s on the virtual clock, then the check.
    time_.loop().advance(5);
    settle();
    // After cancelling, or outside an active end phase, a tick only moves the clock.
    if (!endGameCheckRunning_ || !controller_->isReferenceDateActive() || !controller_->endGame()) return;
    const double since = TWNStory::now().secondsSince1970 - controller_->referenceDate().secondsSince1970;
    for (int index = 0; index < 3; ++index) {
        // endGamePopupShown_ starts at 4 so every stage qualifies; once stage 2 (10 s) is shown,
        // only stages 0 and 1 remain.
        if (since < stages[index].seconds || index >= endGamePopupShown_) continue;
        // At 153 s the 150 s stage shows, as 3 is under 5; at 158 s it shows only if nothing was
        // shown since the check began.
        if (since - stages[index].seconds < 5 || endGameCheckRestarted_) {
            expectAccepted(Action::PopupShow{stages[index].popup, std::nullopt});
            endGameCheckRestarted_ = false;
            endGamePopupShown_ = index;
        }
        // The loop stops at the latest passed stage not yet shown, even unshown, so an earlier
        // stage never shows in its place.
        return;
    }
}

/// Runs the end-game check until the popup is displayed.
void StoryPlayer::waitForPopup(const std::string& key) {
    // At most 100 ticks, 500 virtual seconds, before failing.
    for (int tick = 0; displayedPopupKey() != key; ++tick) {
        if (tick >= 100) fail(key + " never came; displayed: " + displayedPopupKey().value_or("none"));
        runEndGameCheck();
    }
    reportDisplayedPopup();
}

void StoryPlayer::endTheGame(Ending ending) {
    if (!controller_->endGame() || controller_->endGameFinished()) fail("the end phase has not begun");
    // "Last" scheduled its three popups, each later than the one before.
    const auto scheduled = persistence().cancelTripNotificationsScheduled();
    // Both the persisted schedule and the recorded notifications must hold three.
    if (scheduled.size() != 3 || pendingCancelTripNotifications() != 3)
        fail("\"Last\" did not schedule the three end popups");
    const std::string expectedKeys[] = {"PopupTimeRunsOut1§§§0", "PopupTimeRunsOut2§§§0", "PopupBooked§§§0"};
    double previous = TWNStory::now().secondsSince1970;
    // The schedule must be in firing order, each moment strictly later than the one before and the
    // first later than now.
    for (std::size_t i = 0; i < 3; ++i) {
        const auto popup = PopupData::fromDictionary(&scheduled[i]);
        if (!popup || !popup->fireDate) fail("an end popup without a moment");
        check(popup->schedulingPassageKey == expectedKeys[i], "end popup " + std::to_string(i) + " is " +
                                                                  popup->schedulingPassageKey + ", not " +
                                                                  expectedKeys[i]);
        check(popup->fireDate->secondsSince1970 > previous, "the end popups are not in order");
        previous = popup->fireDate->secondsSince1970;
    }

    waitForPopup("PopupTimeRunsOut1§§§0");
    expectAccepted(Action::PopupDismiss{"PopupTimeRunsOut1§§§0", 0});
    if (ending == Ending::Booked) {
        waitForPopup("PopupTimeRunsOut2§§§0");
        expectAccepted(Action::PopupDismiss{"PopupTimeRunsOut2§§§0", 0});
        waitForPopup("PopupBooked§§§0");
        expectAccepted(Action::PopupDismiss{"PopupBooked§§§0", 0});
        return;
    }
    // Canceling enters $AUTOCodeBackwards after the first popup; the two confirmation popups are
    // closed with button 1.
    enterCode(controller_->stringValue("$AUTOCodeBackwards"), "PopupResetCancelTrip1§§§0");
    reportDisplayedPopup();
    expectAccepted(Action::PopupDismiss{"PopupResetCancelTrip1§§§0", 1});
    if (displayedPopupKey() != "PopupResetCancelTrip2") fail("no second popup after cancelling the trip");
    reportDisplayedPopup();
    expectAccepted(Action::PopupDismiss{"PopupResetCancelTrip2", 1});
    // The main screen's share of that button: the trip counts as cancelled
    // and its end-game check stops.
    controller_->changeVariable("$submittedBackwardCode", TWNValue::boolValue(true));
    // With the check stopped, later ticks return without showing a popup.
    endGameCheckRunning_ = false;
    // Cancelling must have withdrawn every cancel-trip notification.
    check(pendingCancelTripNotifications() == 0, "cancel-trip notifications left after cancelling");
    if (displayedPopupKey() != "PopupSubmittedCorrectCode") fail("no popup for the correct code");
    reportDisplayedPopup();
    expectAccepted(Action::PopupDismiss{"PopupSubmittedCorrectCode", 0});
}
