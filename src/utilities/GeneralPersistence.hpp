#pragma once
// The player's settings and progress, kept in the settings store one entry
// per PersistanceKey, and a few values that live only while the program runs.
//
// Every read first synchronises the store and every write is followed by a
// synchronise. Floating-point settings are 64-bit numbers in the program and
// 32-bit numbers in the store, so a value reads back as its 32-bit rounding.
// A missing entry, or one of another kind than expected, reads as the
// property's default; a text that names no enumeration case reads as the
// enumeration's default.
//
// The in-memory fields are public members; they are not guarded, and each is
// written from one thread at a time.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/PlistValue.hpp"
#include "platform/SettingsStore.hpp"
#include "utilities/BKFRawEnum.hpp"
#include "utilities/LocaleIdentifier.hpp"
#include "utilities/Mood.hpp"
#include "utilities/QLMUIState.hpp"

class GeneralPersistence {
public:
    enum class PersistanceKey {
        AskedForNotifications,
        CurrentLocaleIdentifier,
        EnteredCode,
        SpeakTextVolume,
        SpeakTextVolumeAfterSwipeModeOn,
        MusicVolume,
        SoundEffectsVolume,
        SwipeMode,
        HasShownSwipeModeInstructions,
        UIState,
        Mood,
        DebugMode,
        MenuActive,
        BigRedButtonScreenState,
        HexagonState,
        PlayedGames,
        CurrentGameIdentifer,
        ShowMessagesFast,
        ChatDisplayedElementCount,
        ChatDisplayedPassageKey,
        ChatFollowedLinkCountWhenFirstDisplayed,
        CancelTripNotificationsScheduled,
        ConnectivityContentHash,
        WatchLastAnswerText,
        DidntCrash,
        ChatCurrentTimeStamp,
        CrashCount,
        TextSpeed,
        SpeedMode,
        WatchChatStarted,
        EndscreenState,
        Test,
        WatchPreventAnimations,
    };

    /// The cancel-trip code when none is stored: "A–A–A–A–A" (U+2013 between
    /// the letters).
    static constexpr std::string_view defaultCancelTripCode = "A\u2013A\u2013A\u2013A\u2013A";
    /// The most cancel-trip popups for which notifications are kept.
    static constexpr std::size_t maxCancelTripNotifications = 3;

    /// The store the program's root installed (or the tool or test that runs
    /// without one); none installed throws platform::MissingService.
    static GeneralPersistence& shared();
    /// Makes `persistence` the one shared() returns (empty takes it out).
    static void install(std::shared_ptr<GeneralPersistence> persistence);
    /// A store over `store`, for the root to install.
    static std::shared_ptr<GeneralPersistence> create(platform::SettingsStore& store);

    /// The defaults the program registers at launch: the volumes, the text
    /// speed and the start screen's first screen.
    static platform::PlistDictionary launchDefaults();

    platform::SettingsStore& userDefaults() const { return *userDefaults_; }

    /// Puts the in-memory fields back to their values at launch (tests).
    void resetInMemoryState();

    std::optional<std::string> string(PersistanceKey key) const;
    /// The entry as a list of dictionaries; nothing when it is absent, not a
    /// list, or holds anything but dictionaries.
    std::optional<std::vector<platform::PlistDictionary>> dictionaryArray(PersistanceKey key) const;

    bool askedForNotifications() const;
    void setAskedForNotifications(bool value);
    LocaleIdentifier currentLocaleIdentifier() const;
    void setCurrentLocaleIdentifier(LocaleIdentifier value);
    /// The raw value of currentLocaleIdentifier; the setter stores any text
    /// as it is.
    std::string currentLocaleIdentifierString() const;
    void setCurrentLocaleIdentifierString(const std::string& value);
    std::string enteredCode() const;
    void setEnteredCode(const std::string& value);
    double speakTextVolume() const;
    /// Also sets speakTextVolumeAfterSwipeModeOn when the value is above 0 or
    /// swipe mode is on.
    void setSpeakTextVolume(double value);
    double speakTextVolumeAfterSwipeModeOn() const;
    void setSpeakTextVolumeAfterSwipeModeOn(double value);
    double musicVolume() const;
    void setMusicVolume(double value);
    double soundEffectsVolume() const;
    void setSoundEffectsVolume(double value);
    bool swipeMode() const;
    void setSwipeMode(bool value);
    bool hasShownSwipeModeInstructions() const;
    void setHasShownSwipeModeInstructions(bool value);
    /// The cached state once set in this run; else the stored one.
    QLMUIState uiState() const;
    void setUiState(QLMUIState value);
    ::Mood mood() const;
    void setMood(::Mood value);
    bool debugMode() const;
    void setDebugMode(bool value);
    bool isDebugMode() const { return debugMode(); }
    bool menuActive() const;
    void setMenuActive(bool value);
    std::int64_t bigRedButtonScreenState() const;
    void setBigRedButtonScreenState(std::int64_t value);
    std::int64_t hexagonState() const;
    void setHexagonState(std::int64_t value);
    std::int64_t playedGames() const;
    void setPlayedGames(std::int64_t value);
    std::int64_t currentGameIdentifier() const;
    void setCurrentGameIdentifier(std::int64_t value);
    bool showMessagesFast() const;
    void setShowMessagesFast(bool value);
    std::int64_t chatDisplayedElementCount() const;
    void setChatDisplayedElementCount(std::int64_t value);
    std::string chatDisplayedPassageKey() const;
    void setChatDisplayedPassageKey(const std::string& value);
    std::int64_t chatFollowedLinkCountWhenFirstDisplayed() const;
    void setChatFollowedLinkCountWhenFirstDisplayed(std::int64_t value);
    std::vector<platform::PlistDictionary> cancelTripNotificationsScheduled() const;
    /// Lists of more than maxCancelTripNotifications entries are not stored.
    void setCancelTripNotificationsScheduled(const std::vector<platform::PlistDictionary>& value);
    std::string connectivityContentHash() const;
    void setConnectivityContentHash(const std::string& value);
    std::string watchLastAnswerText() const;
    void setWatchLastAnswerText(const std::string& value);
    bool didntCrash() const;
    void setDidntCrash(bool value);
    double chatCurrentTimeStamp() const;
    void setChatCurrentTimeStamp(double value);
    std::int64_t crashCount() const;
    void setCrashCount(std::int64_t value);
    double textSpeed() const;
    void setTextSpeed(double value);
    bool speedMode() const;
    void setSpeedMode(bool value);
    bool watchChatStarted() const;
    void setWatchChatStarted(bool value);
    std::int64_t endscreenState() const;
    void setEndscreenState(std::int64_t value);
    std::string test() const;
    void setTest(const std::string& value);
    /// The negation of the stored "WatchPreventAnimations"; true with no entry.
    bool watchAnimationsEnabled() const;
    void setWatchAnimationsEnabled(bool value);

