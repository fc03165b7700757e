/*
 * Opens the mixer audio engine and then speech on top of it, and returns both together.
 */
#include "platform/media/backends/DesktopMedia.hpp"

#include "platform/media/backends/EspeakSpeech.hpp"
#include "platform/media/backends/SdlMixerAudio.hpp"

namespace platform::media {

MediaEngines openDesktopMedia() {
    auto audio = SdlMixerAudioEngine::open();
    // Speech comes second because it needs the audio engine to play through.
    auto speech = EspeakSpeechEngine::open(audio);
    return {std::move(audio), std::move(speech)};
}

}  // namespace platform::media
