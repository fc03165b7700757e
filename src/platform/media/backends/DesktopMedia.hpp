#pragma once
// Puts the program's sound and speech on the desktop's device: SDL2_mixer
// for sounds and music, espeak-ng for speech through the same mixer. Call
// once at launch, before the first sound; without a device the program
// stays silent after one console line.

namespace platform::media {

void installDesktopMedia();

}  // namespace platform::media
