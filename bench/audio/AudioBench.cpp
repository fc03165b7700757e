// Main-thread cost of starting an effect through the sound manager on the
// SDL2_mixer device (sounds decoded once and kept), of decoding a mood's
// music the first time it plays, and the time from
// handing a 300-character message to the espeak-ng synthesizer until its
// first samples are ready for the device.
//
//   SDL_AUDIODRIVER is set to "dummy" unless given, so the benchmark runs
//   without a sound card.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <unistd.h>

#include "audio/AudioFileLookup.hpp"
#include "audio/SoundManager.hpp"
#include "platform/SettingsStore.hpp"
#include "utilities/GeneralPersistence.hpp"
#include "platform/media/backends/EspeakSpeech.hpp"
#include "platform/media/backends/SdlMixerAudio.hpp"

using namespace platform::media;

namespace {
std::shared_ptr<SdlMixerAudioEngine> device() {
    static std::shared_ptr<SdlMixerAudioEngine> engine = [] {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        std::string error;
        return SdlMixerAudioEngine::openDevice(error);
    }();
    return engine;
}

void StartEffect(benchmark::State& state) {
    auto engine = device();
    if (!engine) return state.SkipWithError("no audio device");
    setAudioFileDirectory(std::filesystem::path(QLM_BUILT_SOUNDS_DIR));
    platform::SettingsStore settings;  // in memory
    auto manager = SoundManager::create(engine, GeneralPersistence::create(settings));
    manager->preventEffects = false;
    const SoundEffect effects[] = {SoundEffect::ButtonTap, SoundEffect::ChatMessageAppears, SoundEffect::PopupPositive,
                                   SoundEffect::SheetWoosh};
    for (auto effect : effects) manager->playEffect(effect);  // decoded once, before timing
    std::size_t i = 0;
    for (auto _ : state) {
        manager->playEffect(effects[i++ % 4], true);
        state.PauseTiming();
        const auto players = manager->effectsPlayers();
        for (const auto& player : players) {
            player->stop();
            manager->removeFinishedPlayer(*player);
        }
        state.ResumeTiming();
    }
}
BENCHMARK(StartEffect)->Unit(benchmark::kMicrosecond);

// The first use of a mood's music decodes its 64 s file (later uses take it
// from the cache): the one sizeable cost of sound on the main thread.
void DecodeMoodOnFirstUse(benchmark::State& state) {
    auto engine = device();
    if (!engine) return state.SkipWithError("no audio device");
    const auto folder = std::filesystem::temp_directory_path() / ("qlm-audio-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    static int copy = 0;  // a new name each time, so nothing comes from the cache
    for (auto _ : state) {
        state.PauseTiming();
        const auto file = folder / ("MoodGame" + std::to_string(copy++) + ".wav");
        std::filesystem::copy_file(std::filesystem::path(QLM_BUILT_SOUNDS_DIR) / "MoodGame.wav", file);
        state.ResumeTiming();
        std::string error;
        benchmark::DoNotOptimize(engine->makePlayer(file, error));
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(DecodeMoodOnFirstUse)->Iterations(8)->Unit(benchmark::kMillisecond);

void SpeechStartsForALongMessage(benchmark::State& state) {
    std::string error;
    auto synthesis = EspeakSynthesis::shared(error);
    if (!synthesis) return state.SkipWithError(error.c_str());
    auto stream = std::make_shared<SpeechStream>(synthesis->sampleRate());
    EspeakSpeechSynthesizer synthesizer(synthesis, stream);
    // 300 characters, as a long chat message.
    std::string text =
        "Hör zu, ich habe nicht viel Zeit. Das Signal ist schwach, und ich weiß nicht, wie lange die "
        "Verbindung hält. Was ich dir jetzt sage, klingt verrückt, aber du musst mir glauben: Buch diese "
        "Reise nicht. Ich bin du, zwanzig Jahre später, und ich habe gesehen, was passiert, wenn du gehst. ";
    text.resize(300, '.');
    SpeechUtterance utterance{text, 0.575f, 1.0f, std::nullopt, 1.0f};
    for (const auto& voice : synthesis->voices())
        if (voice.language == "de") utterance.voice = voice;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        synthesizer.speak(utterance);
        while (stream->isEmpty()) std::this_thread::yield();
        const auto first = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(first - start).count());
        synthesizer.stopSpeaking(SpeechBoundary::Immediate);
    }
}
BENCHMARK(SpeechStartsForALongMessage)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
