/*
 * Tests GeneralPersistence::shared() inside an IsolatedSettings that belongs to each test. The
 * tests cover defaults on a fresh install, which values survive settings.relaunch() followed by
 * resetInMemoryState(), how getters read raw entries of unknown text or the wrong kind, the
 * uiState cache, the coupling of speech volume to the swipe-mode volume, and the cap on stored
 * popups. Raw entries go in through storeRaw under the key's raw text, which bypasses the typed
 * setters. After a relaunch the file is read back with readPropertyListFile, to check the names
 * and kinds actually stored.
 */
#include <gtest/gtest.h>

#include "platform/PropertyList.hpp"
#include "support/IsolatedSettings.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

using Key = GeneralPersistence::PersistanceKey;

class GeneralPersistenceTest : public ::testing::Test {
protected:
    // shared() returns one object for the whole test run, so its in-memory fields are cleared on
    // entry and again on exit. Without this, one test's cache or debug level would leak into the
    // next.
    GeneralPersistenceTest() { store.resetInMemoryState(); }
    ~GeneralPersistenceTest() override { store.resetInMemoryState(); }

    // The launch defaults apply only once registered. Some tests read volumes both before and
    // after this call.
    void registerLaunchDefaults() { store.userDefaults().registerDefaults(GeneralPersistence::launchDefaults()); }
    // Sets the entry under the key's raw string, so getters can be tested against texts and kinds
    // the setters never write.
    void storeRaw(Key key, platform::PlistValue value) { store.userDefaults().set(rawString(key), std::move(value)); }

    IsolatedSettings settings;
    // Declared after settings, so this reference is bound only once the isolated settings exist.
    // Members are initialised in declaration order.
    GeneralPersistence& store = GeneralPersistence::shared();
};

TEST_F(GeneralPersistenceTest, AFreshInstallReadsTheDefaults) {
    EXPECT_EQ(store.enteredCode(), "A\u2013A\u2013A\u2013A\u2013A");
    EXPECT_EQ(store.enteredCode().size(), 5u + 4u * 3u);  // five letters, four three-byte dashes
    EXPECT_EQ(store.uiState(), QLMUIState::button);
    EXPECT_EQ(store.mood(), Mood::MoodStart);
    EXPECT_EQ(store.currentLocaleIdentifier(), LocaleIdentifier::Default);
    EXPECT_EQ(store.currentLocaleIdentifierString(), "system_language");
    EXPECT_TRUE(store.watchAnimationsEnabled());
    EXPECT_EQ(store.cancelTripNotificationsScheduled().size(), 0u);
    EXPECT_EQ(store.chatDisplayedPassageKey(), "");
    EXPECT_EQ(store.test(), "");
    EXPECT_EQ(store.playedGames(), 0);
    EXPECT_FALSE(store.didntCrash());
    EXPECT_FALSE(store.isDebugMode());

    // Without the launch defaults the volumes are 0; with them, their values
    // rounded to 32 bits.
    EXPECT_EQ(store.musicVolume(), 0.0);
    EXPECT_EQ(store.bigRedButtonScreenState(), 0);
    registerLaunchDefaults();
    // Pairs each getter, through a member-function pointer, with its default as a float. Comparing
    // against the float widened to double checks that the stored value went through 32-bit
    // rounding.
    const std::pair<double (GeneralPersistence::*)() const, float> volumes[] = {
        {&GeneralPersistence::soundEffectsVolume, 0.2f},
        {&GeneralPersistence::musicVolume, 0.15f},
        {&GeneralPersistence::speakTextVolume, 0.0f},
        {&GeneralPersistence::textSpeed, 0.5f},
        {&GeneralPersistence::speakTextVolumeAfterSwipeModeOn, 0.7f},
    };
    for (const auto& [getter, expected] : volumes) EXPECT_EQ((store.*getter)(), static_cast<double>(expected));
    // 0.15f widened to double is 0.15000000596046448, not 0.15.
    EXPECT_EQ(store.musicVolume(), 0.15000000596046448);
    EXPECT_EQ(store.chatCurrentTimeStamp(), 0.0);
}

