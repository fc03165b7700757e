/*
 * Drives espeak-ng, loaded from its shared library on first use, to turn utterances into 16-bit
 * samples pushed into a speech stream on the mixer. A single process-wide EspeakSynthesis
 * initialises the library once, lists its voices and serialises synthesis. Each synthesizer queues
 * jobs for its own worker thread. A generation counter ties each job to the last stop: a stop
 * bumps it and clears the stream, so stale jobs and their samples are dropped. Once a job's
 * samples are all pushed, the stream's end marker posts the delegate report to the main loop.
 */
#include "platform/media/backends/EspeakSpeech.hpp"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/Console.hpp"
#include "platform/RunLoop.hpp"
#include "platform/SharedLibrary.hpp"
#include "platform/media/RecordingSpeech.hpp"
#include "platform/media/backends/SdlMixerAudio.hpp"

namespace platform::media {

namespace {
// Passed to espeak_Initialize as its buffer length in milliseconds.
constexpr int kBufferMilliseconds = 60;

// espeak-ng, loaded with the sound device (after the first frame) rather
// than with the program.
struct Espeak {
    decltype(&::espeak_Initialize) Initialize = nullptr;
    decltype(&::espeak_ListVoices) ListVoices = nullptr;
    decltype(&::espeak_SetParameter) SetParameter = nullptr;
    decltype(&::espeak_SetSynthCallback) SetSynthCallback = nullptr;
    decltype(&::espeak_SetVoiceByName) SetVoiceByName = nullptr;
    decltype(&::espeak_SetVoiceByProperties) SetVoiceByProperties = nullptr;
    decltype(&::espeak_Synth) Synth = nullptr;
    std::string error;  // why it cannot be used
};

const Espeak& espeak() {
    // Never destroyed: the engines and threads that use it may outlive
    // the end of main.
    static const Espeak& loaded = *new Espeak([] {
        Espeak speech;
        // shared() refuses the library whenever error() reports anything, so no bound function is
        // called after a failed bind.
        SharedLibrary library("libespeak-ng.so.1");
        library.bind(speech.Initialize, "espeak_Initialize");
        library.bind(speech.ListVoices, "espeak_ListVoices");
        library.bind(speech.SetParameter, "espeak_SetParameter");
        library.bind(speech.SetSynthCallback, "espeak_SetSynthCallback");
        library.bind(speech.SetVoiceByName, "espeak_SetVoiceByName");
        library.bind(speech.SetVoiceByProperties, "espeak_SetVoiceByProperties");
        library.bind(speech.Synth, "espeak_Synth");
        speech.error = library.error();
        return speech;
    }());
    return loaded;
}

// The sink of the synthesis under way; espeak-ng's callback has no other
// way to reach it. Set and used only while EspeakSynthesis::mutex_ is held.
const std::function<bool(const std::int16_t*, std::size_t)>* activeSink = nullptr;

int synthCallback(short* samples, int count, espeak_EVENT*) {
    // For espeak-ng, a return of 0 continues synthesis and 1 aborts it. With no active sink,
    // synthesis continues and the samples are discarded.
    if (!activeSink || !samples || count <= 0) return 0;
    return (*activeSink)(reinterpret_cast<const std::int16_t*>(samples), static_cast<std::size_t>(count)) ? 0 : 1;
}

// "en-us" -> "en-US": a two-letter region in capitals, as tags are written.
std::string languageTag(std::string language) {
    // For example, "en-us" becomes "en-US" and "en-us-nyc" becomes "en-US-nyc". A part after the
    // dash that is not exactly two letters, as in "en-029", stays as is.
    const auto dash = language.find('-');
    if (dash != std::string::npos && language.size() >= dash + 3 &&
        (language.size() == dash + 3 || language[dash + 3] == '-')) {
        for (std::size_t i = dash + 1; i < dash + 3; ++i)
            language[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(language[i])));
    }
    return language;
}
}  // namespace

