#include "platform/media/DeferredMedia.hpp"

#include <mutex>

#include "platform/RunLoop.hpp"
#include "platform/media/RecordingAudio.hpp"
#include "platform/media/RecordingSpeech.hpp"

namespace platform::media {

struct DeferredMedia::State {
    Opener opener;
    std::once_flag once;
    MediaEngines engines;

    const MediaEngines& open() {
        std::call_once(once, [this] {
            MediaEngines opened = opener();
            // An opener that leaves an engine out gets the silent recording one here, so neither
            // engine is null once this returns.
            if (!opened.audio) opened.audio = std::make_shared<RecordingAudioEngine>(nullptr, 0.5, false);
            if (!opened.speech) opened.speech = std::make_shared<RecordingSpeechEngine>();
            // Whoever asks from now on gets the real engines directly.
            setAudioEngine(opened.audio);
            setSpeechEngine(opened.speech);
            engines = std::move(opened);
            // Dropping the opener frees whatever it captured, since it is not called again.
            opener = nullptr;
        });
        return engines;
    }
};

namespace {

class StandInAudioEngine final : public AudioEngine {
public:
    explicit StandInAudioEngine(std::shared_ptr<DeferredMedia::State> state) : state_(std::move(state)) {}
    std::shared_ptr<AudioPlayer> makePlayer(const std::filesystem::path& file, std::string& error) override {
        return state_->open().audio->makePlayer(file, error);
    }

private:
    std::shared_ptr<DeferredMedia::State> state_;
};

class StandInSpeechEngine final : public SpeechEngine {
public:
    explicit StandInSpeechEngine(std::shared_ptr<DeferredMedia::State> state) : state_(std::move(state)) {}
    std::vector<SpeechVoice> speechVoices() override { return state_->open().speech->speechVoices(); }
    std::optional<SpeechVoice> voiceWithLanguage(const std::string& language) override {
        return state_->open().speech->voiceWithLanguage(language);
    }
    std::shared_ptr<SpeechSynthesizer> makeSynthesizer() override { return state_->open().speech->makeSynthesizer(); }

private:
    std::shared_ptr<DeferredMedia::State> state_;
};

}  // namespace

std::unique_ptr<DeferredMedia> DeferredMedia::install(Opener open) {
    auto state = std::make_shared<State>();
    state->opener = std::move(open);
    setAudioEngine(std::make_shared<StandInAudioEngine>(state));
    setSpeechEngine(std::make_shared<StandInSpeechEngine>(state));
    return std::unique_ptr<DeferredMedia>(new DeferredMedia(std::move(state)));
}

DeferredMedia::~DeferredMedia() {
    if (thread_.joinable()) thread_.join();
}

void DeferredMedia::openInBackground(std::function<void()> ready) {
    // Only the first call starts a thread; later calls are ignored, and so is their `ready`
    // callback.
    if (thread_.joinable()) return;
    thread_ = std::thread([state = state_, ready = std::move(ready)]() mutable {
        state->open();
        if (ready) RunLoop::main().post(std::move(ready));
    });
}

MediaEngines DeferredMedia::engines() { return state_->open(); }

}  // namespace platform::media
