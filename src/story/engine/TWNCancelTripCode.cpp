/*
 * Holds a cancel-trip code as one string of letters joined by a separator and caches it in
 * internalCode; a syncing object also writes each change to the shared persistence store. Every
 * letter operation splits the current code with letters(), edits the list, rejoins it with
 * joined() and stores it through setCode(). generateRandomCode draws from letterPool through the
 * replaceable randomUniform source.
 */
#include "story/engine/TWNCancelTripCode.hpp"

#include <algorithm>
#include <mutex>
#include <random>

#include "story/engine/TWNMarkup.hpp"
#include "utilities/BKFDebugLog.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

// The separator goes only between parts: {"A","B","C"} with "–" gives "A–B–C", and an empty list
// gives an empty string.
std::string joined(const std::vector<std::string>& letters, const std::string& concatenator) {
    std::string out;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        if (i) out += concatenator;
        out += letters[i];
    }
    return out;
}

}  // namespace

TWNCancelTripCode::TWNCancelTripCode(bool syncWithUserDefaults)
    : syncWithUserDefaults(syncWithUserDefaults), randomUniform(&TWNCancelTripCode::systemRandomUniform) {}

std::string TWNCancelTripCode::defaultCode() {
    return std::string(GeneralPersistence::defaultCancelTripCode);
}

// One generator, seeded once from the system's random device, is shared by all callers, and the
// mutex serialises the draws. A bound of 0 returns 0 without drawing, because the distribution's
// upper end, bound - 1, would wrap.
std::uint32_t TWNCancelTripCode::systemRandomUniform(std::uint32_t bound) {
    static std::mutex mutex;
    static std::mt19937 generator{std::random_device{}()};
    if (bound == 0) return 0;
    std::lock_guard lock(mutex);
    return std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(generator);
}

// Loads lazily: the first read takes the stored code when syncing and falls back to the default
// when nothing is set; later reads return the cached value.
std::string TWNCancelTripCode::code() {
    if (!internalCode && syncWithUserDefaults) internalCode = GeneralPersistence::shared().enteredCode();
    if (!internalCode) internalCode = defaultCode();
    return *internalCode;
}

void TWNCancelTripCode::setCode(const std::string& code) {
    internalCode = code;
    if (syncWithUserDefaults) GeneralPersistence::shared().setEnteredCode(code);
}

// Splitting always yields at least one part, so this check tests the first part: "" and "–A" both
// give no letters.
std::vector<std::string> TWNCancelTripCode::letters() {
    const std::string current = code();
    std::vector<std::string> result;
    for (auto part : TWNMarkup::split(current, concatenator)) result.emplace_back(part);
    if (result.empty() || result.front().empty()) return {};
    return result;
}

// For "A– –B" the letters are "A", " " and "B", so the count is 2.
int TWNCancelTripCode::enteredLetterCount() {
    const auto all = letters();
    return static_cast<int>(std::count_if(all.begin(), all.end(), [](const std::string& l) { return !l.empty() && l != " "; }));
}

std::string TWNCancelTripCode::permutedCode() {
    auto all = letters();
    if (all.empty()) return std::string();
    std::swap(all.front(), all.back());
    return joined(all, concatenator);
}

std::string TWNCancelTripCode::codeBackwards() {
    auto all = letters();
    std::reverse(all.begin(), all.end());
    return joined(all, concatenator);
}

// Indexes outside 0 to completeCodeLetterCount - 1 are ignored. A code of four letters or fewer is
// replaced by the default before the letter is written into it.
void TWNCancelTripCode::setLetter(const std::string& letter, int index) {
    if (index < 0 || index >= completeCodeLetterCount) return;
    if (letters().size() <= 4) setCode(defaultCode());
    auto all = letters();
    all[static_cast<std::size_t>(index)] = letter;
    setCode(joined(all, concatenator));
}

// The count is taken before appending, so a five-letter code still takes a sixth letter. An empty
// code gets the letter alone, because a leading separator would make letters() report nothing.
void TWNCancelTripCode::appendLetter(const std::string& letter) {
    const auto count = letters().size();
    if (count > 5) {
        debugLog({"too many letters"});
        return;
    }
    setCode(count == 0 ? letter : code() + concatenator + letter);
}

void TWNCancelTripCode::generateRandomCode() {
    // The draw is clamped to poolSize - 1, so a replaced randomUniform that returns the bound or
    // more still picks the last pool letter.
    const auto poolSize = static_cast<std::uint32_t>(letterPool.size());
    // A palindrome also has equal first and last letters, so the loop ends exactly when those two
    // differ; "A–B–C–D–A" is redrawn. Each attempt goes through setCode, so a syncing object
    // stores every draw.
    do {
        std::vector<std::string> drawn;
        for (int i = 0; i < completeCodeLetterCount; ++i)
            drawn.push_back(letterPool[std::min(randomUniform(poolSize), poolSize - 1)]);
        setCode(joined(drawn, concatenator));
    } while (code() == codeBackwards() || code() == permutedCode());
}
