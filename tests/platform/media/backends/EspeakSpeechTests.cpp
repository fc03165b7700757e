/*
 * Checks the espeak-backed synthesis on real sentences. A sink counts the samples and finds the
 * peak, and the engine's rate and pitch scales are checked on their own. The last test drives a
 * synthesizer that writes into a SpeechStream. A separate thread reads that stream, and the finish
 * must be reported on the main loop. A stop must empty the stream and keep anything from arriving
 * afterwards.
 */
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/RunLoop.hpp"
#include "platform/media/backends/EspeakSpeech.hpp"

using platform::media::EspeakSynthesis;
using platform::media::SpeechUtterance;
using platform::media::SpeechVoice;

namespace {
// Totals from one synthesis: the sample count gives the length, the peak shows it is not silence.
struct Spoken {
    std::size_t samples = 0;
    int peak = 0;
};

// Uses the last voice whose language matches exactly. If none matches, the test fails but
// synthesis still runs with no voice set.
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
        // Widening to int before `std::abs` keeps -32768 from overflowing.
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
        // At rate 1.0 the same text must take under 70 % of the samples it took at 0.5.
        EXPECT_LT(fast.samples, normal.samples * 0.7);
    }
    // A sink that says stop ends the synthesis early.
    SpeechUtterance utterance{english, 0.5f, 1.0f, std::nullopt, 1.0f};
    std::size_t blocks = 0;
    // The sink says go on after block 1 and stop after block 2. `synthesize` then returns false
    // with exactly two blocks delivered.
    EXPECT_FALSE(synthesis->synthesize(utterance, [&](const std::int16_t*, std::size_t) { return ++blocks < 2; }));
    EXPECT_EQ(blocks, 2u);
}

TEST(EspeakSpeech, RatesAndPitchesMapOntoTheEnginesScales) {
    // Pairs of rate and words per minute. For example 0.5 gives 175, and the extremes 0.0 and 2.0
    // give 80 and 450.
    const std::vector<std::pair<float, int>> rates{{0.5f, 175}, {0.575f, 201}, {0.825f, 289}, {0.0f, 80}, {2.0f, 450}};
    for (const auto& [rate, wpm] : rates) EXPECT_EQ(EspeakSynthesis::wordsPerMinute(rate), wpm) << rate;
    EXPECT_EQ(EspeakSynthesis::pitch(1.0f), 50);
    EXPECT_EQ(EspeakSynthesis::pitch(0.7f), 35);
    // 0.7 gives 35, half of 0.7 × 100. 3.0 gives 100, not 150, so the pitch is capped.
    EXPECT_EQ(EspeakSynthesis::pitch(3.0f), 100);
}

TEST(EspeakSpeech, ASpokenUtteranceEndsOnTheMainLoopAndAStopSilencesAtOnce) {
    std::string error;
    auto synthesis = EspeakSynthesis::shared(error);
    ASSERT_TRUE(synthesis) << error;
    auto stream = std::make_shared<platform::media::SpeechStream>(synthesis->sampleRate());
    auto synthesizer = std::make_shared<platform::media::EspeakSpeechSynthesizer>(synthesis, stream);
    struct Listener : platform::media::SpeechSynthesizerDelegate {
        std::vector<std::string> texts;
        std::thread::id thread;
        void speechSynthesizerDidFinishSpeechUtterance(platform::media::SpeechSynthesizer&,
                                                       const SpeechUtterance& utterance) override {
            texts.push_back(utterance.text);
            thread = std::this_thread::get_id();
            // Quitting makes `loop.run()` at 651 return as soon as the utterance ends.
            platform::RunLoop::main().quit();
        }
    };
    auto listener = std::make_shared<Listener>();
    synthesizer->setDelegate(listener);

    // A device that takes the samples as fast as they come.
    std::atomic<bool> quit{false};
    // Stereo reads of 512 frames (1024 samples) as fast as the thread can spin, so the synthesizer
    // never waits for room.
    std::thread device([&] {
        std::vector<std::int16_t> buffer(2 * 512);
        while (!quit) {
            stream->read(buffer.data(), 512, 2, 44100);
            std::this_thread::yield();
        }
    });
    synthesizer->speak({"Hallo.", 0.5f, 1.0f, std::nullopt, 1.0f});
    EXPECT_TRUE(synthesizer->isSpeaking());
    auto& loop = platform::RunLoop::main();
    // The ten-second timer ends the run loop if no finish ever arrives, so the test cannot hang.
    auto guard = loop.scheduleTimer(10.0, false, [&](platform::Timer&) { loop.quit(); });
    loop.run();
    guard->invalidate();
    quit = true;
    device.join();
    EXPECT_EQ(listener->texts, std::vector<std::string>{"Hallo."});
    // The delegate must run on the thread that runs the main loop, not on the synthesis thread.
    EXPECT_EQ(listener->thread, std::this_thread::get_id());
    EXPECT_FALSE(synthesizer->isSpeaking());

    // Nobody reads now: a long text piles up until the stop drops it all,
    // and nothing of it arrives afterwards.
    synthesizer->speak({std::string(40, 'a') + ". " + std::string(40, 'b') + ".", 0.5f, 1.0f, std::nullopt, 1.0f});
    // Spins for a bounded time until the synthesis thread has put samples in the stream that no
    // one reads.
    for (int spins = 0; stream->isEmpty() && spins < 10'000'000; ++spins) std::this_thread::yield();
    ASSERT_FALSE(stream->isEmpty());
    EXPECT_TRUE(synthesizer->stopSpeaking(platform::media::SpeechBoundary::Immediate));
    EXPECT_TRUE(stream->isEmpty());
    synthesizer.reset();  // waits for the synthesis thread
    EXPECT_TRUE(stream->isEmpty());
    EXPECT_EQ(listener->texts.size(), 1u);
}