    // In-memory fields: a fresh launch starts from these values.
    std::int64_t debugModeLevel = 0;
    std::optional<platform::Date> lastCrashTime;
    std::optional<QLMUIState> internalUIState;
    /// The source printer's state: the passage being printed, the German
    /// wait minutes and delay seconds carried over to the other language,
    /// and the language of the current pass.
    std::string parsingCurrentPassageKey;
    std::map<std::string, double> parsingCodeWaitDict;
    std::map<std::string, double> parsingCodeDelayDict;
    std::string parsingLanguage;
    /// The notification action the player chose last.
    std::optional<std::string> actionIdentifier;

private:
    explicit GeneralPersistence(platform::SettingsStore& store) : userDefaults_(&store) {}

    bool readBool(PersistanceKey key) const;
    void writeBool(PersistanceKey key, bool value);
    std::int64_t readInteger(PersistanceKey key) const;
    void writeInteger(PersistanceKey key, std::int64_t value);
    double readFloat(PersistanceKey key) const;
    void writeFloat(PersistanceKey key, double value);
    void writeString(PersistanceKey key, const std::string& value);

    platform::SettingsStore* userDefaults_;
};

template <>
struct BKFRawValues<GeneralPersistence::PersistanceKey> {
    using K = GeneralPersistence::PersistanceKey;
    static constexpr std::array<std::pair<K, std::string_view>, 33> table{{
        {K::AskedForNotifications, "AskedForNotifications"},
        {K::CurrentLocaleIdentifier, "CurrentLocaleIdentifier"},
        {K::EnteredCode, "EnteredCode"},
        {K::SpeakTextVolume, "SpeakTextVolume"},
        {K::SpeakTextVolumeAfterSwipeModeOn, "SpeakTextVolumeAfterSwipeModeOn"},
        {K::MusicVolume, "MusicVolume"},
        {K::SoundEffectsVolume, "SoundEffectsVolume"},
        {K::SwipeMode, "SwipeMode"},
        {K::HasShownSwipeModeInstructions, "HasShownSwipeModeInstructions"},
        {K::UIState, "UIState"},
        {K::Mood, "Mood"},
        {K::DebugMode, "DebugMode"},
        {K::MenuActive, "MenuActive"},
        {K::BigRedButtonScreenState, "BigRedButtonScreenState"},
        {K::HexagonState, "HexagonState"},
        {K::PlayedGames, "PlayedGames"},
        {K::CurrentGameIdentifer, "CurrentGameIdentifer"},
        {K::ShowMessagesFast, "ShowMessagesFast"},
        {K::ChatDisplayedElementCount, "ChatDisplayedElementCount"},
        {K::ChatDisplayedPassageKey, "ChatDisplayedPassageKey"},
        {K::ChatFollowedLinkCountWhenFirstDisplayed, "ChatFollowedLinkCountWhenFirstDisplayed"},
        {K::CancelTripNotificationsScheduled, "CancelTripNotificationsScheduled"},
        {K::ConnectivityContentHash, "ConnectivityContentHash"},
        {K::WatchLastAnswerText, "WatchLastAnswerText"},
        {K::DidntCrash, "DidntCrash"},
        {K::ChatCurrentTimeStamp, "ChatCurrentTimeStamp"},
        {K::CrashCount, "CrashCount"},
        {K::TextSpeed, "TextSpeed"},
        {K::SpeedMode, "SpeedMode"},
        {K::WatchChatStarted, "WatchChatStarted"},
        {K::EndscreenState, "EndscreenState"},
        {K::Test, "Test"},
        {K::WatchPreventAnimations, "WatchPreventAnimations"},
    }};
};
