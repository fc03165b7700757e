#include <algorithm>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "platform/media/backends/EspeakSpeech.hpp"

using platform::media::EspeakSynthesis;
using platform::media::SpeechUtterance;
using platform::media::SpeechVoice;

namespace {
struct Spoken {
    std::size_t samples = 0;
    int peak = 0;
};

Spoken speak(EspeakSynthesis& synthesis, const std::string& text, const std::string& language, float rate) {
    SpeechUtterance utterance;
    utterance.text = text;
    utterance.rate = rate;
    for (const auto& voice : synthesis.voices())
        if (voice.language == language) utterance.voice = voice;
    EXPECT_TRUE(utterance.voice) << language;
    Spoken spoken;
    EXPECT_TRUE(synthesis.synthesize(utterance, [&](const std::int16_t* samples, std::size_t count) {
        spoken.samples += count;
        for (std::size_t i = 0; i < count; ++i) spoken.peak = std::max(spoken.peak, std::abs(int(samples[i])));
        return true;
    }));
    return spoken;
}
}  // namespace

TEST(EspeakSpeech, SynthesisesGermanAndEnglishSentencesOfAPlausibleLength) {
    std::string error;
    auto synthesis = EspeakSynthesis::shared(error);
    ASSERT_TRUE(synthesis) << error;
    ASSERT_GT(synthesis->sampleRate(), 8000);
    const double rate = synthesis->sampleRate();

    const std::string german = "Ich bin du, nur zwanzig Jahre älter. Hör mir bitte gut zu.";
    const std::string english = "I am you, only twenty years older. Please listen to me.";
    for (const auto& [text, language] : {std::pair{german, std::string("de")}, std::pair{english, std::string("en-US")}}) {
        SCOPED_TRACE(language);
        const auto normal = speak(*synthesis, text, language, 0.5f);
        // About a dozen words: a few seconds at a normal pace.
        EXPECT_GT(normal.samples / rate, 2.0);
        EXPECT_LT(normal.samples / rate, 8.0);
        EXPECT_GT(normal.peak, 3000);
        const auto fast = speak(*synthesis, text, language, 1.0f);
        EXPECT_LT(fast.samples, normal.samples * 0.7);
    }
    // A sink that says stop ends the synthesis early.
    SpeechUtterance utterance{english, 0.5f, 1.0f, std::nullopt, 1.0f};
    std::size_t blocks = 0;
    EXPECT_FALSE(synthesis->synthesize(utterance, [&](const std::int16_t*, std::size_t) { return ++blocks < 2; }));
    EXPECT_EQ(blocks, 2u);
}

TEST(EspeakSpeech, RatesAndPitchesMapOntoTheEnginesScales) {
    const std::vector<std::pair<float, int>> rates{{0.5f, 175}, {0.575f, 201}, {0.825f, 289}, {0.0f, 80}, {2.0f, 450}};
    for (const auto& [rate, wpm] : rates) EXPECT_EQ(EspeakSynthesis::wordsPerMinute(rate), wpm) << rate;
    EXPECT_EQ(EspeakSynthesis::pitch(1.0f), 50);
    EXPECT_EQ(EspeakSynthesis::pitch(0.7f), 35);
    EXPECT_EQ(EspeakSynthesis::pitch(3.0f), 100);
}