std::shared_ptr<EspeakSynthesis> EspeakSynthesis::shared(std::string& error) {
    static std::mutex mutex;
    static std::shared_ptr<EspeakSynthesis> instance;
    static std::string failure;
    std::lock_guard lock(mutex);
    // Both success and failure are cached. A failed setup is never retried, and later callers get
    // the same message.
    if (instance) return instance;
    if (!failure.empty()) {
        error = failure;
        return nullptr;
    }
    if (!espeak().error.empty()) {
        error = failure = espeak().error;
        return nullptr;
    }
    // With synchronous output, espeak_Synth returns only after all samples have gone through the
    // callback. The return value is the sample rate.
    const int rate = espeak().Initialize(AUDIO_OUTPUT_SYNCHRONOUS, kBufferMilliseconds, nullptr,
                                       espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) {
        error = failure = "espeak-ng could not be set up (is espeak-ng-data installed?)";
        return nullptr;
    }
    // One callback serves the whole process; it reaches the current synthesis only through
    // activeSink.
    espeak().SetSynthCallback(synthCallback);
    instance.reset(new EspeakSynthesis());
    instance->sampleRate_ = rate;
    for (const espeak_VOICE** voice = espeak().ListVoices(nullptr); voice && *voice; ++voice) {
        const espeak_VOICE* v = *voice;
        if (!v->identifier || !v->languages || !v->name) continue;
        if (std::strncmp(v->identifier, "mb/", 3) == 0) continue;  // needs the separate mbrola voices
        // Each entry of espeak-ng's languages field starts with a priority byte, hence the +1.
        instance->voices_.push_back(SpeechVoice{v->identifier, v->name, languageTag(v->languages + 1)});
    }
    return instance;
}

int EspeakSynthesis::wordsPerMinute(float rate) {
    if (!std::isfinite(rate)) rate = SpeechUtteranceDefaultSpeechRate;
    // Scales linearly around the default rate: 0.5 gives espeakRATE_NORMAL and 1.0 gives twice
    // that, clamped to espeak-ng's limits. A NaN rate counts as the default.
    const double wpm = espeakRATE_NORMAL * (rate / SpeechUtteranceDefaultSpeechRate);
    return static_cast<int>(std::lround(std::clamp(wpm, double(espeakRATE_MINIMUM), double(espeakRATE_MAXIMUM))));
}

int EspeakSynthesis::pitch(float multiplier) {
    if (!std::isfinite(multiplier)) multiplier = 1.0f;
    // A multiplier of 1 gives 50, 0.5 gives 25, and 2 or more gives 100.
    return static_cast<int>(std::lround(std::clamp(50.0 * multiplier, 0.0, 100.0)));
}

bool EspeakSynthesis::synthesize(const SpeechUtterance& utterance,
                                 const std::function<bool(const std::int16_t*, std::size_t)>& sink) {
    // The mutex serialises every synthesizer's use of the single espeak-ng instance and of
    // activeSink.
    std::lock_guard lock(mutex_);
    if (utterance.voice) {
        // If the identifier is not accepted, the voice is chosen by its language instead.
        if (espeak().SetVoiceByName(utterance.voice->identifier.c_str()) != EE_OK) {
            espeak_VOICE wanted{};
            const std::string language = utterance.voice->language;
            wanted.languages = language.c_str();
            espeak().SetVoiceByProperties(&wanted);
        }
    } else {
        espeak().SetVoiceByName("en-us");
    }
    espeak().SetParameter(espeakRATE, wordsPerMinute(utterance.rate), 0);
    espeak().SetParameter(espeakPITCH, pitch(utterance.pitchMultiplier), 0);
    // The volume is fixed at 100 here; the utterance's own volume is applied per sample by the
    // caller's sink.
    espeak().SetParameter(espeakVOLUME, 100, 0);
    bool stopped = false;
    // Once the sink refuses, the wrapper keeps refusing, so later blocks push nothing and the
    // result reports the stop.
    const std::function<bool(const std::int16_t*, std::size_t)> guarded = [&](const std::int16_t* s, std::size_t n) {
        if (stopped) return false;
        if (!sink(s, n)) stopped = true;
        return !stopped;
    };
    activeSink = &guarded;
    // The size includes the terminating NUL byte.
    const auto result = espeak().Synth(utterance.text.c_str(), utterance.text.size() + 1, 0, POS_CHARACTER, 0,
                                     espeakCHARS_UTF8, nullptr, nullptr);
    activeSink = nullptr;
    return result == EE_OK && !stopped;
}

// The synthesizer

EspeakSpeechSynthesizer::EspeakSpeechSynthesizer(std::shared_ptr<EspeakSynthesis> synthesis,
                                                 std::shared_ptr<SpeechStream> output)
    : synthesis_(std::move(synthesis)), output_(std::move(output)), thread_([this] { work(); }) {}

EspeakSpeechSynthesizer::~EspeakSpeechSynthesizer() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        jobs_.clear();
    }
    // Bumping the generation makes a synthesis in progress stop at its next block, so join does
    // not wait for a whole utterance.
    ++generation_;
    wake_.notify_all();
    thread_.join();
}

