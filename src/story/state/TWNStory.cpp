/*
 * Runs a story: passages, variables and per-language output, plus the steps that move it from
 * passage to passage. Each step copies the story, changes the current key and calls
 * evaluateCurrentPassage, which enters the passage once per language through enterPassageOnChain.
 * That function finds the passage, refreshes automatic variables, evaluates it and follows
 * read-more links recursively. Only the current language's evaluation writes the story variables;
 * the other languages run on copies and store only their output.
 */
#include "story/state/TWNStory.hpp"

#include <cmath>
#include <ctime>
#include <limits>
#include <memory>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "story/state/TWNPrebuiltStory.hpp"
#include "story/state/TWNStoryElements.hpp"
#include "utilities/BKFText.hpp"

namespace {

std::function<std::string()>& languageProvider() {
    // An empty provider makes languageCode return the default code.
    static std::function<std::string()> provider;
    return provider;
}

std::string historyEntry(const std::string& key) {
    // Each entry is the key, the "§§§" separator, a newline and the current time in the standard
    // UTC form.
    return key + "§§§\n" + TWNDate::standardDescription(TWNStory::now());
}

const TWNStory::OutputElements* entryFor(const std::map<std::string, TWNStory::OutputElements>& map,
                                         const std::string& language) {
    auto it = map.find(language);
    // The pointer points into the map and is only good while that entry stays in it.
    return it == map.end() ? nullptr : &it->second;
}

std::vector<TWNLink> linksOf(const TWNStory::OutputElements& elements) {
    std::vector<TWNLink> links;
    for (const auto& element : elements)
        if (const TWNLink* link = TWNStoryElements::link(element)) links.push_back(*link);
    return links;
}

std::optional<TWNLink> holdingAutoSwitch(const TWNStory::OutputElements& elements, const TWNVariables& variables) {
    for (const auto& element : elements) {
        // The first auto-switch whose condition holds under the given variables wins; later ones
        // are not evaluated.
        if (auto autoSwitch = TWNStoryElements::autoSwitch(element); autoSwitch && autoSwitch->first->evaluate(variables))
            return *autoSwitch->second;
    }
    return std::nullopt;
}

// Keys that a read-more expansion has entered on its way down; a target
// already on the way is treated as missing, so a cycle ends there.
using ReadMoreChain = std::vector<std::string>;

std::optional<TWNPassage::OutputData> enterPassageOnChain(const std::string& key, bool resetReferenceDate,
                                                          TWNVariables& variables, const TWNPassageTable& passages,
                                                          const std::string& language, ReadMoreChain& chain) {
    auto passage = TWNStory::findPassage(key, passages, language);
    if (!passage) return std::nullopt;
    // The chain records the key of the passage actually found, which may differ from the asked key
    // when the lookup fell back to another story number.
    const std::string entered = TWNStory::tableKey(passage->key);
    for (const auto& onChain : chain)
        if (onChain == entered) return std::nullopt;

    // Recursive read-more entries pass false, so only the outer call resets: a reference date of
    // now, not yet activated, which lets activateReferenceDate act again in each passage entered
    // this way.
    if (resetReferenceDate) {
        variables[TWNStoryElements::referenceDateName] = TWNValue::dateValue(TWNStory::now());
        variables[TWNStoryElements::referenceDateActivatedName] = TWNValue::boolValue(false);
    }
    TWNStory::refreshAutoFilledValues(variables);
    TWNPassage::OutputData output = passage->evaluate(variables, language);
    // Variables are written back before read-more links are followed, so each expansion sees the
    // setters that ran before it.
    variables = output.dict;

    chain.push_back(entered);
    std::optional<TWNPassage::OutputData> readMore;
    for (const auto& element : output.outputElements) {
        const TWNLink* link = TWNStoryElements::link(element);
        if (link == nullptr || !TWNStoryElements::isReadMore(*link)) continue;
        // Each successful read-more expansion updates the variables, but each one also replaces
        // readMore, so only the last one's output is appended.
        if (auto result = enterPassageOnChain(link->linkedPassageKey, false, variables, passages, language, chain))
            readMore = std::move(result);
    }
    // Popped so that sibling links may enter the same passage again; only a key already on the
    // current path is refused, e.g. A to B to A stops at the second A.
    chain.pop_back();
    if (!readMore) return output;
    return output.appending(*readMore);
}

// Following a link takes game time: half a minute, and the link's wait.
void addGameTime(TWNStory& story, const TWNLink& link) {
    // Example: a link with a wait of 5 minutes adds 30 + 300 = 330 seconds.
    double seconds = 30;
    if (auto minutes = TWNStoryElements::waitMinutes(link)) seconds += *minutes * 60;
    story.internalGameTime.secondsSince1970 += seconds;
    // The game hour variable follows the new game time at once, before any passage is evaluated.
    story.dict[TWNStoryElements::gameHourName] = TWNValue::intValue(TWNStory::hourOfDate(story.internalGameTime));
}

}  // namespace

