/*
 * Tests for SpeechManager, run against a recording speech engine and synthesizer under virtual
 * time so that speaking takes a known, controllable duration. The fixture builds one manager over
 * shared persistence and localization, and each test drives it through addUtterance, speakNext,
 * stopSpeaking or makeUtterance. The tests check four things: that volume zero or below silences
 * everything, which sheet changes cut off running speech, how queueing and interrupts order texts,
 * and how rate, pitch, volume and voice language follow the settings and the voice type. Several
 * tests build their own manager so that its sheet state starts fresh.
 */
#include <memory>

#include <gtest/gtest.h>

#include "audio/SpeechManager.hpp"
#include "game/LocalizationManager.hpp"
#include "platform/media/RecordingSpeech.hpp"
#include "support/IsolatedSettings.hpp"
#include "support/VirtualTime.hpp"
#include "utilities/GeneralPersistence.hpp"

using platform::media::RecordingSpeechEngine;
using platform::media::RecordingSpeechSynthesizer;
using platform::media::SpeechBoundary;
using platform::media::SpeechVoice;
using Sheet = QLMSheetIdentifier;
using Voice = SpeechManager::VoiceType;

class Speech : public ::testing::Test {
protected:
    // The body runs only after every member below is built, so the manager already exists and
    // these settings reach it through the shared persistence; the tests rely on later changes to
    // persistence taking effect the same way.
    Speech() {
        persistence->setSpeakTextVolume(0.8);
        persistence->setTextSpeed(0.5);
        persistence->setCurrentLocaleIdentifier(LocaleIdentifier::EnUS);
    }
    // Empty when the manager has no synthesizer yet, which is the case until something is spoken,
    // or when the synthesizer is of another type.
    std::shared_ptr<RecordingSpeechSynthesizer> synthesizer() const {
        return std::dynamic_pointer_cast<RecordingSpeechSynthesizer>(manager->synthesizer());
    }
    // The third argument true hands the text straight to the synthesizer; with false it waits in
    // utterMessages until speakNext, as QueuingForLaterWithAnInterruptKeepsTheNewText shows.
    void say(const std::string& text, Sheet sheet, Voice voice = Voice::App, bool interrupt = false) {
        manager->addUtterance(text, voice, true, interrupt, sheet);
    }

    VirtualTime time;
    IsolatedSettings settings;
    // Shared with the managers that single tests create, so all of them speak through the same
    // engine.
    std::shared_ptr<RecordingSpeechEngine> engine = std::make_shared<RecordingSpeechEngine>();
    std::shared_ptr<GeneralPersistence> persistence = GeneralPersistence::create(platform::SettingsStore::standard());
    std::shared_ptr<LocalizationManager> localization = std::make_shared<LocalizationManager>(persistence);
    std::shared_ptr<SpeechManager> manager = SpeechManager::create(engine, persistence, localization);
};

TEST(SpeechVoiceType, RawValuesAreTheCaseNames) {
    EXPECT_EQ(fromRaw<Voice>("App"), Voice::App);
    EXPECT_EQ(fromRaw<Voice>("CurrentMe"), Voice::CurrentMe);
    EXPECT_EQ(fromRaw<Voice>("FutureMe"), Voice::FutureMe);
    // Raw names are matched with their letter case, so a lower-case first letter yields no value.
    EXPECT_FALSE(fromRaw<Voice>("futureMe"));
}

TEST_F(Speech, WithTheSpeechVolumeAtZeroNothingIsQueuedSpokenOrStopped) {
    // Zero and a negative volume must both count as silence.
    for (double volume : {0.0, -0.3}) {
        persistence->setSpeakTextVolume(volume);
        say("Hallo", Sheet::Chat);
        manager->addUtterance("Hallo", Voice::App, true, true, Sheet::Popup);
        manager->stopSpeaking(SpeechBoundary::Immediate, true);
        // Not even a synthesizer is created while the volume is off.
        EXPECT_FALSE(manager->synthesizer());
        EXPECT_TRUE(manager->utterMessages().empty());
        // Even a Popup text with an interrupt leaves the sheet state untouched.
        EXPECT_EQ(manager->sheetType, Sheet::None);
    }
    // Turned on, speech starts with the next text only.
    persistence->setSpeakTextVolume(0.5);
    // Only this text is heard: the texts sent while the volume was off were dropped, not kept for
    // later.
    say("Now", Sheet::Chat);
    ASSERT_TRUE(synthesizer());
    ASSERT_EQ(synthesizer()->utterances().size(), 1u);
    EXPECT_EQ(synthesizer()->utterances()[0].text, "Now");
    EXPECT_FLOAT_EQ(synthesizer()->utterances()[0].volume, 0.5f);
}

