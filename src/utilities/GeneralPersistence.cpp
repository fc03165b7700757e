/*
 * Backs each GeneralPersistence property with one settings-store entry named by the key's raw
 * text. Bools, integers, floats and strings all pass through the private read and write helpers,
 * so the store is synchronised in one place. Enumerated values are stored as their raw text and
 * turned back with fromRaw. A stored text and an enumeration case therefore meet only through
 * rawString. One instance is reached through a process-wide slot: the root calls create and then
 * install, and shared() returns the installed one. uiState also keeps an in-memory copy that, once
 * set, wins over the store for the rest of the run.
 */
#include "utilities/GeneralPersistence.hpp"

#include "platform/ServiceSlot.hpp"

using Key = GeneralPersistence::PersistanceKey;

namespace {
// The entry name is the key's raw text from the header's table. Changing a text there moves where
// that setting is stored and leaves any old value behind under the old name.
std::string keyText(Key key) { return rawString(key); }
}  // namespace

namespace {
// The slot is created on first use, so no static initialisation order is involved. It is
// heap-allocated and never deleted, so it still exists while other statics are being destroyed.
platform::ServiceSlot<GeneralPersistence>& slot() {
    static auto* instance = new platform::ServiceSlot<GeneralPersistence>();
    return *instance;
}
}  // namespace

GeneralPersistence& GeneralPersistence::shared() {
    // The name is handed to the slot for the error it raises when nothing is installed.
    return slot().required("GeneralPersistence");
}

void GeneralPersistence::install(std::shared_ptr<GeneralPersistence> persistence) {
    slot().install(std::move(persistence));
}

std::shared_ptr<GeneralPersistence> GeneralPersistence::create(platform::SettingsStore& store) {
    // The constructor is private, so std::make_shared cannot reach it and the object is built with
    // new. Only a pointer to `store` is kept, so the store must outlive every instance made over
    // it.
    return std::shared_ptr<GeneralPersistence>(new GeneralPersistence(store));
}

// BigRedButtonScreenState is given an explicit 64-bit integer so its default is registered as an
// integer, not a floating-point number like the volumes and text speed. Speech starts silent at
// 0.0, while the swipe-mode speech volume starts at 0.7.
platform::PlistDictionary GeneralPersistence::launchDefaults() {
    return {
        {keyText(Key::SoundEffectsVolume), 0.2},
        {keyText(Key::MusicVolume), 0.15},
        {keyText(Key::SpeakTextVolume), 0.0},
        {keyText(Key::TextSpeed), 0.5},
        {keyText(Key::SpeakTextVolumeAfterSwipeModeOn), 0.7},
        {keyText(Key::BigRedButtonScreenState), std::int64_t{0}},
    };
}

// Only the public in-memory fields are reset; nothing in the settings store is touched. Clearing
// internalUIState makes the next uiState() read the store again.
void GeneralPersistence::resetInMemoryState() {
    debugModeLevel = 0;
    lastCrashTime.reset();
    internalUIState.reset();
    parsingCurrentPassageKey.clear();
    parsingCodeWaitDict.clear();
    parsingCodeDelayDict.clear();
    parsingLanguage.clear();
    actionIdentifier.reset();
}

std::optional<std::string> GeneralPersistence::string(Key key) const {
    userDefaults_->synchronize();
    return userDefaults_->string(keyText(key));
}

// The elements are copied one by one into plain dictionaries. The first element that is not a
// dictionary abandons the whole list rather than skipping that element.
std::optional<std::vector<platform::PlistDictionary>> GeneralPersistence::dictionaryArray(Key key) const {
    userDefaults_->synchronize();
    auto array = userDefaults_->array(keyText(key));
    if (!array) return std::nullopt;
    std::vector<platform::PlistDictionary> result;
    result.reserve(array->size());
    for (const auto& element : *array) {
        if (!element.isDictionary()) return std::nullopt;
        result.push_back(*element.dictionary());
    }
    return result;
}