// --- Languages -----------------------------------------------------------

std::string TWNStory::languageCode() {
    const auto& provider = languageProvider();
    return provider ? provider() : std::string(defaultLanguageCode);
}

void TWNStory::setLanguageCodeProvider(std::function<std::string()> provider) {
    languageProvider() = std::move(provider);
}

const std::vector<std::string>& TWNStory::languageCodes() {
    static const std::vector<std::string> codes{"EN", "DE"};
    return codes;
}

// --- Making a story ----------------------------------------------------------

TWNStory::TWNStory(std::string firstPassageKey, std::string currentPassageKey, TWNPassageTable passages,
                   const TWNVariables& dict, const OutputElements& outputElements, std::int64_t linksFollowedCount)
    : linksFollowedCount(linksFollowedCount),
      internalGameTime(initialGameTime()),
      realTimeStartDate(now()),
      currentPassageKey(std::move(currentPassageKey)),
      passages(std::move(passages)),
      firstPassageKey(std::move(firstPassageKey)),
      dict(TWNStory::resetCharacterTraits(dict)) {
    // Every listed language, and the current one even if it is not listed, starts with the same
    // output elements.
    for (const auto& code : languageCodes()) outputElementsByLanguage[code] = outputElements;
    outputElementsByLanguage[languageCode()] = outputElements;
}

// --- Views -------------------------------------------------------------------

const TWNStory::OutputElements& TWNStory::outputElements() const {
    static const OutputElements none;
    // Falls back to the default language, then to a static empty list, so the reference is either
    // into this story's map or to that static list.
    if (const auto* current = entryFor(outputElementsByLanguage, languageCode())) return *current;
    if (const auto* fallback = entryFor(outputElementsByLanguage, defaultLanguageCode)) return *fallback;
    return none;
}

std::vector<TWNLink> TWNStory::links() const { return linksOf(outputElements()); }

std::optional<TWNLink> TWNStory::autoSwitchLink() const { return holdingAutoSwitch(outputElements(), dict); }

std::vector<std::pair<std::string, std::string>> TWNStory::musicElements() const {
    std::vector<std::pair<std::string, std::string>> result;
    for (const auto& element : outputElements())
        if (auto music = TWNStoryElements::music(element)) result.push_back(*music);
    return result;
}

std::vector<std::pair<std::string, std::string>> TWNStory::soundEffectElements() const {
    std::vector<std::pair<std::string, std::string>> result;
    for (const auto& element : outputElements())
        if (auto effect = TWNStoryElements::soundEffect(element)) result.push_back(*effect);
    return result;
}

std::optional<TWNLink> TWNStory::lastFollowedLink() const {
    if (auto it = lastFollowedLinkByLanguage.find(languageCode()); it != lastFollowedLinkByLanguage.end())
        return it->second;
    if (auto it = lastFollowedLinkByLanguage.find(defaultLanguageCode); it != lastFollowedLinkByLanguage.end())
        return it->second;
    return std::nullopt;
}

// --- Finding and entering passages --------------------------------------------