TEST_F(Speech, TextsOfAnotherSheetCutOffWhatWasBeingSaid) {
    struct Case {
        Sheet before, after;
        bool cutsOff;
        Sheet current;
    };
    const Case cases[] = {
        {Sheet::Chat, Sheet::Popup, true, Sheet::Popup},
        {Sheet::Popup, Sheet::Chat, false, Sheet::Chat},
        {Sheet::Chat, Sheet::Button, true, Sheet::Button},
        {Sheet::Button, Sheet::Popup, true, Sheet::Popup},
        {Sheet::Chat, Sheet::Chat, false, Sheet::Chat},
        {Sheet::Chat, Sheet::None, false, Sheet::None},
        {Sheet::None, Sheet::Chat, true, Sheet::Chat},
    };
    // Each row names the sheet of the first text, the sheet of the second, whether the second
    // stops the first, and the sheet the manager is left on.
    for (const auto& c : cases) {
        SCOPED_TRACE(rawString(c.before) + " then " + rawString(c.after));
        // A fresh manager per row, so its sheetType starts at None and no stop from an earlier row
        // is counted.
        auto own = SpeechManager::create(engine, persistence, localization);
        own->addUtterance("first words", Voice::FutureMe, true, false, c.before);
        // Taken after the first text, because the synthesizer exists only once something has been
        // spoken.
        auto synth = std::dynamic_pointer_cast<RecordingSpeechSynthesizer>(own->synthesizer());
        own->addUtterance("second words", Voice::App, true, false, c.after);
        EXPECT_EQ(synth->stops().size(), c.cutsOff ? 1u : 0u);
        EXPECT_EQ(own->sheetType, c.current);
        // The new text is spoken either way.
        ASSERT_FALSE(synth->pending().empty());
        EXPECT_EQ(synth->pending().back().text, "second words");
        // A cut-off first text leaves only the new one pending; otherwise both wait, in order.
        EXPECT_EQ(synth->pending().size(), c.cutsOff ? 1u : 2u);
    }
}

TEST_F(Speech, TextsInQuickSuccessionAreHandedOnAtOnceAndSpokenInOrder) {
    say("One", Sheet::Chat, Voice::FutureMe);
    say("Two", Sheet::Chat, Voice::FutureMe);
    // Texts that are spoken at once skip the manager's own queue and go straight to the
    // synthesizer.
    EXPECT_TRUE(manager->utterMessages().empty());
    auto synth = synthesizer();
    ASSERT_EQ(synth->pending().size(), 2u);
    EXPECT_EQ(synth->pending()[0].text, "One");
    // "One" has three characters, so this advance lasts exactly as long as speaking it, and "Two"
    // then stands first.
    time.loop().advance(3 * RecordingSpeechSynthesizer::secondsPerCharacter);
    ASSERT_EQ(synth->pending().size(), 1u);
    EXPECT_EQ(synth->pending()[0].text, "Two");
    // One second is enough for the three characters of "Two", so the synthesizer falls idle with
    // both texts spoken.
    time.loop().advance(1.0);
    EXPECT_FALSE(synth->isSpeaking());
    EXPECT_EQ(synth->utterances().size(), 2u);

    // An interrupt stops what speaks and empties the queue before the text.
    say("Long message", Sheet::Chat);
    say("Now", Sheet::Chat, Voice::App, true);
    // Exactly one stop, so the two earlier texts in a row on the Chat sheet caused none.
    EXPECT_EQ(synth->stops(), std::vector<SpeechBoundary>{SpeechBoundary::Immediate});
    ASSERT_EQ(synth->pending().size(), 1u);
    EXPECT_EQ(synth->pending()[0].text, "Now");
}