bool GeneralPersistence::readBool(Key key) const {
    userDefaults_->synchronize();
    return userDefaults_->boolean(keyText(key));
}

void GeneralPersistence::writeBool(Key key, bool value) {
    userDefaults_->setBool(keyText(key), value);
    userDefaults_->synchronize();
}

std::int64_t GeneralPersistence::readInteger(Key key) const {
    userDefaults_->synchronize();
    return userDefaults_->integer(keyText(key));
}

void GeneralPersistence::writeInteger(Key key, std::int64_t value) {
    userDefaults_->setInteger(keyText(key), value);
    userDefaults_->synchronize();
}

double GeneralPersistence::readFloat(Key key) const {
    userDefaults_->synchronize();
    return userDefaults_->floatValue(keyText(key));
}

void GeneralPersistence::writeFloat(Key key, double value) {
    userDefaults_->setFloat(keyText(key), value);
    userDefaults_->synchronize();
}

void GeneralPersistence::writeString(Key key, const std::string& value) {
    userDefaults_->setString(keyText(key), value);
    userDefaults_->synchronize();
}

bool GeneralPersistence::askedForNotifications() const { return readBool(Key::AskedForNotifications); }
void GeneralPersistence::setAskedForNotifications(bool value) { writeBool(Key::AskedForNotifications, value); }

LocaleIdentifier GeneralPersistence::currentLocaleIdentifier() const {
    auto text = string(Key::CurrentLocaleIdentifier);
    // A missing entry and a text that names no case both give LocaleIdentifier::Default.
    return text ? fromRaw<LocaleIdentifier>(*text).value_or(LocaleIdentifier::Default) : LocaleIdentifier::Default;
}
void GeneralPersistence::setCurrentLocaleIdentifier(LocaleIdentifier value) {
    writeString(Key::CurrentLocaleIdentifier, rawString(value));
}
std::string GeneralPersistence::currentLocaleIdentifierString() const { return rawString(currentLocaleIdentifier()); }
// The text is stored unchecked, while the matching getter goes through the enumeration. After
// storing a text that names no case, currentLocaleIdentifierString() returns the raw text of
// Default, not the stored text.
void GeneralPersistence::setCurrentLocaleIdentifierString(const std::string& value) {
    writeString(Key::CurrentLocaleIdentifier, value);
}

std::string GeneralPersistence::enteredCode() const {
    // The default code is used only when the entry is absent; a stored empty string comes back as
    // empty.
    return string(Key::EnteredCode).value_or(std::string(defaultCancelTripCode));
}
void GeneralPersistence::setEnteredCode(const std::string& value) { writeString(Key::EnteredCode, value); }

double GeneralPersistence::speakTextVolume() const { return readFloat(Key::SpeakTextVolume); }
void GeneralPersistence::setSpeakTextVolume(double value) {
    writeFloat(Key::SpeakTextVolume, value);
    // The second volume follows only non-zero values, unless swipe mode is on. With swipe mode
    // off, setSpeakTextVolume(0) leaves it at its last value, for example 0.7 from the launch
    // defaults. With swipe mode on, the 0 is copied as well.
    if (value > 0 || swipeMode()) setSpeakTextVolumeAfterSwipeModeOn(value);
}
double GeneralPersistence::speakTextVolumeAfterSwipeModeOn() const {
    return readFloat(Key::SpeakTextVolumeAfterSwipeModeOn);
}
void GeneralPersistence::setSpeakTextVolumeAfterSwipeModeOn(double value) {
    writeFloat(Key::SpeakTextVolumeAfterSwipeModeOn, value);
}
double GeneralPersistence::musicVolume() const { return readFloat(Key::MusicVolume); }
void GeneralPersistence::setMusicVolume(double value) { writeFloat(Key::MusicVolume, value); }
double GeneralPersistence::soundEffectsVolume() const { return readFloat(Key::SoundEffectsVolume); }
void GeneralPersistence::setSoundEffectsVolume(double value) { writeFloat(Key::SoundEffectsVolume, value); }

