#pragma once
// The program's sound and speech engines, opened when the program is ready
// for them rather than before its window shows anything.
//
// Opening a sound device can take a long time (a sound server tried, then
// the sound card; the speech library reading its voices). `install` puts
// stand-ins in the place of the program's engines at once; the real ones
// come from the opener, which runs once: on a thread of its own after
// `openInBackground`, or on the first thread that needs an engine before
// that. A stand-in hands every request to the real engine; one that comes
// while the opening is under way waits for it. So players and synthesizers
// made at any time play on the device, and nothing is lost.
//
//   auto media = DeferredMedia::install(openTheDevices);
//   ... show the first frame ...
//   media->openInBackground([] { /* on the main loop: the engines are in */ });

#include <functional>
#include <memory>
#include <thread>

#include "platform/media/AudioPlayer.hpp"
#include "platform/media/SpeechSynthesizer.hpp"

namespace platform::media {

struct MediaEngines {
    std::shared_ptr<AudioEngine> audio;
    std::shared_ptr<SpeechEngine> speech;
};

class DeferredMedia {
public:
    /// Opens the real engines; runs once, on any thread. An engine it does
    /// not give stays the silent one.
    using Opener = std::function<MediaEngines()>;

    /// Installs the stand-ins as the program's engines (audioEngine(),
    /// speechEngine()).
    static std::unique_ptr<DeferredMedia> install(Opener open);
    /// Waits for an opening under way on the background thread.
    ~DeferredMedia();
    DeferredMedia(const DeferredMedia&) = delete;
    DeferredMedia& operator=(const DeferredMedia&) = delete;

    /// Starts the opening on a thread of its own (the first call only);
    /// `ready` runs on the main loop once the real engines are installed,
    /// also when a stand-in's user opened them first.
    void openInBackground(std::function<void()> ready);
    /// The real engines, opened on this thread if nobody has started to;
    /// waits for an opening under way.
    MediaEngines engines();

    struct State;  // shared with the stand-ins

private:
    explicit DeferredMedia(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace platform::media
