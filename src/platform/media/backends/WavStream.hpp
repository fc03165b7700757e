#pragma once
// A PCM sound file read while it plays: a long sound (the mood music) costs
// a small buffer instead of its whole length decoded in memory. Blocks are
// converted to the device's format with the same conversion the mixer uses
// when it decodes a whole file, so the samples are the same.
//
// Only plain 16-bit PCM WAV files at the device's rate stream; `open` refuses
// anything else, and the caller decodes those whole.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct SDL_AudioCVT;

namespace platform::media {

class WavStream {
public:
    /// The file's sound in the device's format (signed 16-bit, native byte
    /// order, `rate` and `channels`); nothing, with `error` set, when the
    /// file cannot be read or is not a WAV file that can stream.
    static std::unique_ptr<WavStream> open(const std::filesystem::path& file, int rate, int channels,
                                           std::string& error);
    ~WavStream();
    WavStream(const WavStream&) = delete;
    WavStream& operator=(const WavStream&) = delete;

    /// The bytes of one pass through the sound in the device's format.
    std::size_t deviceBytes() const;
    /// Seconds of one pass.
    double duration() const;
    /// Plays the sound `loops` more times after the first pass (-1: without
    /// end), from its start.
    void restart(int loops);
    /// Fills `size` bytes with the next samples, and
    /// with silence after the last pass. False once the last pass has ended
    /// (or the file can no longer be read).
    bool read(std::uint8_t* out, std::size_t size);

private:
    WavStream() = default;
    bool rewind();
    /// Reads and converts the next block; false after the last pass.
    bool refill();

    std::FILE* file_ = nullptr;
    long dataOffset_ = 0;
    std::size_t dataBytes_ = 0;
    std::size_t position_ = 0;  // bytes of the data read in this pass
    int sourceChannels_ = 0;
    int deviceChannels_ = 0;
    int rate_ = 0;
    int loopsLeft_ = 0;
    bool ended_ = false;
    std::vector<std::uint8_t> buffer_;  // one block, converted in place
    std::size_t pendingAt_ = 0;         // converted bytes given out so far
    std::size_t pendingEnd_ = 0;
    std::unique_ptr<SDL_AudioCVT> conversion_;
};

}  // namespace platform::media
