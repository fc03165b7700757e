/*
 * Tests the sound-effect name and file table, the audio file lookup, and effect playback through
 * the fixture's recording engine. The playback tests cover the volume each effect player takes,
 * blocking of an effect whose file is still playing, effects refused in the background, while
 * prevented or without a file, load errors written to the console, the wheel sound's easing timer,
 * and session setup from stored volumes. Main-loop time on the virtual clock lets effects finish
 * and their players be removed.
 */
#include <string>

#include "AudioFixture.hpp"
#include "platform/Console.hpp"
#include "utilities/GeneralPersistence.hpp"

using platform::media::RecordingAudioPlayer;

// The rows follow the order of allCases, so row i checks an effect's raw name, its position and
// its file name.
TEST(SoundEffectTable, EveryEffectHasItsFileAndExactName) {
    const std::vector<std::pair<std::string, std::string>> table{
        {"ButtonOpenCloseMenuTap", "SimpleGoogle6Menushort"},
        {"SheetWoosh", "268226__zzquel1arzz__woosh-2_shorter"},
        {"ButtonTap", "SimpleGoogle6short"},
        {"PopupPositive", "Simpe Cute Alert 21"},
        {"PopupNegative", "Bouncy Trance AlertShort3"},
        {"LocalNotification", "LocalNotification.caf"},
        {"WheelClick", "Back Button 2"},
        {"WheelTurn", "Alien Room Tone 96_short"},
        {"WheelButtonTap", "SimpleGoogle6Menushort"},
        {"SettingsVolumeChanged", "SimpleGoogle6short"},
        {"StartScreenButtonDown", "Select Robot 5"},
        {"StartScreenButtonUp", "wheelKlick2"},
        {"StartScreenWheels", "wheelBackground_short"},
        {"StartScreenSwishToWheels", "Impact Power Down"},
        {"StartScreenCongratulations", "congratulation woosh v1.1"},
        {"StartScreenWooshToMusic", "Cinematic Matter 3"},
        {"ChatMessageAppears", "App Interface Click 2"},
        {"ChatButtonTap", "SimpleGoogle6short"},
        {"ChatNoNewMessages", "Simple Google Soundalike Alert 15"},
        {"ChatImpossibleAction", "Uisynth5simpleC x2"},
        {"ChatButtonAppears", "App Interface Click 3"},
        {"StartSectionReached", "wheelKlick"},
        {"Panic", "panic"},
        {"ClockStart", "ClockBlende"},
        {"ClockEnd", "blendeBrain"},
        {"ClockRunning", "ClockReverse"},
        {"ClockTick", "App Interface Click 2"},
    };
    // The count check makes a new effect without a table row fail here.
    ASSERT_EQ(allCases<SoundEffect>().size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& [name, fileName] = table[i];
        auto effect = fromRaw<SoundEffect>(name);
        ASSERT_TRUE(effect) << name;
        EXPECT_EQ(*effect, allCases<SoundEffect>()[i]) << name;
        EXPECT_EQ(soundEffectFileName(*effect), fileName) << name;
    }
    // Raw names match exactly: a different case, a trailing space, the empty string and a mood
    // name are all refused.
    for (const char* other : {"buttonTap", "ButtonTap ", "", "Mood"}) EXPECT_FALSE(fromRaw<SoundEffect>(other)) << other;
}

// The lookup appends each extension in a fixed order of preference. Traced here: mp4 is found
// alone, aiff beats mp4, wav beats aiff and m4a, and mp3 beats wav.
TEST(AudioFileLookup, KeepsTheExtensionOrderAndTheNameAsItIs) {
    TemporaryDirectory folder;
    setAudioFileDirectory(folder.path());
    auto touch = [&](const std::string& name) { std::ofstream(folder.path() / name) << ""; };
    // An empty folder finds nothing.
    EXPECT_FALSE(audioFileURL("Back Button 2"));
    touch("Back Button 2.mp4");
    EXPECT_EQ(audioFileURL("Back Button 2"), folder.path() / "Back Button 2.mp4");
    touch("Back Button 2.aiff");
    EXPECT_EQ(audioFileURL("Back Button 2"), folder.path() / "Back Button 2.aiff");
    touch("Back Button 2.wav");
    touch("Back Button 2.m4a");
    EXPECT_EQ(audioFileURL("Back Button 2"), folder.path() / "Back Button 2.wav");
    touch("Back Button 2.mp3");
    EXPECT_EQ(audioFileURL("Back Button 2"), folder.path() / "Back Button 2.mp3");
    // The extension is added to names that already hold a dot.
    touch("LocalNotification.caf");
    // The ".caf" file alone is not found, because an extension is always appended to the name.
    EXPECT_FALSE(audioFileURL("LocalNotification.caf"));
    touch("LocalNotification.caf.wav");
    EXPECT_EQ(audioFileURL("LocalNotification.caf"), folder.path() / "LocalNotification.caf.wav");
    // A name that steps up out of the folder finds nothing.
    EXPECT_FALSE(audioFileURL("../x"));
    // Resets the lookup folder so later tests use the default one.
    setAudioFileDirectory(std::nullopt);
}