TEST_F(GeneralPersistenceTest, ValuesSurviveARelaunchButTheInMemoryFieldsDoNot) {
    store.setEnteredCode("B\u2013C\u2013D\u2013E\u2013F");
    store.setPlayedGames(4);
    store.setCurrentGameIdentifier(3);
    store.setMusicVolume(0.15);
    store.setMood(Mood::MoodEnd);
    store.setCurrentLocaleIdentifier(LocaleIdentifier::DeDE);
    store.setSwipeMode(true);
    store.setWatchAnimationsEnabled(false);
    store.setCrashCount(2);
    store.setChatDisplayedPassageKey("Start§§§1");
    store.setUiState(QLMUIState::chat);
    // debugModeLevel, parsingCodeWaitDict and actionIdentifier are plain fields with no setter.
    // The assertions after the relaunch expect them back at their empty values.
    store.debugModeLevel = 6;
    store.parsingCodeWaitDict["Start§§§1"] = 30;
    store.actionIdentifier = "Show";

    // Relaunching and then clearing memory stand in for a new process. Setter values must come
    // back from the file, and the plain fields must not.
    settings.relaunch();
    store.resetInMemoryState();
    EXPECT_EQ(store.enteredCode(), "B\u2013C\u2013D\u2013E\u2013F");
    EXPECT_EQ(store.playedGames(), 4);
    EXPECT_EQ(store.currentGameIdentifier(), 3);
    EXPECT_EQ(store.musicVolume(), 0.15000000596046448);
    EXPECT_EQ(store.mood(), Mood::MoodEnd);
    EXPECT_EQ(store.currentLocaleIdentifier(), LocaleIdentifier::DeDE);
    EXPECT_TRUE(store.swipeMode());
    EXPECT_FALSE(store.watchAnimationsEnabled());
    EXPECT_EQ(store.crashCount(), 2);
    EXPECT_EQ(store.chatDisplayedPassageKey(), "Start§§§1");
    EXPECT_EQ(store.uiState(), QLMUIState::chat);
    EXPECT_EQ(store.debugModeLevel, 0);
    EXPECT_TRUE(store.parsingCodeWaitDict.empty());
    EXPECT_EQ(store.actionIdentifier, std::nullopt);

    // The entries sit in the file under their raw keys, with their stored kinds.
    auto file = platform::readPropertyListFile(settings.settingsFile());
    ASSERT_TRUE(file && file->isDictionary());
    const auto& entries = *file->dictionary();
    // The key is stored under its raw spelling, "CurrentGameIdentifer".
    EXPECT_EQ(*platform::lookup(entries, "CurrentGameIdentifer"), platform::PlistValue(3));
    // setWatchAnimationsEnabled(false) is stored as true under "WatchPreventAnimations", so the
    // stored flag is the inverse of the getter.
    EXPECT_EQ(*platform::lookup(entries, "WatchPreventAnimations"), platform::PlistValue(true));
    EXPECT_EQ(*platform::lookup(entries, "CurrentLocaleIdentifier"), platform::PlistValue("de-DE"));
    // The volume set as 0.15 is stored already rounded to float precision.
    EXPECT_EQ(*platform::lookup(entries, "MusicVolume"), platform::PlistValue(0.15000000596046448));
}