std::string TWNStory::tableKey(const std::string& key) {
    // ASCII keys are used as they are; others are NFC-normalized so composed and decomposed
    // spellings reach the same table entry.
    return BKFText::isAscii(key) ? key : BKFText::nfc(key);
}

std::optional<TWNPassage> TWNStory::findPassage(const std::string& key, const TWNPassageTable& passages,
                                                const std::string& language) {
    const auto [name, storyNumber] = TWNPassage::splitKey(key);
    // A story without a passage table reads the built-in content, which uses its own fallback
    // order.
    if (passages.empty()) return TWNPrebuiltStory::passageForKeyInAnyStory(name, storyNumber, language);

    // The exact key is tried before the name is combined with story numbers.
    if (auto it = passages.find(tableKey(key)); it != passages.end()) return it->second;
    const std::string prefix = tableKey(name) + "§§§";
    auto lookUp = [&](std::int64_t number) -> const TWNPassage* {
        auto it = passages.find(prefix + std::to_string(number));
        return it == passages.end() ? nullptr : &it->second;
    };
    // A key without a story number names story 0.
    if (const auto* found = lookUp(storyNumber)) return *found;
    // The 99 following story numbers (fewer where the number range ends),
    // then 0 up to the number itself.
    const std::int64_t last = storyNumber > std::numeric_limits<std::int64_t>::max() - 99
                                  ? std::numeric_limits<std::int64_t>::max()
                                  : storyNumber + 99;
    // Increments before the lookup, so n runs from storyNumber + 1 to last inclusive and never
    // passes INT64_MAX. Example: "Hall§§§3" tries Hall§§§3, then 4 to 102, then 0 to 2.
    for (std::int64_t n = storyNumber; n < last;) {
        ++n;
        if (const auto* found = lookUp(n)) return *found;
    }
    for (std::int64_t n = 0; n < storyNumber; ++n)
        if (const auto* found = lookUp(n)) return *found;
    return std::nullopt;
}

std::optional<TWNPassage::OutputData> TWNStory::enterPassage(const std::string& key, bool resetReferenceDate,
                                                             TWNVariables& variables, const TWNPassageTable& passages,
                                                             const std::string& language) {
    ReadMoreChain chain;
    return enterPassageOnChain(key, resetReferenceDate, variables, passages, language, chain);
}

void TWNStory::evaluateCurrentPassage() {
    // Copied before any language runs, because the current language writes dict in place through
    // enterPassage.
    TWNVariables starting = dict;
    const std::string current = languageCode();
    for (const auto& code : languageCodes()) {
        if (code == current) {
            // Only this branch changes dict; if the current language is not among languageCodes,
            // every language runs on a copy and dict keeps its starting values.
            if (auto result = enterPassage(currentPassageKey, true, dict, passages, code)) {
                outputElementsByLanguage[code] = std::move(result->outputElements);
                dict = std::move(result->dict);
            }
        } else {
            TWNVariables copy = starting;
            // A language whose passage is not found keeps its previous output elements.
            if (auto result = enterPassage(currentPassageKey, true, copy, passages, code))
                outputElementsByLanguage[code] = std::move(result->outputElements);
        }
    }
    // The variables the passage was entered with: reloading starts from them,
    // so the passage's setters are not applied twice.
    previousDict = std::move(starting);
}

std::optional<TWNPassage> TWNStory::localizedStringsPassage(const std::string& language) {
    // Always reads the built-in content, starting at story 0, whatever table this story holds.
    const auto [name, storyNumber] = TWNPassage::splitKey("LocalizedStrings§§§0");
    return TWNPrebuiltStory::passageForKeyInAnyStory(name, storyNumber, language);
}

// --- Steps ---------------------------------------------------------------------

void TWNStory::recordHistoryEntry(const std::string& key) { history.push_back(historyEntry(key)); }

TWNStory TWNStory::start() const {
    // A non-empty current key means the story has already started, so a second call changes
    // nothing.
    if (!currentPassageKey.empty()) return *this;
    TWNStory story = *this;
    story.currentPassageKey = firstPassageKey;
    // History starts over with one entry; starting takes no game time and counts no link.
    story.history = {historyEntry(firstPassageKey)};
    story.dict = TWNStory::resetCharacterTraits(story.dict);
    story.evaluateCurrentPassage();
    return story;
}

