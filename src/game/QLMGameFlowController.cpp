/*
 * Answers the sheets' and the watch's questions about the story by reading the current TWNStory
 * through story(). Whenever no story is loaded, each answer falls back to a fixed value: empty,
 * zero, now or none. The wait-minutes links of the current passage become a due moment. Once
 * "$AUTOReferenceDateActivated" reads "true", that moment is measured from the story's reference
 * date; before that, it is measured from now plus a fixed offset. The badge, the notification and
 * the awaiting check all build on fireDate(). submitCode tests an entry against code-holding story
 * variables in a fixed order and returns the popup passage to show. archiveContent rebuilds the
 * chat rows for the current language.
 */
#include "game/QLMGameFlowController.hpp"

#include <algorithm>

#include "game/GeneralPersistenceArchive.hpp"
#include "game/LocalizationManager.hpp"
#include "game/NotificationManager.hpp"
#include "game/QLMWatchLink.hpp"
#include "story/state/TWNStory.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

using OutputElement = TWNPassage::OutputElement;

// Story flags are stored as text, so every check below compares this key's value with "true".
constexpr const char* referenceDateActivated = "$AUTOReferenceDateActivated";
/// How far due moments move while the reference date is not activated.
constexpr double inactiveOffsetSeconds = 30758400;

std::optional<double> waitOf(const TWNLink& link) {
    // Only links whose content is a wait count. Text links and every other kind give nullopt.
    if (const auto* wait = std::get_if<TWNLink::Content::WaitMinutes>(&link.content.value())) return wait->minutes;
    return std::nullopt;
}

// A nonzero wait is raised to at least 0.05 minutes, which is 3 seconds. For example, 0.01 becomes
// 0.05 while 0 stays 0, so an immediate link stays immediate.
double effectiveWait(double minutes) { return minutes == 0 ? 0 : std::max(minutes, 0.05); }

platform::Date plus(platform::Date date, double seconds) { return platform::Date{date.secondsSince1970 + seconds}; }

// rfind starting at position 0 only tests a match at the start, so "LastChat" starts with "Last"
// while "TheLast" does not.
bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::shared_ptr<QLMGameFlowController> QLMGameFlowController::create(QLMGameServices services) {
    // The watch link is taken before `services` is moved into the constructor.
    const std::weak_ptr<QLMRemotePlayerDelegate> watch = services.watchLink;
    // The constructor is protected, so make_shared cannot reach it. The controller must already be
    // owned by a shared_ptr before it can hand itself to the remote player as a delegate.
    std::shared_ptr<QLMGameFlowController> controller(new QLMGameFlowController(std::move(services)));
    controller->remotePlayer->setWatchDelegate(watch);
    controller->remotePlayer->setGameFlowControllerDelegate(
        std::static_pointer_cast<QLMRemotePlayerDelegate>(controller));
    return controller;
}

// --- Simple properties ----------------------------------------------------------

std::vector<OutputElement> QLMGameFlowController::messages() const {
    std::vector<OutputElement> result;
    if (!story()) return result;
    for (const auto& element : story()->outputElements()) {
        const auto& value = element.value();
        // Only text, image, delay and command elements form the chat messages. Every other element
        // kind is dropped here; music and sounds have their own accessors below.
        if (std::holds_alternative<OutputElement::Text>(value) || std::holds_alternative<OutputElement::Image>(value) ||
            std::holds_alternative<OutputElement::DelaySeconds>(value) ||
            std::holds_alternative<OutputElement::Command>(value))
            result.push_back(element);
    }
    return result;
}

std::vector<TWNLink> QLMGameFlowController::links() const { return story() ? story()->links() : std::vector<TWNLink>{}; }

TWNLink QLMGameFlowController::lastFollowedLink() const {
    if (story())
        if (auto link = story()->lastFollowedLink()) return *link;
    // With no story, or no followed link yet, callers receive an invalid link with an empty key
    // instead of nullopt.
    return TWNLink(TWNLink::Content::invalid(), "");
}

std::string QLMGameFlowController::stringValue(const std::string& key) const {
    return story() ? story()->stringValue(key) : "";
}

platform::Date QLMGameFlowController::referenceDate() const {
    // Without a story the reference date is the current moment.
    return story() ? story()->referenceDate() : TWNStory::now();
}