bool GeneralPersistence::swipeMode() const { return readBool(Key::SwipeMode); }
void GeneralPersistence::setSwipeMode(bool value) { writeBool(Key::SwipeMode, value); }
bool GeneralPersistence::hasShownSwipeModeInstructions() const { return readBool(Key::HasShownSwipeModeInstructions); }
void GeneralPersistence::setHasShownSwipeModeInstructions(bool value) {
    writeBool(Key::HasShownSwipeModeInstructions, value);
}

QLMUIState GeneralPersistence::uiState() const {
    // Once setUiState has run in this process, the cached value is returned without reading the
    // store. A value that reaches the store any other way is not seen until resetInMemoryState
    // clears the cache.
    if (internalUIState) return *internalUIState;
    auto text = string(Key::UIState);
    return text ? fromRaw<QLMUIState>(*text).value_or(QLMUIStateDefault) : QLMUIStateDefault;
}
void GeneralPersistence::setUiState(QLMUIState value) {
    // The cache is filled before the store is written, so uiState() returns the new value even
    // while the write is still in progress.
    internalUIState = value;
    writeString(Key::UIState, rawString(value));
}

::Mood GeneralPersistence::mood() const {
    auto text = string(Key::Mood);
    return text ? fromRaw<::Mood>(*text).value_or(MoodDefault) : MoodDefault;
}
void GeneralPersistence::setMood(::Mood value) { writeString(Key::Mood, rawString(value)); }

bool GeneralPersistence::debugMode() const { return readBool(Key::DebugMode); }
void GeneralPersistence::setDebugMode(bool value) { writeBool(Key::DebugMode, value); }
bool GeneralPersistence::menuActive() const { return readBool(Key::MenuActive); }
void GeneralPersistence::setMenuActive(bool value) { writeBool(Key::MenuActive, value); }

std::int64_t GeneralPersistence::bigRedButtonScreenState() const { return readInteger(Key::BigRedButtonScreenState); }
void GeneralPersistence::setBigRedButtonScreenState(std::int64_t value) {
    writeInteger(Key::BigRedButtonScreenState, value);
}
std::int64_t GeneralPersistence::hexagonState() const { return readInteger(Key::HexagonState); }
void GeneralPersistence::setHexagonState(std::int64_t value) { writeInteger(Key::HexagonState, value); }
std::int64_t GeneralPersistence::playedGames() const { return readInteger(Key::PlayedGames); }
void GeneralPersistence::setPlayedGames(std::int64_t value) { writeInteger(Key::PlayedGames, value); }
std::int64_t GeneralPersistence::currentGameIdentifier() const { return readInteger(Key::CurrentGameIdentifer); }
void GeneralPersistence::setCurrentGameIdentifier(std::int64_t value) {
    writeInteger(Key::CurrentGameIdentifer, value);
}

bool GeneralPersistence::showMessagesFast() const { return readBool(Key::ShowMessagesFast); }
void GeneralPersistence::setShowMessagesFast(bool value) { writeBool(Key::ShowMessagesFast, value); }

std::int64_t GeneralPersistence::chatDisplayedElementCount() const {
    return readInteger(Key::ChatDisplayedElementCount);
}
void GeneralPersistence::setChatDisplayedElementCount(std::int64_t value) {
    writeInteger(Key::ChatDisplayedElementCount, value);
}
std::string GeneralPersistence::chatDisplayedPassageKey() const {
    return string(Key::ChatDisplayedPassageKey).value_or("");
}
void GeneralPersistence::setChatDisplayedPassageKey(const std::string& value) {
    writeString(Key::ChatDisplayedPassageKey, value);
}
std::int64_t GeneralPersistence::chatFollowedLinkCountWhenFirstDisplayed() const {
    return readInteger(Key::ChatFollowedLinkCountWhenFirstDisplayed);
}
void GeneralPersistence::setChatFollowedLinkCountWhenFirstDisplayed(std::int64_t value) {
    writeInteger(Key::ChatFollowedLinkCountWhenFirstDisplayed, value);
}