TWNStory TWNStory::followResolvedLink(TWNStory story, const TWNLink& link) {
    // Game time and the game hour move before evaluation, so the entered passage sees the new
    // hour.
    addGameTime(story, link);
    story.currentPassageKey = link.linkedPassageKey;
    story.evaluateCurrentPassage();
    // A count read from a stored story may already stand at the limit.
    if (story.linksFollowedCount < std::numeric_limits<std::int64_t>::max()) story.linksFollowedCount += 1;
    // The history records the followed key after evaluation, stamped with the current time.
    story.recordHistoryEntry(story.currentPassageKey);
    return story;
}

TWNStory TWNStory::followLink(std::int64_t index) const {
    const auto offered = links();
    // Indexes the current language's links; an out-of-range index returns the story unchanged.
    if (index < 0 || static_cast<std::uint64_t>(index) >= offered.size()) return *this;
    TWNStory story = *this;
    for (const auto& code : languageCodes()) {
        const auto* elements = entryFor(outputElementsByLanguage, code);
        const auto languageLinks = elements ? linksOf(*elements) : std::vector<TWNLink>{};
        // Each language remembers the link at the same position in its own output, or forgets it
        // when that language has fewer links.
        if (static_cast<std::uint64_t>(index) < languageLinks.size())
            story.lastFollowedLinkByLanguage[code] = languageLinks[static_cast<std::size_t>(index)];
        else
            story.lastFollowedLinkByLanguage.erase(code);
    }
    // The current language's link decides where the story goes.
    return followResolvedLink(std::move(story), offered[static_cast<std::size_t>(index)]);
}

TWNStory TWNStory::followAutoSwitchLink() const {
    const auto link = autoSwitchLink();
    if (!link) return *this;
    TWNStory story = *this;
    for (const auto& code : languageCodes()) {
        const auto* elements = entryFor(outputElementsByLanguage, code);
        // Each language stores its own first holding auto-switch, evaluated with the current
        // variables, or nullopt when it has none.
        story.lastFollowedLinkByLanguage[code] = elements ? holdingAutoSwitch(*elements, dict) : std::nullopt;
    }
    return followResolvedLink(std::move(story), *link);
}

TWNStory TWNStory::switchToPassage(const std::string& key) const {
    TWNStory story = *this;
    // A jump with no game time, no link count and no history entry; remembered last links are
    // cleared below.
    story.currentPassageKey = key;
    story.evaluateCurrentPassage();
    for (const auto& code : languageCodes()) story.lastFollowedLinkByLanguage.erase(code);
    return story;
}

TWNStory TWNStory::reloadCurrentPassage() const {
    TWNStory story = *this;
    // Starts again from the variables the passage was last entered with, then sets "$chatStarted"
    // true unless the current key is exactly "Start§§§0".
    story.dict = previousDict;
    story.dict["$chatStarted"] = TWNValue::boolValue(currentPassageKey != "Start§§§0");
    story.evaluateCurrentPassage();
    return story;
}

// --- Game time and reference date ------------------------------------------

platform::Date TWNStory::initialGameTime() {
    // Only the time of day matters: 23:00 in the device's time zone, on the
    // first day of the calendar's era as a date without a day would give
    // (1 January of year 1).
    const auto& zoneName = TWNAutoVariables::environment().timeZone;
    // An empty zone name in the environment selects the device's default zone.
    std::unique_ptr<icu::TimeZone> zone(zoneName.empty()
                                            ? icu::TimeZone::createDefault()
                                            : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneName)));
    UErrorCode status = U_ZERO_ERROR;
    // The calendar takes ownership of the zone, hence release rather than leaving it to the
    // unique_ptr.
    icu::GregorianCalendar calendar(zone.release(), status);
    // Any ICU failure falls back to the current time instead of 23:00.
    if (U_FAILURE(status)) return now();
    // Proleptic Gregorian: with the calendar's default switch from the Julian
    // calendar, year 1 would begin in year 0 of the Gregorian count, a date
    // no property-list reader accepts.
    calendar.setGregorianChange(-std::numeric_limits<double>::max(), status);
    calendar.clear();
    // clear() first so that no field of the current time survives; only year 1, January 1,
    // 23:00:00 is set.
    calendar.set(1, UCAL_JANUARY, 1, 23, 0, 0);
    const UDate milliseconds = calendar.getTime(status);
    if (U_FAILURE(status)) return now();
    // ICU works in milliseconds since 1970, while the date type holds seconds.
    return platform::Date{milliseconds / 1000.0};
}