std::string QLMGameFlowController::currentPassageKey() const { return story() ? story()->currentPassageKey : ""; }

std::int64_t QLMGameFlowController::linksFollowedCount() const { return story() ? story()->linksFollowedCount : 0; }

std::optional<TWNLink> QLMGameFlowController::autoSwitchLink() const {
    return story() ? story()->autoSwitchLink() : std::nullopt;
}

std::vector<OutputElement> QLMGameFlowController::musicElements() const {
    std::vector<OutputElement> result;
    if (story())
        for (auto& [file, subtitle] : story()->musicElements()) result.push_back(OutputElement::music(file, subtitle));
    return result;
}

std::vector<OutputElement> QLMGameFlowController::soundEffectElements() const {
    std::vector<OutputElement> result;
    if (story())
        for (auto& [file, subtitle] : story()->soundEffectElements())
            result.push_back(OutputElement::soundEffect(file, subtitle));
    return result;
}

bool QLMGameFlowController::endGame() const { return stringValue("$endGame") == "true"; }
bool QLMGameFlowController::isEndGame() const { return endGame(); }
bool QLMGameFlowController::endGameFinished() const { return stringValue("$endGameFinished") == "true"; }
// The end screen counts only after "$endGameFinished" is set, whatever "$endScreen" holds.
bool QLMGameFlowController::endScreen() const { return endGameFinished() && stringValue("$endScreen") == "true"; }
bool QLMGameFlowController::chatStarted() const { return stringValue("$chatStarted") == "true"; }
void QLMGameFlowController::setEndGame(bool value) { changeVariable("$endGame", TWNValue::boolValue(value)); }
void QLMGameFlowController::setEndScreen(bool value) { changeVariable("$endScreen", TWNValue::boolValue(value)); }
void QLMGameFlowController::setChatStarted(bool value) { changeVariable("$chatStarted", TWNValue::boolValue(value)); }

bool QLMGameFlowController::isReferenceDateActive() const {
    // Once the end game has finished, the reference date reports inactive even if its flag is
    // still "true".
    return stringValue(referenceDateActivated) == "true" && !endGameFinished();
}

bool QLMGameFlowController::clockVisible() const {
    return endGameFinished() && stringValue("$hideClockAgain") != "true";
}

PopupData QLMGameFlowController::popupData(const std::string& passageKey,
                                           std::optional<platform::Date> fireDate) const {
    // Unlike the other accessors, a popup cannot be built without a story, so this throws instead
    // of returning a fallback.
    if (!story()) throw ErrorCode::storyMissing;
    return PopupData::fromStory(story()->switchToPassage(passageKey), passageKey, fireDate);
}

// --- Waits ----------------------------------------------------------------------

double QLMGameFlowController::waitMinutes() const {
    // The auto-switch link's wait takes precedence. Otherwise the first link that carries a wait
    // decides, and 0 means no wait.
    if (auto link = autoSwitchLink())
        if (auto wait = waitOf(*link)) return effectiveWait(*wait);
    for (const auto& link : links())
        if (auto wait = waitOf(link)) return effectiveWait(*wait);
    return 0;
}

std::optional<platform::Date> QLMGameFlowController::fireDate() const {
    if (!story()) return std::nullopt;
    const platform::Date now = TWNStory::now();
    const auto autoSwitch = autoSwitchLink();
    const auto autoWait = autoSwitch ? waitOf(*autoSwitch) : std::nullopt;
    // Before activation there is no reference date to count from. Due moments are placed at now
    // plus the wait plus the fixed offset, except that an auto-switch wait of 0 is due
    // immediately.
    if (stringValue(referenceDateActivated) != "true") {
        if (autoWait) return *autoWait == 0 ? now : plus(now, *autoWait * 60 + inactiveOffsetSeconds);
        for (const auto& link : links())
            if (auto wait = waitOf(link)) return plus(now, *wait * 60 + inactiveOffsetSeconds);
        return std::nullopt;
    }
    const platform::Date reference = referenceDate();
    if (autoSwitch) {
        // An auto-switch link without a wait has no due moment once the date is active.
        if (!autoWait) return std::nullopt;
        const auto deadline = plus(reference, *autoWait * 60);
        // A deadline already passed gives nullopt. For example, with a reference of 10:00:00 and a
        // 2-minute wait the deadline is 10:02:00; at 10:03 the result is nullopt.
        return deadline > now ? std::optional(deadline) : std::nullopt;
    }
    std::optional<platform::Date> result;
    for (const auto& link : links())
        if (auto wait = waitOf(link)) {
            // Each wait link overwrites the result, so the last one decides. A wait below 3
            // seconds is raised to 3, matching the floor in effectiveWait.
            const auto deadline = plus(reference, std::max(*wait * 60, 3.0));
            result = deadline > now ? std::optional(deadline) : std::nullopt;
        }
    return result;
}

