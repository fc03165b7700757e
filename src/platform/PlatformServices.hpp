#pragma once
// The platform's own services the program's objects work with, as one set
// the composition root hands down: the settings store, the audio and speech
// engines, the image lookup, the text measurer, the screen reader's state
// and the clock. An empty member leaves what is in place (the standard
// store, the recording engines, the built-in defaults, the clock the main
// run loop has).

#include <memory>
#include <optional>

namespace platform {

class Clock;
class ImageLookup;
class SettingsStore;
class TextMeasurer;
namespace media {
class AudioEngine;
class SpeechEngine;
}  // namespace media

struct PlatformServices {
    /// Not owned; it outlives everything made with it.
    SettingsStore* settings = nullptr;
    std::shared_ptr<media::AudioEngine> audio;
    std::shared_ptr<media::SpeechEngine> speech;
    std::shared_ptr<ImageLookup> images;
    std::shared_ptr<TextMeasurer> text;
    /// Whether the screen reader runs when the services are put in place.
    std::optional<bool> screenReaderRunning;
    std::shared_ptr<Clock> clock;
};

}  // namespace platform
