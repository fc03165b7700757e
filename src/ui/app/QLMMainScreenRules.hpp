#pragma once
// The main screen's decisions that need no views: which sheets an interface
// state shows, the end-game countdown, the opened URL's passage jump, the
// last history entry to go back to, links, the support code and the bug
// report. The main screen applies them to its views.

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "story/engine/TWNValue.hpp"
#include "utilities/QLMUIState.hpp"

namespace mainscreen {

// --- Interface states --------------------------------------------------------

/// What the screen shows in a state. The Menu sheet follows the menu flag
/// and the Popup sheet the displayed popup in every state.
struct ScreenPlan {
    bool chat = false;
    bool swipe = false;
    bool archive = false;
    bool cancelTrip = false;
    bool credits = false;
    bool end = false;
    bool button = false;
    bool menu = false;
    const char* menuButtonImage = "menuButtonClose";
    bool fadeView = false;
    bool scrollShadows = false;
    bool frameConstraintActive = false;
    bool titleVisible = false;
    bool operator==(const ScreenPlan&) const = default;
};

ScreenPlan screenPlan(QLMUIState state, bool menuActive, bool swipeMode, bool endScreen);

/// How long the sheets of a switch take before the fades follow: none with
/// a popup on screen or without animation, 0.15 s for the same state (not
/// the start screen), else 0.3 s.
double switchDuration(QLMUIState state, QLMUIState previous, bool animated, bool popupDisplayed);

// --- End game ------------------------------------------------------------------

/// The countdown popups, latest mark first: seconds after the reference date
/// and the popup's passage key.
struct CountdownMark {
    double seconds;
    const char* popupKey;
};
inline constexpr CountdownMark countdownMarks[3] = {
    {360, "PopupBooked\u00A7\u00A7\u00A70"},
    {150, "PopupTimeRunsOut2\u00A7\u00A7\u00A70"},
    {10, "PopupTimeRunsOut1\u00A7\u00A7\u00A70"},
};
/// "None shown yet": above every index.
inline constexpr int noCountdownShown = 3 + 1;

/// The countdown popup to show now: the latest mark that has passed and
/// whose popup (or a later one) has not been shown yet. `shownIndex` is the
/// index of the last popup shown.
std::optional<int> dueCountdownIndex(double secondsSinceReference, int shownIndex);

// --- Opened URLs -----------------------------------------------------------------

/// The passage name a "byName=<name>" query jumps to ("_" stands for a
/// blank); nothing for any other query, an empty name or extra "=".
std::optional<std::string> passageNameFromQuery(const std::string& query);

// --- Going back from an ending ------------------------------------------------------

/// The passage key to go back to: the last history entry's passage with its
/// own story number. Nothing with fewer than two entries.
struct RevertTarget {
    std::string passageName;
    std::string storyNumber;
};
std::optional<RevertTarget> revertTarget(const std::string& historyText);

// --- Links, mail ----------------------------------------------------------------------

/// The text as an http(s) link: kept when it has a scheme, "http://" put in
/// front when it has none.
std::string linkWithScheme(const std::string& text);
/// Only web links are handed to the desktop.
bool isOpenableLink(const std::string& url);

/// "#", 5 to 7 random digits, the story version, "0", the version's digits,
/// "9", 2 or 3 random digits from 1 to 9.
std::string supportCode(const std::string& storyVersion, std::mt19937& random);

inline constexpr const char* appVersion = "2.0.6";

std::string bugReportSubject(const std::string& languageCode, const std::string& passageKey);
std::string bugReportBody(const std::string& chatText, const TWNVariables& variables,
                          const std::string& characterTraits, const std::string& history);

// --- Settings feedback -----------------------------------------------------------------

/// "<title> <n>%" with the value in percent truncated toward zero.
std::string percentText(const std::string& title, double value);

}  // namespace mainscreen
