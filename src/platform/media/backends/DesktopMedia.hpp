#pragma once
// The program's sound and speech on the desktop's device: SDL2_mixer for
// sounds and music, espeak-ng for speech through the same mixer. Without a
// device the program stays silent after one console line.

#include "platform/media/DeferredMedia.hpp"

namespace platform::media {

/// Opens the device and sets up speech on it (slow: a sound server is
/// tried, then the sound card, and espeak-ng reads its voices). The
/// program hands it to DeferredMedia, so that it runs after the first frame.
MediaEngines openDesktopMedia();

}  // namespace platform::media
