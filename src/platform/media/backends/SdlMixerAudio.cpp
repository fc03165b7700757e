#include "platform/media/backends/SdlMixerAudio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Console.hpp"
#include "platform/RunLoop.hpp"
#include "platform/SharedLibrary.hpp"
#include "platform/media/RecordingAudio.hpp"
#include "platform/media/backends/WavStream.hpp"

namespace platform::media {

namespace {
constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kChunkFrames = 1024;  // about 23 ms at 44.1 kHz
constexpr int kFirstChannels = 32;
constexpr int kMaxChannels = 256;
constexpr int kSoundGroup = 1;
constexpr int kSpeechChannel = 0;  // reserved: never picked for sounds

// SDL2_mixer, loaded with the sound device (after the first frame) rather
// than with the program: it brings a dozen decoders and synthesisers.
struct Mixer {
    decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&::Mix_ChannelFinished) ChannelFinished = nullptr;
    decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&::Mix_GroupAvailable) GroupAvailable = nullptr;
    decltype(&::Mix_GroupChannels) GroupChannels = nullptr;
    decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&::Mix_LoadWAV) LoadWAV = nullptr;
    decltype(&::Mix_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&::Mix_Pause) Pause = nullptr;
    decltype(&::Mix_PlayChannel) PlayChannel = nullptr;
    decltype(&::Mix_QuickLoad_RAW) QuickLoad_RAW = nullptr;
    decltype(&::Mix_RegisterEffect) RegisterEffect = nullptr;
    decltype(&::Mix_ReserveChannels) ReserveChannels = nullptr;
    decltype(&::Mix_Resume) Resume = nullptr;
    decltype(&::Mix_UnregisterAllEffects) UnregisterAllEffects = nullptr;
    decltype(&::Mix_SetPanning) SetPanning = nullptr;
    decltype(&::Mix_Volume) Volume = nullptr;
    std::string error;  // why it cannot be used
};

const Mixer& mixer() {
    // Never destroyed: the engines and threads that use it may outlive
    // the end of main.
    static const Mixer& loaded = *new Mixer([] {
        Mixer mixer;
        SharedLibrary library("libSDL2_mixer-2.0.so.0");
        library.bind(mixer.AllocateChannels, "Mix_AllocateChannels");
        library.bind(mixer.ChannelFinished, "Mix_ChannelFinished");
        library.bind(mixer.CloseAudio, "Mix_CloseAudio");
        library.bind(mixer.FreeChunk, "Mix_FreeChunk");
        library.bind(mixer.GroupAvailable, "Mix_GroupAvailable");
        library.bind(mixer.GroupChannels, "Mix_GroupChannels");
        library.bind(mixer.HaltChannel, "Mix_HaltChannel");
        library.bind(mixer.LoadWAV, "Mix_LoadWAV");
        library.bind(mixer.OpenAudioDevice, "Mix_OpenAudioDevice");
        library.bind(mixer.Pause, "Mix_Pause");
        library.bind(mixer.PlayChannel, "Mix_PlayChannel");
        library.bind(mixer.QuickLoad_RAW, "Mix_QuickLoad_RAW");
        library.bind(mixer.RegisterEffect, "Mix_RegisterEffect");
        library.bind(mixer.ReserveChannels, "Mix_ReserveChannels");
        library.bind(mixer.Resume, "Mix_Resume");
        library.bind(mixer.UnregisterAllEffects, "Mix_UnregisterAllEffects");
        library.bind(mixer.SetPanning, "Mix_SetPanning");
        library.bind(mixer.Volume, "Mix_Volume");
        mixer.error = library.error();
        return mixer;
    }());
    return loaded;
}

// The engine the device's callbacks talk to. Guarded by its own mutex,
// which is never held while calling into the mixer. The device's thread
// never takes a strong reference: were it to hold the last one, the engine
// would close the device from inside the device's own callback.
std::mutex currentMutex;
SdlMixerAudioEngine* currentEngine = nullptr;
std::weak_ptr<SdlMixerAudioEngine> currentWeakEngine;

// The silent stand-in: players keep the duration of their WAV file.
double wavDuration(const std::filesystem::path& file) {
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(file.c_str(), &spec, &buffer, &length)) return 0.5;
    SDL_FreeWAV(buffer);
    const double bytesPerSecond = spec.freq * spec.channels * (SDL_AUDIO_BITSIZE(spec.format) / 8.0);
    return bytesPerSecond > 0 ? length / bytesPerSecond : 0.5;
}

