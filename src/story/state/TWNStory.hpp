#pragma once
// The whole state of one running story: the passage table, where the player
// stands, the story variables, the evaluated output of the current passage
// in every language, the last followed link per language, the history of
// entered passages, a count of followed links and the fictional game clock.
//
// A story is a value. Every step (start, follow a link, follow the automatic
// switch, jump, reload) returns a new story and leaves the old one as it was;
// undo is the caller keeping earlier values.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Date.hpp"
#include "platform/PlistFwd.hpp"
#include "story/engine/TWNAutoVariables.hpp"
#include "story/engine/TWNLink.hpp"
#include "story/engine/TWNPassage.hpp"
#include "story/engine/TWNValue.hpp"
#include "utilities/BKFRawEnum.hpp"
#include "utilities/BKFSerializableFwd.hpp"

/// Passage key to passage. The table is keyed by the composed form (NFC) of
/// each key, so canonically equivalent keys find the same passage; the
/// passage itself keeps its key as written.
using TWNPassageTable = std::map<std::string, TWNPassage, std::less<>>;

class TWNStory {
public:
    enum class ParseError { passageNameIsMissing, invalidXML };

    enum class SerializeKey {
        CurrentPassageKey,
        ValueDict,
        OutputElements,
        LinksFollowedCount,
        LastFollowedLink,
        History,
        InternalGameTime,
        RealTimeStartDate,
        PreviousDict,
    };

    using OutputElements = std::vector<TWNPassage::OutputElement>;
    using DictAutoFilledValues = TWNAutoVariables::DictAutoFilledValues;

    // Fields, in declaration order.
    std::int64_t linksFollowedCount = 0;
    platform::Date internalGameTime;
    platform::Date realTimeStartDate;
    /// A language may be missing, or present with no link.
    std::map<std::string, std::optional<TWNLink>> lastFollowedLinkByLanguage;
    TWNVariables previousDict;
    std::map<std::string, OutputElements> outputElementsByLanguage;
    std::string currentPassageKey;
    std::vector<std::string> history;
    TWNPassageTable passages;
    std::string firstPassageKey;
    TWNVariables dict;

    /// The memberwise form the built-in story is made with: every language
    /// gets the given output elements, the trait counters are reset, the
    /// clocks start now and at the initial game time.
    TWNStory(std::string firstPassageKey, std::string currentPassageKey, TWNPassageTable passages,
             const TWNVariables& dict, const OutputElements& outputElements, std::int64_t linksFollowedCount);

    // --- Languages --------------------------------------------------------

    /// The current interface language, "DE" or "EN". The game's localisation
    /// service installs the provider; without one the language is "EN".
    static std::string languageCode();
    static void setLanguageCodeProvider(std::function<std::string()> provider);
    /// "EN", then "DE": the order of every per-language loop.
    static const std::vector<std::string>& languageCodes();
    static constexpr const char* defaultLanguageCode = "EN";

    // --- Reading a Twine export ------------------------------------------

    /// Reads every passage of the top-level story elements of a Twine export
    /// (archive form). Never fails: what cannot be read is left out, and a
    /// passage defined twice is reported on the console.
    static TWNStory fromSource(const std::string& source, const std::string& language);

    // --- Views of the current language -----------------------------------

    const OutputElements& outputElements() const;
    std::vector<TWNLink> links() const;
    std::optional<TWNLink> autoSwitchLink() const;
    std::vector<std::pair<std::string, std::string>> musicElements() const;
    std::vector<std::pair<std::string, std::string>> soundEffectElements() const;
    std::optional<TWNLink> lastFollowedLink() const;

    // --- Steps -----------------------------------------------------------

    TWNStory start() const;
    /// Out of range (negative included): an unchanged copy.
    TWNStory followLink(std::int64_t index) const;
    TWNStory followAutoSwitchLink() const;
    TWNStory switchToPassage(const std::string& key) const;
    /// Evaluates the current passage again from the variables it was
    /// entered with, so its setters count once.
    TWNStory reloadCurrentPassage() const;
    void evaluateCurrentPassage();
    TWNStory advanceGameTime(const TWNLink& link) const;
    TWNStory activateReferenceDate(platform::Date date) const;
    platform::Date referenceDate() const;
    std::string stringValue(const std::string& key) const;
    TWNStory setValue(const std::string& key, const TWNValue& value) const;
    std::string characterTraitsDescription() const;