int TWNStory::hourOfDate(platform::Date date) {
    // A non-finite time gives hour 0 without asking the calendar.
    if (!std::isfinite(date.secondsSince1970)) return 0;
    return TWNAutoVariables::calendarFields(date).hour;
}

platform::Date TWNStory::now() {
    const auto& clock = TWNAutoVariables::environment().now;
    // An environment clock, when set, replaces the system clock; the fallback has whole-second
    // resolution.
    return clock ? clock() : platform::Date{static_cast<double>(std::time(nullptr))};
}

TWNStory TWNStory::advanceGameTime(const TWNLink& link) const {
    TWNStory story = *this;
    // Moves only game time and the game hour; passage, history and link count stay as they are.
    addGameTime(story, link);
    return story;
}

TWNStory TWNStory::activateReferenceDate(platform::Date date) const {
    // Activation happens once: while the flag reads "true", the stored date is kept. Entering a
    // passage with a reset sets the flag back to false, so that passage can activate it again.
    if (stringValue(TWNStoryElements::referenceDateActivatedName) == "true") return *this;
    TWNStory story = *this;
    story.dict[TWNStoryElements::referenceDateName] = TWNValue::dateValue(date);
    story.dict[TWNStoryElements::referenceDateActivatedName] = TWNValue::boolValue(true);
    return story;
}

platform::Date TWNStory::referenceDate() const {
    if (auto it = dict.find(TWNStoryElements::referenceDateName); it != dict.end()) {
        if (const auto* date = std::get_if<TWNValue::DateValue>(&it->second.value()); date && date->value)
            return *date->value;
    }
    // Without a stored date payload, the answer is the current time, so it changes from call to
    // call.
    return now();
}

// --- Variables -------------------------------------------------------------------

std::string TWNStory::stringValue(const std::string& key) const {
    auto it = dict.find(key);
    // A missing variable and one whose text form is empty both give an empty string.
    return it == dict.end() ? std::string() : it->second.asString();
}

TWNStory TWNStory::setValue(const std::string& key, const TWNValue& value) const {
    TWNStory story = *this;
    story.dict[key] = value;
    return story;
}

std::string TWNStory::characterTraitsDescription() const {
    // Example: traits "40", "25" and "10" with 12 variables give "W:40% C:25% R:10% #:12"; a
    // missing trait leaves only the percent sign.
    return "W:" + stringValue("$AUTOWitty") + "% C:" + stringValue("$AUTOCurious") + "% R:" +
           stringValue("$AUTORisky") + "% #:" + std::to_string(dict.size());
}

// --- Automatically filled variables ------------------------------------------

void TWNStory::refreshAutoFilledValues(TWNVariables& variables) { TWNAutoVariables::refreshAutoFilledValues(variables); }

// These members forward to TWNAutoVariables and add no logic of their own.
std::int64_t TWNStory::storyVersion(const TWNVariables& variables) { return TWNAutoVariables::storyVersion(variables); }

TWNVariables TWNStory::resetCharacterTraits(const TWNVariables& variables) {
    return TWNAutoVariables::resetCharacterTraits(variables);
}

void TWNStory::updateCharacterTraits(TWNVariables& variables) { TWNAutoVariables::updateCharacterTraits(variables); }

std::int64_t TWNStory::traitPercentage(const std::string& prefix, const TWNVariables& variables) {
    return TWNAutoVariables::traitPercentage(prefix, variables);
}