// A stream playing on a channel, read by the device's thread. It belongs to
// the channel's effect: the mixer drops it when the channel halts.
struct StreamTap {
    std::unique_ptr<WavStream> stream;
    int channel = -1;
    std::uint64_t generation = 0;
    bool ended = false;
};

void dropStream(int, void* data) { delete static_cast<StreamTap*>(data); }

void sayNothing(const char*, int, const char*, int, const char*, ...) {}

/// Without a sound card ALSA prints lines of its own on the error stream
/// while SDL looks for a device; the program says in one line of its own
/// that it stays silent. ALSA's error handler is set to one that says
/// nothing, in the loaded library SDL then uses too. Without ALSA there is
/// nothing to quiet.
void quietAlsa() {
    static const bool quieted = [] {
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        int (*setHandler)(Handler) = nullptr;
        SharedLibrary library("libasound.so.2");
        library.bind(setHandler, "snd_lib_error_set_handler");
        return library.error().empty() && setHandler && setHandler(&sayNothing) == 0;
    }();
    (void)quieted;
}

}  // namespace

std::shared_ptr<SdlMixerAudioEngine> SdlMixerAudioEngine::openDevice(std::string& error) {
    if (!mixer().error.empty()) {
        error = mixer().error;
        return nullptr;
    }
    quietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    if (mixer().OpenAudioDevice(kRate, AUDIO_S16SYS, kChannels, kChunkFrames, nullptr, 0) != 0) {
        error = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::shared_ptr<SdlMixerAudioEngine> engine(new SdlMixerAudioEngine(kRate, kChannels));
    {
        std::lock_guard lock(currentMutex);
        currentEngine = engine.get();
        currentWeakEngine = engine;
    }
    mixer().ChannelFinished(&SdlMixerAudioEngine::onChannelFinished);
    return engine;
}

std::shared_ptr<AudioEngine> SdlMixerAudioEngine::open() {
    std::string error;
    if (auto engine = openDevice(error)) return engine;
    console("Sound: no audio device could be opened (" + error + "); the game stays silent.");
    return std::make_shared<RecordingAudioEngine>(wavDuration, 0.5, false);
}

SdlMixerAudioEngine::SdlMixerAudioEngine(int rate, int channels) : rate_(rate), channels_(channels) {
    silence_.assign(static_cast<std::size_t>(kChunkFrames) * channels_ * 2, 0);
    silenceChunk_ = mixer().QuickLoad_RAW(silence_.data(), static_cast<Uint32>(silence_.size()));
    channelCount_ = mixer().AllocateChannels(kFirstChannels);
    generations_.reset(new std::atomic<std::uint64_t>[kMaxChannels]);
    for (int i = 0; i < kMaxChannels; ++i) generations_[i] = 0;
    channelPlayers_.resize(kMaxChannels);
    mixer().ReserveChannels(kSpeechChannel + 1);
    mixer().GroupChannels(kSpeechChannel + 1, channelCount_ - 1, kSoundGroup);
}

SdlMixerAudioEngine::~SdlMixerAudioEngine() {
    {
        std::lock_guard lock(currentMutex);
        if (currentEngine == this) {
            currentEngine = nullptr;
            currentWeakEngine.reset();
        }
    }
    mixer().ChannelFinished(nullptr);
    mixer().HaltChannel(-1);
    mixer().CloseAudio();
    if (silenceChunk_) mixer().FreeChunk(silenceChunk_);
    decoded_.clear();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::shared_ptr<Mix_Chunk> SdlMixerAudioEngine::decoded(const std::filesystem::path& file, std::string& error) {
    std::lock_guard lock(mutex_);
    if (auto found = decoded_.find(file); found != decoded_.end()) return found->second;
    Mix_Chunk* chunk = mixer().LoadWAV(file.c_str());
    if (!chunk) {
        error = "Cannot load the sound " + file.filename().string() + ": " + Mix_GetError();
        return nullptr;
    }
    // The mixer's conversion leaves room to spare (twice the sound for a
    // mono file); the sound keeps only what it uses.
    if (chunk->allocated && chunk->alen > 0)
        if (auto* fitted = static_cast<Uint8*>(SDL_realloc(chunk->abuf, chunk->alen))) chunk->abuf = fitted;
    std::shared_ptr<Mix_Chunk> shared(chunk, mixer().FreeChunk);
    decoded_.emplace(file, shared);
    return shared;
}

std::shared_ptr<AudioPlayer> SdlMixerAudioEngine::makePlayer(const std::filesystem::path& file, std::string& error) {
    std::error_code sizeError;
    const auto size = std::filesystem::file_size(file, sizeError);
    if (!sizeError && size > streamingThreshold_) {
        // A file that cannot stream is decoded whole, as a short one.
        std::string streamError;
        if (const auto stream = WavStream::open(file, rate_, channels_, streamError))
            return std::make_shared<SdlMixerAudioPlayer>(file, nullptr, weak_from_this(), stream->duration());
    }
    auto chunk = decoded(file, error);
    if (!chunk) return nullptr;
    const double duration = static_cast<double>(chunk->alen) / (rate_ * channels_ * 2);
    return std::make_shared<SdlMixerAudioPlayer>(file, std::move(chunk), weak_from_this(), duration);
}

int SdlMixerAudioEngine::startChannel(Mix_Chunk* chunk, int loops, const std::shared_ptr<SdlMixerAudioPlayer>& player,
                                      std::unique_ptr<WavStream> stream) {
    std::lock_guard lock(mutex_);
    // The channel is chosen first and its generation moved on before the
    // sound starts, so that the end of an earlier sound on it is told apart.
    int channel = mixer().GroupAvailable(kSoundGroup);
    if (channel < 0 && channelCount_ < kMaxChannels) {
        const int before = channelCount_;
        channelCount_ = mixer().AllocateChannels(std::min(kMaxChannels, channelCount_ * 2));
        mixer().GroupChannels(before, channelCount_ - 1, kSoundGroup);
        channel = mixer().GroupAvailable(kSoundGroup);
    }
    if (channel < 0 || channel == kSpeechChannel) return -1;
    const std::uint64_t generation = ++generations_[channel];
    channelPlayers_[channel] = player;
    if (stream) {
        // The stream counts its passes; the channel loops silence for it to
        // fill. Its effect comes before the panning, which play() adds.
        stream->restart(loops);
        auto* tap = new StreamTap{std::move(stream), channel, generation, false};
        if (!mixer().RegisterEffect(channel, streamEffect, dropStream, tap)) {
            delete tap;
            channelPlayers_[channel].reset();
            return -1;
        }
        chunk = silenceChunk_;
        loops = -1;
    }
    if (mixer().PlayChannel(channel, chunk, loops) < 0) {
        mixer().UnregisterAllEffects(channel);
        channelPlayers_[channel].reset();
        return -1;
    }
    return channel;
}

void SdlMixerAudioEngine::releaseChannel(int channel) {
    std::lock_guard lock(mutex_);
    if (channel < 0 || channel >= kMaxChannels) return;
    ++generations_[channel];
    channelPlayers_[channel].reset();
    mixer().HaltChannel(channel);
}

void SdlMixerAudioEngine::onChannelFinished(int channel) {
    // The device's thread, with the device locked: note the channel's
    // generation and leave the rest to the main loop. The lock keeps the
    // engine from being torn down meanwhile (its destructor clears it first).
    if (channel < 0 || channel == kSpeechChannel || channel >= kMaxChannels) return;
    std::lock_guard lock(currentMutex);
    if (!currentEngine) return;
    postChannelFinished(channel, currentEngine->generations_[channel].load());
}

void SdlMixerAudioEngine::postChannelFinished(int channel, std::uint64_t generation) {
    std::weak_ptr<SdlMixerAudioEngine> weak = currentWeakEngine;
    RunLoop::main().post([weak, channel, generation] {
        if (auto self = weak.lock()) self->channelFinished(channel, generation);
    });
}

void SdlMixerAudioEngine::streamEffect(int, void* buffer, int length, void* data) {
    auto* tap = static_cast<StreamTap*>(data);
    if (tap->stream->read(static_cast<std::uint8_t*>(buffer), static_cast<std::size_t>(length)) || tap->ended) return;
    // The last pass is over: the main loop halts the channel and tells the
    // player, as for a decoded sound that ends.
    tap->ended = true;
    std::lock_guard lock(currentMutex);
    postChannelFinished(tap->channel, tap->generation);
}

void SdlMixerAudioEngine::channelFinished(int channel, std::uint64_t generation) {
    std::shared_ptr<SdlMixerAudioPlayer> player;
    {
        std::lock_guard lock(mutex_);
        if (channel >= kMaxChannels || generations_[channel].load() != generation) return;
        player = channelPlayers_[channel].lock();
        channelPlayers_[channel].reset();
        // A stream's channel still loops its silence.
        ++generations_[channel];
        mixer().HaltChannel(channel);
    }
    if (player && player->channel_ == channel) player->finished();
}

void SdlMixerAudioEngine::attachSpeech(std::shared_ptr<SpeechStream> stream) {
    std::lock_guard lock(mutex_);
    if (speech_ || !stream) return;
    speech_ = std::move(stream);
    speechTap_ = SpeechTap{speech_.get(), channels_, rate_};
    // The channel loops silence; the effect puts the speech in its place.
    mixer().RegisterEffect(
        kSpeechChannel,
        [](int, void* buffer, int length, void* data) {
            const auto* tap = static_cast<const SpeechTap*>(data);
            const auto frames = static_cast<std::size_t>(length) / (static_cast<std::size_t>(tap->channels) * 2);
            tap->stream->read(static_cast<std::int16_t*>(buffer), frames, tap->channels, tap->rate);
        },
        nullptr, &speechTap_);
    mixer().PlayChannel(kSpeechChannel, silenceChunk_, -1);
}

// Players

SdlMixerAudioPlayer::SdlMixerAudioPlayer(std::filesystem::path url, std::shared_ptr<Mix_Chunk> chunk,
                                         std::weak_ptr<SdlMixerAudioEngine> engine, double duration)
    : AudioPlayer(std::move(url)), chunk_(std::move(chunk)), engine_(std::move(engine)), duration_(duration) {}

SdlMixerAudioPlayer::~SdlMixerAudioPlayer() {
    const int channel = channel_.exchange(-1);
    if (channel >= 0)
        if (auto engine = engine_.lock()) engine->releaseChannel(channel);
}

bool SdlMixerAudioPlayer::play() {
    auto engine = engine_.lock();
    if (!engine) return false;
    const int channel = channel_;
    if (channel >= 0) {
        if (paused_.exchange(false)) mixer().Resume(channel);
        return true;
    }
    auto self = std::static_pointer_cast<SdlMixerAudioPlayer>(shared_from_this());
    std::unique_ptr<WavStream> stream;
    if (!chunk_) {
        std::string error;
        stream = WavStream::open(url(), engine->rate_, engine->channels_, error);
        if (!stream) return false;
    }
    const int started = engine->startChannel(chunk_.get(), numberOfLoops(), self, std::move(stream));
    if (started < 0) return false;
    channel_ = started;
    paused_ = false;
    mixer().Volume(started, static_cast<int>(std::lround(volume() * MIX_MAX_VOLUME)));
    applyPan(started, pan());
    return true;
}

void SdlMixerAudioPlayer::pause() {
    const int channel = channel_;
    if (channel < 0 || paused_) return;
    paused_ = true;
    mixer().Pause(channel);
}

void SdlMixerAudioPlayer::stop() {
    const int channel = channel_.exchange(-1);
    paused_ = false;
    if (channel < 0) return;
    if (auto engine = engine_.lock()) engine->releaseChannel(channel);
}

bool SdlMixerAudioPlayer::isPlaying() const { return channel_ >= 0 && !paused_; }

void SdlMixerAudioPlayer::volumeChanged(float volume) {
    const int channel = channel_;
    if (channel >= 0) mixer().Volume(channel, static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)));
}

void SdlMixerAudioPlayer::panChanged(float pan) {
    const int channel = channel_;
    if (channel >= 0) applyPan(channel, pan);
}

void SdlMixerAudioPlayer::applyPan(int channel, float pan) {
    // -1 is all left, +1 all right; the middle leaves both sides full.
    const auto left = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f - pan)));
    const auto right = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f + pan)));
    mixer().SetPanning(channel, left, right);
}

void SdlMixerAudioPlayer::finished() {
    channel_ = -1;
    paused_ = false;
    reportFinished(true);
}

}  // namespace platform::media