TEST_F(GeneralPersistenceTest, UnknownTextsAndMismatchedKindsReadAsDefaults) {
    const struct {
        const char* uiState;
        QLMUIState expected;
    } states[] = {{"chat", QLMUIState::chat}, {"Chat", QLMUIState::button}, {"", QLMUIState::button}};
    for (const auto& c : states) {
        storeRaw(Key::UIState, c.uiState);
        EXPECT_EQ(store.uiState(), c.expected) << c.uiState;
    }
    // A number where text is expected also reads as the default.
    storeRaw(Key::UIState, 3);
    EXPECT_EQ(store.uiState(), QLMUIState::button);

    storeRaw(Key::Mood, "MoodSad");
    EXPECT_EQ(store.mood(), Mood::MoodStart);
    // The string setter stores any text. The typed getter maps an unknown one to Default, and the
    // string getter then reports "system_language" rather than the stored text.
    store.setCurrentLocaleIdentifierString("fr-FR");
    EXPECT_EQ(store.string(Key::CurrentLocaleIdentifier), "fr-FR");
    EXPECT_EQ(store.currentLocaleIdentifier(), LocaleIdentifier::Default);
    EXPECT_EQ(store.currentLocaleIdentifierString(), "system_language");

    // An entry of the wrong kind reads as the default, not as a converted value.
    storeRaw(Key::EnteredCode, 12);
    EXPECT_EQ(store.enteredCode(), GeneralPersistence::defaultCancelTripCode);
    storeRaw(Key::PlayedGames, "many");
    EXPECT_EQ(store.playedGames(), 0);
    // An array with any entry that is not a dictionary reads as empty, not as the entries that are
    // valid.
    storeRaw(Key::CancelTripNotificationsScheduled, platform::PlistArray{platform::PlistDictionary{}, "x"});
    EXPECT_TRUE(store.cancelTripNotificationsScheduled().empty());
    storeRaw(Key::CancelTripNotificationsScheduled, "not a list");
    EXPECT_TRUE(store.cancelTripNotificationsScheduled().empty());
}

TEST_F(GeneralPersistenceTest, TheUiStateCacheWinsOverTheStoredEntry) {
    storeRaw(Key::UIState, "archive");
    EXPECT_EQ(store.uiState(), QLMUIState::archive);
    // Only setUiState fills internalUIState.
    EXPECT_EQ(store.internalUIState, std::nullopt);  // reading does not fill the cache
    // This writes both the cache and the stored entry, as the next line checks.
    store.setUiState(QLMUIState::popup);
    EXPECT_EQ(store.string(Key::UIState), "popup");
    storeRaw(Key::UIState, "end");
    // The raw entry changed, but the cache answers, so a later raw write is not seen until the
    // in-memory state is reset.
    EXPECT_EQ(store.uiState(), QLMUIState::popup);
}

// Trace: 0 leaves the swipe-mode volume at its 0.7 default, 0.4 is copied over, and a later 0
// leaves it at 0.4. With swipe mode on, 0 is copied too.
TEST_F(GeneralPersistenceTest, SpeechVolumeCarriesOverToTheSwipeModeVolume) {
    registerLaunchDefaults();
    store.setSpeakTextVolume(0);
    EXPECT_EQ(store.speakTextVolumeAfterSwipeModeOn(), static_cast<double>(0.7f));
    store.setSpeakTextVolume(0.4);
    EXPECT_EQ(store.speakTextVolume(), static_cast<double>(0.4f));
    EXPECT_EQ(store.speakTextVolumeAfterSwipeModeOn(), static_cast<double>(0.4f));
    store.setSpeakTextVolume(0);
    EXPECT_EQ(store.speakTextVolumeAfterSwipeModeOn(), static_cast<double>(0.4f));
    store.setSwipeMode(true);
    store.setSpeakTextVolume(0);
    EXPECT_EQ(store.speakTextVolume(), 0.0);
    EXPECT_EQ(store.speakTextVolumeAfterSwipeModeOn(), 0.0);
}

TEST_F(GeneralPersistenceTest, AtMostThreeCancelTripPopupsAreStored) {
    const platform::PlistDictionary popup{{"Headline", "Hi"}};
    // Three popups are kept whole. Four are cut to three, and an empty list clears the stored
    // list.
    store.setCancelTripNotificationsScheduled({popup, popup, popup});
    EXPECT_EQ(store.cancelTripNotificationsScheduled().size(), 3u);
    store.setCancelTripNotificationsScheduled({popup, popup, popup, popup});
    EXPECT_EQ(store.cancelTripNotificationsScheduled().size(), 3u);
    store.setCancelTripNotificationsScheduled({});
    EXPECT_TRUE(store.cancelTripNotificationsScheduled().empty());
}

}  // namespace