TEST_F(Speech, QueuingForLaterWithAnInterruptKeepsTheNewText) {
    manager->addUtterance("old", Voice::App, false, false, Sheet::Chat);
    // With speaking now off, the interrupt clears the manager's queue and keeps the new text, and
    // still nothing goes to a synthesizer.
    manager->addUtterance("new", Voice::CurrentMe, false, true, Sheet::Chat);
    ASSERT_EQ(manager->utterMessages().size(), 1u);
    // The locale tag comes from the EnUS locale set in the fixture.
    EXPECT_EQ(manager->utterMessages()[0], (SpeechManager::UtterMessage{"new", "en-US", Voice::CurrentMe}));
    EXPECT_FALSE(manager->synthesizer());
    manager->speakNext();
    ASSERT_TRUE(synthesizer());
    EXPECT_EQ(synthesizer()->utterances()[0].text, "new");
}

TEST_F(Speech, RateVolumeAndPitchFollowTheSettingsAndTheVoiceType) {
    struct Case {
        double textSpeed;
        Voice voice;
        float rateFactor;
        float pitch;
    };
    // In every row the rate factor is 0.65 plus the text speed (0.5 gives 1.15), and only
    // CurrentMe lowers the pitch, to 0.7.
    const Case cases[] = {
        {0.5, Voice::App, 1.15f, 1.0f},
        {0.0, Voice::CurrentMe, 0.65f, 0.7f},
        {1.0, Voice::FutureMe, 1.65f, 1.0f},
    };
    for (const auto& c : cases) {
        persistence->setTextSpeed(c.textSpeed);
        persistence->setSpeakTextVolume(0.25);
        const auto utterance = manager->makeUtterance("Hi", c.voice);
        EXPECT_FLOAT_EQ(utterance.rate, platform::media::SpeechUtteranceDefaultSpeechRate * c.rateFactor);
        EXPECT_FLOAT_EQ(utterance.volume, 0.25f);
        EXPECT_FLOAT_EQ(utterance.pitchMultiplier, c.pitch);
        EXPECT_EQ(utterance.text, "Hi");
    }
}

TEST_F(Speech, TheVoiceFollowsTheInterfaceLanguage) {
    struct Case {
        LocaleIdentifier locale;
        std::vector<std::string> languages;
        std::optional<std::string> chosen;
    };
    // An exact match with the interface locale wins; without one, these rows expect the last voice
    // of the same language (de-CH after de-AT, en-AU after en-GB); a bare "de" is accepted; no
    // voice of the language, or no voice at all, gives none.
    const Case cases[] = {
        {LocaleIdentifier::DeDE, {"en-US", "de-AT", "de-DE", "de-CH"}, "de-DE"},
        {LocaleIdentifier::DeDE, {"de-AT", "en-US", "de-CH", "fr-FR"}, "de-CH"},
        {LocaleIdentifier::DeDE, {"de"}, "de"},
        {LocaleIdentifier::EnUS, {"en-GB", "en-US", "de-DE"}, "en-US"},
        {LocaleIdentifier::EnUS, {"en-GB", "en-AU", "de-DE"}, "en-AU"},
        {LocaleIdentifier::EnUS, {"de-DE"}, std::nullopt},
        {LocaleIdentifier::EnUS, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        std::vector<SpeechVoice> voices;
        for (const auto& language : c.languages) voices.push_back({"id." + language, language, language});
        // The locale is set after the manager is created, so the manager must read the locale when
        // it chooses the voice, not when it is built.
        auto own = SpeechManager::create(std::make_shared<RecordingSpeechEngine>(voices), persistence, localization);
        persistence->setCurrentLocaleIdentifier(c.locale);
        EXPECT_EQ(own->preferredVoiceLanguage(), c.chosen);
        const auto voice = own->makeUtterance("x", Voice::App).voice;
        // makeUtterance must pick the same language that preferredVoiceLanguage reports, or no
        // voice when that is empty.
        EXPECT_EQ(voice ? std::optional(voice->language) : std::nullopt, c.chosen);
    }
}
