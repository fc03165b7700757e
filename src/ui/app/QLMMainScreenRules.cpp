/*
 * These functions make the main screen's decisions without touching any view: the flags an
 * interface state shows, how long a switch takes, which countdown popup is due, the passage named
 * by an opened URL's query, the history entry to go back to, link checks, the support code and the
 * bug-report texts. Each result depends only on the arguments, including the random generator
 * passed in. The screen calls them and applies the results to its views, and nothing is kept
 * between calls.
 */
#include "ui/app/QLMMainScreenRules.hpp"

#include <cmath>

#include <cctype>

#include "story/engine/TWNMarkup.hpp"

namespace mainscreen {

// With chat, the menu closed and swipe mode on, the plan shows chat and swipe, the open-menu
// image, the scroll shadows and the title. With button and the menu open, it shows neither chat
// nor button but the menu, the fade, the close image, the shadows and the title.
ScreenPlan screenPlan(QLMUIState state, bool menuActive, bool swipeMode, bool endScreen) {
    ScreenPlan plan;
    plan.chat = state != QLMUIState::button;
    plan.swipe = state == QLMUIState::chat && swipeMode;
    plan.archive = state == QLMUIState::archive;
    plan.cancelTrip = state == QLMUIState::cancelTrip;
    plan.credits = state == QLMUIState::credits;
    plan.end = state == QLMUIState::end || endScreen;
    plan.button = state == QLMUIState::button && !menuActive;
    plan.menu = menuActive;
    const bool opensMenu = !menuActive && (state == QLMUIState::chat || state == QLMUIState::end);
    plan.menuButtonImage = opensMenu ? "menuButtonOpen" : "menuButtonClose";
    plan.fadeView = state == QLMUIState::archive || menuActive;
    plan.scrollShadows = !(state == QLMUIState::cancelTrip || (state == QLMUIState::button && !menuActive));
    plan.frameConstraintActive = state == QLMUIState::end || state == QLMUIState::button;
    plan.titleVisible = !(state == QLMUIState::button && !menuActive);
    return plan;
}

// For chat to chat, animated and with no popup, the result is 0.15; for button to button it is
// 0.3.
double switchDuration(QLMUIState state, QLMUIState previous, bool animated, bool popupDisplayed) {
    if (popupDisplayed || !animated) return 0;
    return state == previous && state != QLMUIState::button ? 0.15 : 0.3;
}

// Marks are tried latest first. At 200 s with nothing shown (4), 360 has not passed but 150 has
// and 4 > 1, so index 1 is due. With index 1 already shown, nothing is due.
std::optional<int> dueCountdownIndex(double secondsSinceReference, int shownIndex) {
    for (int index = 0; index < 3; ++index) {
        if (secondsSinceReference - countdownMarks[index].seconds >= 0 && shownIndex > index) return index;
    }
    return std::nullopt;
}

// "byName=Red_Door" gives "Red Door"; "byName=" and "byName=a=b" give nothing.
std::optional<std::string> passageNameFromQuery(const std::string& query) {
    std::string text = query;
    for (auto& c : text)
        if (c == '_') c = ' ';
    const auto parts = TWNMarkup::split(text, "=");
    if (parts.size() != 2 || parts[0] != "byName" || parts[1].empty()) return std::nullopt;
    return std::string(parts[1]);
}

// The third piece from the end holds the last entry and the second from the end holds its story
// number, so at least three pieces are needed. The name is everything after the first ":" of the
// entry's third line, with later colons and any leading blank kept; a line without ":" gives an
// empty name.
std::optional<RevertTarget> revertTarget(const std::string& historyText) {
    const auto parts = TWNMarkup::split(historyText, "\u00A7\u00A7\u00A7");
    if (parts.size() <= 2) return std::nullopt;
    const auto lines = TWNMarkup::split(parts[parts.size() - 3], "\n");
    if (lines.size() <= 2) return std::nullopt;
    const auto pieces = TWNMarkup::split(lines[2], ":");
    std::string name;
    for (std::size_t i = 1; i < pieces.size(); ++i) name += (i > 1 ? ":" : "") + std::string(pieces[i]);
    return RevertTarget{name, std::string(parts[parts.size() - 2])};
}

namespace {

bool isSchemeCharacter(char c, bool first) {
    if (std::isalpha(static_cast<unsigned char>(c))) return true;
    return !first && (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.');
}

/// The scheme of "scheme://…", lower-cased; "" when the text has none.
std::string schemeOf(const std::string& text) {
    const auto end = text.find("://");
    if (end == std::string::npos || end == 0) return "";
    for (std::size_t i = 0; i < end; ++i)
        if (!isSchemeCharacter(text[i], i == 0)) return "";
    std::string scheme = text.substr(0, end);
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

}  // namespace

std::string linkWithScheme(const std::string& text) { return schemeOf(text).empty() ? "http://" + text : text; }

bool isOpenableLink(const std::string& url) {
    const auto scheme = schemeOf(url);
    if (scheme != "http" && scheme != "https") return false;
    if (url.size() <= scheme.size() + 3) return false;
    for (unsigned char c : url)
        if (c < 0x21 || c == 0x7F) return false;
    return true;
}

// Draws happen in this order: extra count, digits, tail count, tail digits. With story version
// "3", digits 12345 and tail 47, the code is "#12345" + "3" + "0" + "206" + "9" + "47".
std::string supportCode(const std::string& storyVersion, std::mt19937& random) {
    std::uniform_int_distribution<int> digit(0, 9), nonZero(1, 9), extra(0, 2), tail(0, 1);
    std::string code = "#";
    for (int i = 0, count = 5 + extra(random); i < count; ++i) code += static_cast<char>('0' + digit(random));
    code += storyVersion;
    code += "0";
    for (const auto piece : TWNMarkup::split(appVersion, ".")) code += piece;
    code += "9";
    for (int i = 0, count = 2 + tail(random); i < count; ++i) code += static_cast<char>('0' + nonZero(random));
    return code;
}

std::string bugReportSubject(const std::string& languageCode, const std::string& passageKey) {
    return "[QLM-BUG " + languageCode + "][" + appVersion + "] in \"" + passageKey + "\"";
}

std::string bugReportBody(const std::string& chatText, const TWNVariables& variables,
                          const std::string& characterTraits, const std::string& history) {
    const std::string rule = "________________";
    std::string body = "Bug to report:\n" + rule + "\n" + "\n\n\n" + rule + "\n" + "Original Passage:\n";
    body += chatText;
    body += "\n" + rule;
    for (const auto& [name, value] : variables) {
        std::string shown = name;
        for (auto& c : shown)
            if (c == '$') c = ' ';
        body += "\n" + shown + ":" + value.asString();
    }
    body += "\n" + characterTraits;
    body += rule + "\n";
    body += "\nHistory:\n" + history;
    return body;
}

// 0.456 gives 45%, and -0.019 gives -1% because truncation goes toward zero.
std::string percentText(const std::string& title, double value) {
    return title + " " + std::to_string(static_cast<long long>(std::trunc(value * 100))) + "%";
}

}  // namespace mainscreen
