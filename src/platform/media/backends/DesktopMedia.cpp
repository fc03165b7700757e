#include "platform/media/backends/DesktopMedia.hpp"

#include "platform/media/AudioPlayer.hpp"
#include "platform/media/SpeechSynthesizer.hpp"
#include "platform/media/backends/EspeakSpeech.hpp"
#include "platform/media/backends/SdlMixerAudio.hpp"

namespace platform::media {

void installDesktopMedia() {
    auto audio = SdlMixerAudioEngine::open();
    setAudioEngine(audio);
    setSpeechEngine(EspeakSpeechEngine::open(audio));
}

}  // namespace platform::media
