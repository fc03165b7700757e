/*
 * Drives the game flow from a fixed first passage, following one link per step, and writes a
 * German-labelled log to the stream. It stops when the story ends or stalls, or after stepLimit
 * steps. Each step adds the followed link's wait minutes to a running total, from which the day
 * number and a clock starting at 23:00 are derived. The step then prints the answer, the passage's
 * messages and any warnings, and picks the next link. After the loop it prints the variables,
 * traits, history and totals.
 */
#include "ui/app/QLMTranscriptGenerator.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <variant>

#include "game/LocalizationManager.hpp"
#include "game/QLMGameFlowController.hpp"

namespace transcript {

namespace {

using Element = TWNPassage::OutputElement;

/// The shortest text that reads back as the same number, with ".0" for whole numbers.
std::string shortest(double value) {
    // std::to_chars without a precision writes the shortest round-trip form. Text with no point,
    // exponent or letter n (inf, nan) gets ".0", so 2.0 prints "2.0" and 2.5 stays "2.5".
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return text;
}

std::string clockText(double minutesAfterStart) {
    // The clock starts at 23:00 and wraps at midnight. For example, 90.7 minutes floors to 90, and
    // (1380 + 90) mod 1440 = 30 prints "00:30".
    const long total = (23L * 60 + static_cast<long>(std::floor(minutesAfterStart))) % (24L * 60);
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02ld:%02ld", total / 60, total % 60);
    return buffer;
}

std::string dictionaryText(const TWNVariables& values) {
    std::string text = "[";
    bool first = true;
    for (const auto& [name, value] : values) {
        text += (first ? "\"" : ", \"") + name + "\": " + value.asString();
        first = false;
    }
    return text + "]";
}

void print(std::ostream& out, const std::string& item) { out << item << '\n'; }

}  // namespace

int generate(QLMGameFlowController& gameFlow, std::ostream& out, std::mt19937& random) {
    print(out, "DAY 1\n");
    gameFlow.switchToPassage("Dr\u00FCck mich!");
    int day = 1;
    double total = 0;
    int step = 0;
    while (true) {
        const auto followed = gameFlow.lastFollowedLink();
        // A link without wait minutes counts as half a minute.
        total += followed.content.waitMinutesValue().value_or(0.5);
        // A new day starts once the total passes two hours into the current day: day 1 ends after
        // 120 minutes, day 2 after 1560. At most one day is added per step, so a long wait such as
        // 150 minutes prints "DAY 2 2.5 Stunden".
        if (total > (day - 1) * 1440.0 + 120) {
            ++day;
            print(out, "DAY " + std::to_string(day) + " " + shortest(total / 60) + " Stunden\n");
        }
        if (step > 0) {
            print(out, "\nAbschnitt: " + std::to_string(step) + "  " + followed.linkedPassageKey + " " +
                           std::to_string(day) + ", " + clockText(total));
        }
        if (const auto* text = std::get_if<TWNLink::Content::Text>(&followed.content.value())) {
            // A German answer text ending in a full stop is flagged before it is printed.
            if (!text->text.empty() && text->text.back() == '.' && gameFlow.localization().languageCode() == "DE")
                print(out, "-------------ERROR?-------------");
            print(out, "A: " + text->text);
        }
        for (const auto& element : gameFlow.messages()) {
            if (const auto* text = std::get_if<Element::Text>(&element.value())) {
                print(out, text->text);
            } else if (const auto* image = std::get_if<Element::Image>(&element.value())) {
                print(out, "Image: (\"" + image->fileName + "\", \"" + image->subtitle + "\")");
            }
        }
        const auto links = gameFlow.links();
        bool reachedEnd = false;
        for (const auto& link : links) {
            if (link.linkedPassageKey.rfind("Start\u00A7\u00A7\u00A7", 0) == 0) {
                print(out, "---END---");
                reachedEnd = true;
            }
        }
        const auto count = static_cast<int>(links.size());
        // The first step always takes the first link; later steps pick uniformly among all links.
        const int choice =
            step == 0 || count == 0 ? 0 : std::uniform_int_distribution<int>(0, count - 1)(random);
        if (count == 0 || (count == 1 && !links[0].content.waitMinutesValue()))
            print(out, "WARNING: Only " + std::to_string(count) + " possibilities");
        // An auto-switch link keeps the story going even with no links or an end link. Otherwise
        // the loop stops here, after the variable is set but before any tap.
        const bool finished = !gameFlow.autoSwitchLink() && (count == 0 || reachedEnd);
        gameFlow.changeVariable("$submittedForwardCode", TWNValue::boolValue(true));
        if (finished) break;
        gameFlow.tappedButton(choice, [] {});
        // step counts taps, so the returned number is the taps made, at most stepLimit.
        if (++step == stepLimit) break;
    }
    print(out, "Dict:");
    print(out, dictionaryText(gameFlow.valueDict()));
    print(out, "CharacterTraits:");
    print(out, gameFlow.characterTraitsDescription());
    print(out, "History:");
    print(out, gameFlow.historyText());
    print(out, "DAY " + std::to_string(day) + " " + shortest(total / 60) + " Stunden\n");
    print(out, "TotalWait: " + shortest(total));
    return step;
}

}  // namespace transcript