double QLMGameFlowController::minutesSinceFireDate() const {
    const auto due = fireDate();
    if (persistence().speedMode() || !due) return 0;
    // Returns the minutes from now until the due moment, clamped at 0. A due moment 90 seconds
    // ahead gives 1.5. In speed mode, or with nothing due, the result is 0.
    return std::max(0.0, (due->secondsSince1970 - TWNStory::now().secondsSince1970) / 60);
}

bool QLMGameFlowController::isWaiting() const {
    if (!story()) return false;
    const platform::Date now = TWNStory::now();
    const platform::Date reference = referenceDate();
    bool result = false;
    for (const auto& link : links())
        if (auto wait = waitOf(link)) result = plus(reference, *wait * 60) <= now;
    return result;
}

bool QLMGameFlowController::awaitsPlayerAction() const {
    // The player is never awaited during the end game or before the chat starts. Before
    // activation, or with nothing due, the player is always awaited.
    if (endGame() || !chatStarted()) return false;
    if (stringValue(referenceDateActivated) != "true") return true;
    if (!fireDate()) return true;
    return autoSwitchLink().has_value();
}

std::string QLMGameFlowController::newMessagesText() const {
    if (!story()) return localization().localizedString("NewMessages");
    const auto& current = *story();
    if (!current.autoSwitchLink() && current.links().empty()) return localization().localizedString("NewMessages");
    TWNStory next = current.followAutoSwitchLink();
    // When following the auto-switch link leaves the passage unchanged, the first ordinary link is
    // previewed instead. The first text of the resulting passage becomes the notification text.
    if (next.currentPassageKey == current.currentPassageKey) next = current.followLink(0);
    for (const auto& element : next.outputElements())
        if (const auto* text = std::get_if<OutputElement::Text>(&element.value())) return text->text;
    return localization().localizedString("NewMessages");
}

PassageData QLMGameFlowController::passageData() const {
    const auto autoSwitch = autoSwitchLink();
    const bool activated = stringValue(referenceDateActivated) == "true";
    std::optional<platform::Date> reference;
    if (story() && story()->stringValue(referenceDateActivated) == "true") reference = story()->referenceDate();
    // When an auto-switch link exists, it is passed as the only link so the view offers no
    // ordinary answers.
    return PassageData::withAnswerLink(currentPassageKey(), linksFollowedCount(), lastFollowedLink(), messages(),
                                       autoSwitch ? std::vector<TWNLink>{*autoSwitch} : links(), waitMinutes(),
                                       persistence().chatDisplayedElementCount(), activated ? -1 : 0,
                                       reference);
}

// --- Hooks ----------------------------------------------------------------------

void QLMGameFlowController::didPerformAction(bool flag, const std::string& name) {
    BaseGameFlowController::didPerformAction(flag, name);
    // The badge is recomputed after every action, because each action can change
    // awaitsPlayerAction().
    updateApplicationBadge();
}

void QLMGameFlowController::updateApplicationBadge() {
    notifications().setBadgeNumber(awaitsPlayerAction() ? 1 : 0);
}

bool QLMGameFlowController::scheduleNewMessagesNotification() { return scheduleNewMessagesNotification({}); }

bool QLMGameFlowController::scheduleNewMessagesNotification(std::weak_ptr<NotificationManagerDelegate> timerTarget) {
    const auto due = fireDate();
    // Nothing is scheduled, and false is returned, when no due moment exists.
    if (!due) return false;
    std::string linkName;
    // The notification names the passage the pending link leads to: the auto-switch link first,
    // then the first ordinary link, otherwise an empty name.
    if (auto link = autoSwitchLink()) linkName = link->linkedPassageKey;
    else if (auto all = links(); !all.empty()) linkName = all.front().linkedPassageKey;
    return notifications().scheduleNotification(due, newMessagesText(), localization().localizedString("NewMessages") + ":",
                                                              currentPassageKey(), linkName, false,
                                                              std::move(timerTarget));
}