void EspeakSpeechSynthesizer::speak(SpeechUtterance utterance) {
    // pending_ counts utterances handed over and not yet reported or stopped; pauseSpeaking and
    // stopSpeaking consult it.
    ++pending_;
    {
        std::lock_guard lock(mutex_);
        // Each job carries the generation current when it was queued, so any later stop makes it
        // stale.
        jobs_.push_back(Job{std::move(utterance), generation_.load()});
    }
    wake_.notify_one();
}

bool EspeakSpeechSynthesizer::stopSpeaking(SpeechBoundary) {
    // Word boundaries are not known to the stream: every stop is immediate.
    const bool wasSpeaking = pending_ > 0;
    {
        std::lock_guard lock(mutex_);
        ++generation_;
        jobs_.clear();
    }
    // Clearing drops samples already pushed, and unpausing lets the next utterance play after a
    // pause.
    output_->clear();
    output_->setPaused(false);
    pending_ = 0;
    return wasSpeaking;
}

bool EspeakSpeechSynthesizer::pauseSpeaking(SpeechBoundary) {
    if (pending_ == 0) return false;
    output_->setPaused(true);
    return true;
}

void EspeakSpeechSynthesizer::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
            if (quit_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        const std::uint64_t generation = job.generation;
        // Noted before the check: a stop after it clears the stream, and
        // the stream then refuses what this job still pushes.
        const std::uint64_t epoch = output_->epoch();
        // A job queued before the latest stop is skipped without being synthesised.
        if (generation != generation_) continue;
        // A NaN volume becomes silence. For example, 0.5 halves each sample, truncating toward
        // zero.
        const float volume = std::clamp(std::isfinite(job.utterance.volume) ? job.utterance.volume : 0.0f, 0.0f, 1.0f);
        std::vector<std::int16_t> scaled;
        const bool complete = synthesis_->synthesize(job.utterance, [&](const std::int16_t* samples, std::size_t count) {
            if (generation != generation_) return false;
            scaled.assign(samples, samples + count);
            for (auto& sample : scaled) sample = static_cast<std::int16_t>(sample * volume);
            // A false from push, for example because the stream was cleared since the epoch was
            // read, ends this synthesis.
            return output_->push(scaled.data(), scaled.size(), epoch);
        });
        // An utterance that is incomplete or was stopped reports nothing.
        if (!complete || generation != generation_) continue;
        std::weak_ptr<SpeechSynthesizer> weak = weak_from_this();
        // Held by a shared_ptr, so the copies of both nested lambdas share one utterance.
        auto utterance = std::make_shared<SpeechUtterance>(std::move(job.utterance));
        // The report is posted to the main loop, where delegates hear of finished utterances, and
        // it is tagged with the same epoch as the samples.
        output_->markEnd([weak, utterance, generation] {
            RunLoop::main().post([weak, utterance, generation] {
                auto self = std::static_pointer_cast<EspeakSpeechSynthesizer>(weak.lock());
                // A stop since this job was queued changed the generation, so the cut-off
                // utterance reports nothing and pending_ is left as the stop set it.
                if (!self || generation != self->generation_) return;
                if (self->pending_ > 0) --self->pending_;
                self->reportFinished(*utterance);
            });
        }, epoch);
    }
}

// The engine

std::shared_ptr<SpeechSynthesizer> EspeakSpeechEngine::makeSynthesizer() {
    // All synthesizers share the one synthesis and the one stream.
    return std::make_shared<EspeakSpeechSynthesizer>(synthesis_, output_);
}

std::shared_ptr<SpeechEngine> EspeakSpeechEngine::open(const std::shared_ptr<AudioEngine>& audio) {
    std::string error;
    auto synthesis = EspeakSynthesis::shared(error);
    if (!synthesis) {
        console("Speech: " + error + "; texts are not read aloud.");
        return std::make_shared<RecordingSpeechEngine>();
    }
    auto mixer = std::dynamic_pointer_cast<SdlMixerAudioEngine>(audio);
    // Without the mixer there is nowhere to play, so the silent engine is used, but with
    // espeak-ng's voice list.
    if (!mixer) return std::make_shared<RecordingSpeechEngine>(synthesis->voices());
    auto stream = std::make_shared<SpeechStream>(synthesis->sampleRate());
    // Attached before the engine is returned, so speech plays through the same mixer as sounds.
    mixer->attachSpeech(stream);
    return std::make_shared<EspeakSpeechEngine>(synthesis, stream);
}

}  // namespace platform::media
