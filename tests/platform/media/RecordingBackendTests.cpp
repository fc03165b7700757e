/*
 * Checks the recording audio and speech engines and the operation queue without real devices or
 * real time. Players and synthesizers report their ends through delegates, and one shared log
 * records the virtual clock's time or the spoken text for each report. The tests advance the
 * VirtualTime loop by hand to fire these reports. Operations run only when the pending background
 * work is drained.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/DispatchQueue.hpp"
#include "platform/media/OperationQueue.hpp"
#include "platform/media/RecordingAudio.hpp"
#include "platform/media/RecordingSpeech.hpp"
#include "support/VirtualTime.hpp"

using namespace platform::media;

namespace {
// One log serves both delegate kinds. `clock` must be set before any player finishes, because the
// audio callback reads it.
struct FinishLog : AudioPlayerDelegate, SpeechSynthesizerDelegate {
    std::vector<double> at;
    std::vector<std::string> texts;
    platform::VirtualClock* clock = nullptr;
    void audioPlayerDidFinishPlaying(AudioPlayer&, bool successfully) override {
        EXPECT_TRUE(successfully);
        // Stores the finish time in seconds on the virtual clock, so the assertions can compare
        // plain numbers.
        at.push_back(std::chrono::duration<double>(clock->monotonicNow()).count());
    }
    void speechSynthesizerDidFinishSpeechUtterance(SpeechSynthesizer&, const SpeechUtterance& u) override {
        texts.push_back(u.text);
    }
};
}  // namespace

TEST(RecordingAudio, PlayersFinishAfterTheirDurationOnTheMainLoop) {
    VirtualTime time;
    RecordingAudioEngine engine;
    // Only long.wav gets a set length. short.wav keeps the engine's default, which the finish
    // times below show to be 0.5 s.
    engine.setDuration("long.wav", 2.0);
    auto log = std::make_shared<FinishLog>();
    log->clock = &time.clock();
    std::string error;

    auto once = engine.makePlayer("short.wav", error);
    auto thrice = engine.makePlayer("short.wav", error);
    auto endless = engine.makePlayer("long.wav", error);
    auto paused = engine.makePlayer("long.wav", error);
    for (const auto& p : {once, thrice, endless, paused}) p->setDelegate(log);
    thrice->setNumberOfLoops(2);
    endless->setNumberOfLoops(-1);
    for (const auto& p : {once, thrice, endless, paused}) p->play();

    // Paused for a second at 1.0 s, it ends a second late; stopping reports
    // nothing.
    time.loop().advance(1.0);
    paused->pause();
    EXPECT_FALSE(paused->isPlaying());
    time.loop().advance(1.0);
    paused->play();
    time.loop().advance(10.0);
    // Traced: `once` ends at 0.5 s. `thrice` plays 1 + 2 loops of 0.5 s, ending at 1.5 s. `paused`
    // needs 2 s of play plus 1 s of pause, ending at 3.0 s. `endless` never reports.
    EXPECT_EQ(log->at, (std::vector<double>{0.5, 1.5, 3.0}));
    EXPECT_TRUE(endless->isPlaying());
    endless->stop();
    time.loop().advance(10.0);
    // The stop at 476 reported nothing, and ten more seconds added nothing, so the log still holds
    // three ends.
    EXPECT_EQ(log->at.size(), 3u);

    engine.setLoadFailure("bad.wav", "unreadable");
    EXPECT_FALSE(engine.makePlayer("bad.wav", error));
    EXPECT_EQ(error, "unreadable");
    // Volumes are kept within 0 and 1 and recorded in order.
    once->setVolume(1.5f);
    once->setVolume(-1.0f);
    // The history already holds 1.0 before these calls. 1.5 is clamped to 1.0 and -1.0 to 0.0.
    EXPECT_EQ(std::dynamic_pointer_cast<RecordingAudioPlayer>(once)->volumeHistory(),
              (std::vector<float>{1.0f, 1.0f, 0.0f}));
}

// The silent engine of a program without a sound device reads a file's
// length from the file: once, however often the sound plays.
TEST(RecordingAudio, MeasuresEachFileOnceAndASetDurationWins) {
    std::vector<std::string> measured;
    RecordingAudioEngine engine(
        [&](const std::filesystem::path& file) {
            measured.push_back(file.string());
            return file == "tick.wav" ? 0.25 : 1.5;
        },
        0.5, false);
    std::string error;
    // Three players of one file, but the measuring function must run for it only once (see 505).
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(engine.makePlayer("tick.wav", error)->duration(), 0.25);
    EXPECT_DOUBLE_EQ(engine.makePlayer("song.wav", error)->duration(), 1.5);
    // A length set after a measurement replaces it without measuring again.
    engine.setDuration("song.wav", 3.0);
    EXPECT_DOUBLE_EQ(engine.makePlayer("song.wav", error)->duration(), 3.0);
    EXPECT_EQ(measured, (std::vector<std::string>{"tick.wav", "song.wav"}));
}

TEST(RecordingSpeech, UtterancesAreSpokenOneAfterAnotherUntilStopped) {
    VirtualTime time;
    RecordingSpeechEngine engine;
    auto synthesizer = std::static_pointer_cast<RecordingSpeechSynthesizer>(engine.makeSynthesizer());
    auto log = std::make_shared<FinishLog>();
    synthesizer->setDelegate(log);
    synthesizer->speak({"ab", 0.5f, 1.0f, std::nullopt, 1.0f});
    synthesizer->speak({"cdef", 0.5f, 1.0f, std::nullopt, 1.0f});
    synthesizer->speak({"g", 0.5f, 1.0f, std::nullopt, 1.0f});
    // Six characters' time covers "ab" (2) and "cdef" (4), so "g" is still being spoken when the
    // stop comes.
    time.loop().advance(6 * RecordingSpeechSynthesizer::secondsPerCharacter);
    EXPECT_EQ(log->texts, (std::vector<std::string>{"ab", "cdef"}));
    EXPECT_TRUE(synthesizer->stopSpeaking(SpeechBoundary::Immediate));
    EXPECT_FALSE(synthesizer->isSpeaking());
    time.loop().advance(1.0);
    // After an immediate stop the unfinished "g" never reports, even a full second later.
    EXPECT_EQ(log->texts.size(), 2u);
}

TEST(OperationQueue, ACancelledOperationSkipsItsWorkButStillCompletes) {
    VirtualTime time;
    struct Counting : Operation {
        int* runs;
        explicit Counting(int* r) : runs(r) {}
        void main() override { ++*runs; }
    };
    int runs = 0, completions = 0;
    OperationQueue queue;
    auto done = std::make_shared<Counting>(&runs);
    auto cancelled = std::make_shared<Counting>(&runs);
    for (const auto& op : {done, cancelled}) {
        op->setCompletionBlock([&] { ++completions; });
        queue.addOperation(op);
    }
    cancelled->cancel();
    // Both operations count as run work. Cancelling before the drain makes only `main` be skipped:
    // `runs` is 1 while both completion blocks fire.
    EXPECT_EQ(platform::runPendingBackgroundWork(), 2u);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(completions, 2);
    EXPECT_TRUE(done->isFinished() && cancelled->isFinished());
}