// --- Interface-state checks -------------------------------------------------------

void QLMGameFlowController::applyUIState(QLMUIState state, QLMButtonSheetScreen buttonScreen, Sender sender) {
    // Only actions sent from IOS are persisted, so the settings store mirrors the phone's screens.
    // Each value is written only when it differs.
    if (sender != Sender::IOS) return;
    auto& persistence = this->persistence();
    if (persistence.uiState() != state) persistence.setUiState(state);
    const auto raw = static_cast<std::int64_t>(buttonScreen);
    if (persistence.bigRedButtonScreenState() != raw) persistence.setBigRedButtonScreenState(raw);
}

void QLMGameFlowController::checkUIState(const std::vector<QLMUIState>& states) const {
    const auto current = persistence().uiState();
    if (std::find(states.begin(), states.end(), current) == states.end()) throw ErrorCode::wrongState;
}

void QLMGameFlowController::checkButtonScreen(const std::vector<QLMButtonSheetScreen>& screens) const {
    const auto screen = buttonSheetScreen(persistence().bigRedButtonScreenState());
    // A stored raw value outside 0 to 6 maps to no screen and is always refused.
    if (!screen || std::find(screens.begin(), screens.end(), *screen) == screens.end()) throw ErrorCode::wrongState;
}

// --- Code submission --------------------------------------------------------------

std::string QLMGameFlowController::submitCode(const std::string& code) {
    auto& persistence = this->persistence();
    const auto setFlag = [this](const std::string& name) { changeVariable(name, TWNValue::boolValue(true)); };
    // A code only matches a variable that holds one: an unset variable reads
    // as the empty text, and an empty entry is an incomplete code.
    const auto matches = [&](const std::string& variable) {
        const auto value = stringValue(variable);
        return !value.empty() && value == code;
    };

    // Checks run in this order and the first match wins. An entry equal to the forward code still
    // shows the wrong-code popup, but it sets "$submittedForwardCode" so the story can react.
    if (matches("$AUTOCode")) {
        setFlag("$submittedForwardCode");
        return "PopupSubmittedWrongCode§§§0";
    }
    if (matches("$AUTOCodeBackwards")) {
        // Which cancel-trip popup appears depends on how far the game has gone. It is the "1"
        // variant after the server attack, in the end game or in a passage whose key starts with
        // "Last", and the "0" variant otherwise.
        if (stringValue("$serverAttackIsOver") == "true" || stringValue("$endGame") == "true" ||
            startsWith(currentPassageKey(), "Last"))
            return "PopupResetCancelTrip1§§§0";
        return "PopupResetCancelTrip0§§§0";
    }
    if (matches("$AUTOcheatNoWait")) {
        persistence.setSpeedMode(true);
        return "PopupSubmittedCheatNoWaitCode§§§0";
    }
    if (matches("$AUTOcheatWait")) {
        persistence.setSpeedMode(false);
        return "PopupSubmittedCheatWaitCode§§§0";
    }
    if (matches("$AUTOcheatNoWaitAfterOnePlay")) {
        // These two codes only work after at least one finished game. Before that they fall
        // through as a wrong code without changing speed mode.
        if (persistence.playedGames() < 1) return "PopupSubmittedWrongCode§§§0";
        persistence.setSpeedMode(true);
        return "PopupSubmittedCheatNoWaitCodeAfterOnePlay§§§0";
    }
    if (matches("$AUTOcheatWaitAfterOnePlay")) {
        if (persistence.playedGames() < 1) return "PopupSubmittedWrongCode§§§0";
        persistence.setSpeedMode(false);
        return "PopupSubmittedCheatWaitCodeAfterOnePlay§§§0";
    }
    // Each listed cheat code sets its own "$submittedCheat…" flag and opens the popup of the same
    // suffix.
    for (const char* cheat : {"Kmkm", "LLLLL", "NPNPN", "RSTSR", "UUVUU"}) {
        if (matches(std::string("$AUTOcheat") + cheat)) {
            setFlag(std::string("$submittedCheat") + cheat);
            return std::string("PopupSubmittedCheat") + cheat + "§§§0";
        }
    }
    // The debug code toggles debug mode only while it is already on, or after the counter has
    // reached the unlock level of 6. Otherwise the code falls through to the wrong-code branch.
    if (matches("$AUTOcheatDebugMode") &&
        (persistence.debugMode() || persistence.debugModeLevel >= debugModeLevelUnlock)) {
        persistence.setDebugMode(!persistence.debugMode());
        return persistence.debugMode() ? "PopupSubmittedCheatDebugModeOn§§§0" : "PopupSubmittedCheatDebugModeOff§§§0";
    }
    // An empty entry reaches this branch, because matches() rejects empty variable values.
    if (code.empty()) {
        setFlag("$submittedIncompleteCode");
        return "PopupSubmittedIncompleteCode§§§0";
    }
    // The hidden code reloads the current passage, yet it is still reported as a wrong code and
    // sets the wrong-code flag.
    if (code == hiddenCode) reloadCurrentPassage();
    setFlag("$submittedWrongCode");
    return "PopupSubmittedWrongCode§§§0";
}