using SoundEffects = AudioFixture;

// The player takes the effects volume at the moment the effect starts.
TEST_F(SoundEffects, AStartedEffectPlaysAtTheEffectsVolumeUntilItFinishes) {
    manager->effectsVolume = 0.4;
    manager->playEffect(SoundEffect::PopupPositive);
    ASSERT_EQ(manager->effectsPlayers().size(), 1u);
    auto player = recording(manager->effectsPlayers()[0]);
    EXPECT_EQ(player->url(), file("Simpe Cute Alert 21"));
    EXPECT_TRUE(player->isPlaying());
    EXPECT_FLOAT_EQ(player->volume(), 0.4f);
    EXPECT_FLOAT_EQ(player->pan(), 0.5f);
    // A later change of the volume leaves it alone.
    manager->effectsVolume = 0.9;
    manager->playEffect(SoundEffect::ButtonTap);
    EXPECT_FLOAT_EQ(player->volume(), 0.4f);
    EXPECT_FLOAT_EQ(manager->effectsPlayers()[1]->volume(), 0.9f);
    // Half a second of main-loop time is expected to finish both effects and remove their players.
    time.loop().advance(0.5);
    EXPECT_TRUE(manager->effectsPlayers().empty());
}

// Blocking goes by file, not by effect. ButtonTap, SettingsVolumeChanged and ChatButtonTap share
// one file, as do ButtonOpenCloseMenuTap and WheelButtonTap, and ChatMessageAppears and ClockTick.
// allowRepeat lets the same file sound twice, and effects on different files always both play.
TEST_F(SoundEffects, AFileStillPlayingBlocksEveryEffectOfThatFile) {
    struct Case {
        SoundEffect first, second;
        bool allowRepeat;
        bool playsBoth;
    };
    const Case cases[] = {
        {SoundEffect::ButtonTap, SoundEffect::ButtonTap, false, false},
        {SoundEffect::ButtonTap, SoundEffect::ButtonTap, true, true},
        {SoundEffect::ButtonTap, SoundEffect::SettingsVolumeChanged, false, false},
        {SoundEffect::SettingsVolumeChanged, SoundEffect::ChatButtonTap, false, false},
        {SoundEffect::ButtonOpenCloseMenuTap, SoundEffect::WheelButtonTap, false, false},
        {SoundEffect::ChatMessageAppears, SoundEffect::ClockTick, false, false},
        {SoundEffect::ChatMessageAppears, SoundEffect::ChatButtonAppears, false, true},
        {SoundEffect::ButtonTap, SoundEffect::PopupPositive, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rawString(c.first) + " then " + rawString(c.second));
        manager->playEffect(c.first);
        manager->playEffect(c.second, c.allowRepeat);
        EXPECT_EQ(manager->effectsPlayers().size(), c.playsBoth ? 2u : 1u);
        // Once the first has finished, the second plays at once.
        time.loop().advance(0.5);
        ASSERT_TRUE(manager->effectsPlayers().empty());
        manager->playEffect(c.second);
        EXPECT_EQ(manager->effectsPlayers().size(), 1u);
        time.loop().advance(0.5);
    }
}