    /// The table key of a passage key (its composed form).
    static std::string tableKey(const std::string& key);
    static std::optional<TWNPassage> findPassage(const std::string& key, const TWNPassageTable& passages,
                                                 const std::string& language);
    static std::optional<TWNPassage::OutputData> enterPassage(const std::string& key, bool resetReferenceDate,
                                                              TWNVariables& variables,
                                                              const TWNPassageTable& passages,
                                                              const std::string& language);
    static std::optional<TWNPassage> localizedStringsPassage(const std::string& language);
    static platform::Date initialGameTime();
    static int hourOfDate(platform::Date date);

    // --- Automatically filled variables and character traits --------------

    static void refreshAutoFilledValues(TWNVariables& variables);
    static std::int64_t storyVersion(const TWNVariables& variables);
    static TWNVariables resetCharacterTraits(const TWNVariables& variables);
    static void updateCharacterTraits(TWNVariables& variables);
    static std::int64_t traitPercentage(const std::string& prefix, const TWNVariables& variables);
    /// The current real date (the automatic variables' clock).
    static platform::Date now();

    // --- Dictionary form ("DefaultStory") ---------------------------------

    static constexpr const char* userDefaultsKey = "DefaultStory";
    BKFSerializable::Dictionary serializeEntries(BKFSerializable::Dictionary dictionary) const;
    platform::PlistArray serializedOutputElements(const std::string& language) const;
    static std::optional<TWNStory> fromDictionary(const platform::PlistDictionary* dictionary);
    static OutputElements deserializeOutputElements(const platform::PlistDictionary* dictionary,
                                                    const std::string& language);
    /// Why the story saved in these settings cannot be continued: it is no
    /// dictionary, or names no passage to go on from (CurrentPassageKey
    /// missing, empty, no text, or a passage the built-in story does not
    /// have in either language). Nothing when it can, or when no story is
    /// saved. The program opens its settings with this check, so such a file
    /// is kept aside like an unreadable one and a clean new game starts.
    static std::optional<std::string> unreadableSavedStory(const platform::PlistDictionary& settings);

    // --- Source printing ---------------------------------------------------

    /// The C++ source of the built-in content for this story's passages. With
    /// `storyFunctionsOnly` only the per-language blocks of story functions
    /// are printed. Reports differences between the German and the English
    /// version on the console.
    std::string prebuiltStoryCode(const std::vector<std::string>& languages, bool storyFunctionsOnly) const;
    /// The whole source with the English passages.
    std::string asCode() const;
    /// Appends the line indented by the brace level and returns the new level.
    static int appendCodeLine(const std::string& line, std::vector<std::string>& lines, int level);
    /// The passages recorded by the last German and English printing passes.
    static TWNPassageTable& passagesDE();
    static TWNPassageTable& passagesEN();

private:
    TWNStory() = default;
    void recordHistoryEntry(const std::string& key);
    /// Moves the story (already a copy of the one left) along the link.
    static TWNStory followResolvedLink(TWNStory story, const TWNLink& link);
};

template <>
struct BKFRawValues<TWNStory::SerializeKey> {
    using K = TWNStory::SerializeKey;
    static constexpr std::array<std::pair<K, std::string_view>, 9> table{{
        {K::CurrentPassageKey, "CurrentPassageKey"},
        {K::ValueDict, "ValueDict"},
        {K::OutputElements, "OutputElements"},
        {K::LinksFollowedCount, "LinksFollowedCount"},
        {K::LastFollowedLink, "LastFollowedLink"},
        {K::History, "History"},
        {K::InternalGameTime, "InternalGameTime"},
        {K::RealTimeStartDate, "RealTimeStartDate"},
        {K::PreviousDict, "PreviousDict"},
    }};
};
