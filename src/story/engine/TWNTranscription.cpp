/*
 * Fills in delays and wait times while passages are parsed in several languages, using the parse
 * state held in GeneralPersistence::shared(). Parsing in the first language, "DE", records each
 * value under the current passage key; for a wait, the key also includes the linked passage key. A
 * later language that gives -1 takes the recorded value back out, in recording order, so the DE
 * pass must run first. waitMinutes accepts only DE, EN or an empty language and throws for any
 * other.
 */
#include "story/engine/TWNTranscription.hpp"

#include <stdexcept>

#include "platform/Console.hpp"
#include "utilities/BKFText.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

constexpr const char* kFirstLanguage = "DE";
constexpr int kLookups = 10;  // the key followed by 0 to 9 "§"

// First language: store under the first free key (the key, then with one
// more "§" each time it is taken).
void record(std::map<std::string, double>& table, std::string key, double value) {
    // Repeats within one passage land on key, key§, key§§ and so on, and each collision is logged.
    while (table.contains(key)) {
        platform::console(key);
        key += "§";
    }
    table[key] = value;
}

// Other language: the first recorded value of the key, taken out of the
// table; nothing when none of the ten keys is present.
std::optional<std::pair<std::string, double>> take(std::map<std::string, double>& table, const std::string& key) {
    std::string candidate = key;
    // Looks at the key and then at up to nine more "§". Example: DE stored 2 under "P" and 5 under
    // "P§", so two -1 delays in EN get 2, then 5.
    for (int i = 0; i < kLookups; ++i, candidate += "§") {
        auto it = table.find(candidate);
        if (it == table.end()) continue;
        const double value = it->second;
        // Erasing the entry makes the next lookup for the same key find the following recording.
        table.erase(it);
        return std::make_pair(candidate, value);
    }
    return std::nullopt;
}

}  // namespace

namespace TWNTranscription {

double delaySeconds(double seconds) {
    auto& persistence = GeneralPersistence::shared();
    const std::string& key = persistence.parsingCurrentPassageKey;
    const std::string& language = persistence.parsingLanguage;
    if (language == kFirstLanguage) {
        record(persistence.parsingCodeDelayDict, key, seconds);
        return seconds;
    }
    // A foreign value other than -1 is kept as written and consumes nothing.
    if (seconds != -1) return seconds;
    const auto taken = take(persistence.parsingCodeDelayDict, key);
    // Nothing was recorded, so the delay becomes 0.
    if (!taken) return 0;
    if (taken->second != -1)
        platform::console("[TRANSCRIBING DELAY SECONDS]\n" + taken->first + " Key\n-1.0 to " +
                          BKFText::codeDouble(taken->second) + " Minute change\n" + language + " Language");
    return taken->second;
}

double waitMinutes(double minutes, const std::string& linkedPassageKey) {
    auto& persistence = GeneralPersistence::shared();
    // The key combines passage and target, so each link's wait pairs up separately.
    const std::string recordKey = persistence.parsingCurrentPassageKey + "§§§" + linkedPassageKey;
    const std::string& language = persistence.parsingLanguage;
    if (language != kFirstLanguage && language != "EN" && !language.empty())
        throw std::logic_error(
            "Only works for one foreign language because parsingCodeWaitDict keys are consumed. Rework.");
    if (language == kFirstLanguage) {
        record(persistence.parsingCodeWaitDict, recordKey, minutes);
        return minutes;
    }
    if (minutes != -1) return minutes;
    const auto taken = take(persistence.parsingCodeWaitDict, recordKey);
    // Nothing was recorded, so the wait stays -1.
    if (!taken) return -1;
    if (taken->second != -1) {
        platform::console("[TRANSCRIBING WAIT MINUTES]");
        platform::console(recordKey + " Key");
        platform::console("-1.0 to " + BKFText::codeDouble(taken->second) + " Minute change");
        platform::console(language + " Language");
    }
    return taken->second;
}

}  // namespace TWNTranscription