// --- Archive rows and texts -------------------------------------------------------

std::vector<TWNArchiveContent> QLMGameFlowController::archiveContent() const {
    // The start row is always present, so a missing story or an empty archive for the current
    // language yields just that row.
    std::vector<TWNArchiveContent> rows{TWNArchiveContent::start()};
    if (!story()) return rows;
    const std::string language = localization().languageCode();
    const auto archived = archive().elementsForLanguage(language);
    if (archived.empty()) return rows;

    auto addRow = [&rows](const OutputElement& element) {
        if (const auto* text = std::get_if<OutputElement::Text>(&element.value()))
            rows.push_back(TWNArchiveContent::text(text->text));
        else if (const auto* image = std::get_if<OutputElement::Image>(&element.value()))
            rows.push_back(TWNArchiveContent::image(image->fileName, image->subtitle));
        else if (const auto* answer = std::get_if<OutputElement::LinkAnswer>(&element.value())) {
            const auto* text = std::get_if<TWNLink::Content::Text>(&answer->link.content.value());
            // An answer whose link holds no text content still gets a row, with empty text.
            rows.push_back(TWNArchiveContent::linkText(text ? text->text : ""));
        }
    };
    for (const auto& element : archived) addRow(element);
    // The answer last chosen in this language closes the archived part, because it is not yet
    // among the archived elements.
    if (auto it = story()->lastFollowedLinkByLanguage.find(language);
        it != story()->lastFollowedLinkByLanguage.end() && it->second)
        addRow(OutputElement::linkAnswer(*it->second));

    const bool activated = stringValue(referenceDateActivated) == "true";
    // While the reference date is active and the game has not finished, the current passage's
    // messages are appended too, minus delays and commands, which have no row.
    if (activated && !endGameFinished())
        for (const auto& element : messages())
            if (!std::holds_alternative<OutputElement::DelaySeconds>(element.value()) &&
                !std::holds_alternative<OutputElement::Command>(element.value()))
                addRow(element);
    // An end row is added only if the last row is not already one, so the closing never doubles.
    if (!std::holds_alternative<TWNArchiveContent::End>(rows.back().value())) rows.push_back(TWNArchiveContent::end());
    if (isEndGame() && activated) {
        rows.push_back(TWNArchiveContent::linkText(localization().localizedString("ConnectionLost")));
        rows.push_back(TWNArchiveContent::end());
    }
    if (endGameFinished()) {
        // After the end game, a passage key starting with "EndBooked" reports the trip as booked;
        // any other key reports it as canceled.
        rows.push_back(TWNArchiveContent::linkText(
            localization().localizedString(startsWith(currentPassageKey(), "EndBooked") ? "TripBooked" : "TripCanceled")));
        rows.push_back(TWNArchiveContent::end());
    }
    return rows;
}

std::string QLMGameFlowController::historyText() const {
    if (!story()) return "";
    std::string text;
    for (std::size_t i = 0; i < story()->history.size(); ++i) {
        if (i > 0) text += "\n";
        // Entries are numbered from 0, one per line, for example "0:Start\n1:Chat2".
        text += std::to_string(i) + ":" + story()->history[i];
    }
    return text;
}

TWNVariables QLMGameFlowController::valueDict() const { return story() ? story()->dict : TWNVariables{}; }

std::string QLMGameFlowController::characterTraitsDescription() const {
    return story() ? story()->characterTraitsDescription() : "";
}