// Three refused attempts: in the background, while preventEffects is set, and with the file
// removed. None of them reaches the engine.
TEST_F(SoundEffects, NothingPlaysInTheBackgroundWhilePreventedOrWithoutAFile) {
    bool background = true;
    manager->setApplicationStateProvider([&] { return background; });
    manager->playEffect(SoundEffect::Panic);
    background = false;
    manager->preventEffects = true;
    manager->playEffect(SoundEffect::Panic);
    manager->preventEffects = false;
    std::filesystem::remove(file("panic"));
    manager->playEffect(SoundEffect::Panic);
    EXPECT_TRUE(manager->effectsPlayers().empty());
    EXPECT_TRUE(engine->players().empty());
    // LocalNotification is looked up with its ".caf" and an extension.
    manager->playEffect(SoundEffect::LocalNotification);
    ASSERT_EQ(manager->effectsPlayers().size(), 1u);
    EXPECT_EQ(manager->effectsPlayers()[0]->url(), file("LocalNotification.caf"));
}

TEST_F(SoundEffects, APlayerThatCannotBeMadeWritesItsErrorAndPlaysNothing) {
    // The engine is told to fail loading this file with the given message.
    engine->setLoadFailure(file("Back Button 2"), "The file is not a sound.");
    platform::ConsoleCapture console;
    manager->playEffect(SoundEffect::WheelClick);
    EXPECT_TRUE(manager->effectsPlayers().empty());
    // The load error is written to the console once, and no player is kept.
    EXPECT_EQ(console.lines(), std::vector<std::string>{"The file is not a sound."});
}

// Each 0.1 s tick moves the volume halfway to the effects volume times the target factor. Towards
// 0.2 from 0 that gives 0.1, 0.15 and 0.175; with the factor at 0 it then halves 0.175 to 0.0875.
TEST_F(SoundEffects, TheWheelSoundEasesTowardsItsTargetAtEachTick) {
    manager->effectsVolume = 0.2;
    manager->wheelEffectTargetVolumeFactor = 1.0f;
    manager->startWheelEffect();
    manager->startWheelEffect();  // a second start keeps one timer
    auto wheel = recording(manager->wheelEffectPlayer());
    ASSERT_TRUE(wheel);
    EXPECT_EQ(wheel->url(), file("Alien Room Tone 96_short"));
    EXPECT_EQ(wheel->numberOfLoops(), -1);
    EXPECT_TRUE(wheel->isPlaying());
    EXPECT_FLOAT_EQ(wheel->volume(), 0.0f);
    const std::vector<float> up{0.1f, 0.15f, 0.175f};
    for (float expected : up) {
        time.loop().advance(0.1);
        EXPECT_FLOAT_EQ(wheel->volume(), expected);
    }
    manager->wheelEffectTargetVolumeFactor = 0.0f;
    time.loop().advance(0.1);
    EXPECT_FLOAT_EQ(wheel->volume(), 0.0875f);
    // Stopping stops the timer; the player is kept for the next start.
    const auto steps = wheel->volumeHistory().size();
    manager->stopWheelEffect();
    EXPECT_FALSE(wheel->isPlaying());
    // Stopping clears the timer, so a further second of main-loop time adds no volume steps.
    EXPECT_FALSE(manager->wheelEffectTimer());
    time.loop().advance(1.0);
    EXPECT_EQ(wheel->volumeHistory().size(), steps);
    manager->startWheelEffect();
    EXPECT_EQ(manager->wheelEffectPlayer(), wheel);
    // The restart reuses the kept player, so the engine still has only one.
    EXPECT_EQ(engine->players().size(), 1u);
    time.loop().advance(0.1);
    // The timer runs again and adds one step per 0.1 s tick.
    EXPECT_EQ(wheel->volumeHistory().size(), steps + 1);
}

TEST_F(SoundEffects, SettingUpTheSessionTakesTheStoredVolumes) {
    persistence->setMusicVolume(0.3);
    persistence->setSoundEffectsVolume(0.6);
    manager->setupAudioSession();
    // Stored as 32-bit floats.
    EXPECT_EQ(manager->moodVolume(), static_cast<double>(0.3f));
    EXPECT_EQ(manager->effectsVolume, static_cast<double>(0.6f));
    // Setup also puts the shared session in the Ambient category and activates it.
    EXPECT_EQ(platform::media::AudioSession::shared().category(), platform::media::AudioSession::Category::Ambient);
    EXPECT_TRUE(platform::media::AudioSession::shared().isActive());
}