std::vector<platform::PlistDictionary> GeneralPersistence::cancelTripNotificationsScheduled() const {
    // A missing entry, an entry that is not a list, and a list with a non-dictionary element all
    // read as an empty list.
    return dictionaryArray(Key::CancelTripNotificationsScheduled).value_or(std::vector<platform::PlistDictionary>{});
}
void GeneralPersistence::setCancelTripNotificationsScheduled(const std::vector<platform::PlistDictionary>& value) {
    // A list longer than maxCancelTripNotifications is dropped without a word and the stored list
    // stays as it was. For example, four dictionaries write nothing, while three replace the
    // entry.
    if (value.size() > maxCancelTripNotifications) return;
    // Each dictionary becomes one element of the stored array.
    platform::PlistArray array(value.begin(), value.end());
    userDefaults_->setArray(keyText(Key::CancelTripNotificationsScheduled), std::move(array));
    userDefaults_->synchronize();
}

std::string GeneralPersistence::connectivityContentHash() const {
    return string(Key::ConnectivityContentHash).value_or("");
}
void GeneralPersistence::setConnectivityContentHash(const std::string& value) {
    writeString(Key::ConnectivityContentHash, value);
}
std::string GeneralPersistence::watchLastAnswerText() const { return string(Key::WatchLastAnswerText).value_or(""); }
void GeneralPersistence::setWatchLastAnswerText(const std::string& value) {
    writeString(Key::WatchLastAnswerText, value);
}

bool GeneralPersistence::didntCrash() const { return readBool(Key::DidntCrash); }
void GeneralPersistence::setDidntCrash(bool value) { writeBool(Key::DidntCrash, value); }
double GeneralPersistence::chatCurrentTimeStamp() const { return readFloat(Key::ChatCurrentTimeStamp); }
void GeneralPersistence::setChatCurrentTimeStamp(double value) { writeFloat(Key::ChatCurrentTimeStamp, value); }
std::int64_t GeneralPersistence::crashCount() const { return readInteger(Key::CrashCount); }
void GeneralPersistence::setCrashCount(std::int64_t value) { writeInteger(Key::CrashCount, value); }
double GeneralPersistence::textSpeed() const { return readFloat(Key::TextSpeed); }
void GeneralPersistence::setTextSpeed(double value) { writeFloat(Key::TextSpeed, value); }
bool GeneralPersistence::speedMode() const { return readBool(Key::SpeedMode); }
void GeneralPersistence::setSpeedMode(bool value) { writeBool(Key::SpeedMode, value); }
bool GeneralPersistence::watchChatStarted() const { return readBool(Key::WatchChatStarted); }
void GeneralPersistence::setWatchChatStarted(bool value) { writeBool(Key::WatchChatStarted, value); }
std::int64_t GeneralPersistence::endscreenState() const { return readInteger(Key::EndscreenState); }
void GeneralPersistence::setEndscreenState(std::int64_t value) { writeInteger(Key::EndscreenState, value); }
std::string GeneralPersistence::test() const { return string(Key::Test).value_or(""); }
void GeneralPersistence::setTest(const std::string& value) { writeString(Key::Test, value); }
// The getter and setter both negate, so the two share one stored entry and round-trip:
// setWatchAnimationsEnabled(false) stores true, and the getter then returns false.
bool GeneralPersistence::watchAnimationsEnabled() const { return !readBool(Key::WatchPreventAnimations); }
void GeneralPersistence::setWatchAnimationsEnabled(bool value) { writeBool(Key::WatchPreventAnimations, !value); }
