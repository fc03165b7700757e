/*
 * Streams a 16-bit PCM WAV file in fixed blocks, each converted to the device's sample format.
 * open walks the RIFF chunks and keeps the fmt chunk's channel count. It notes where the data
 * chunk begins and how many whole frames it holds, bounds that by the file's real length, and
 * builds an SDL_AudioCVT from the file's layout to the device's at the same rate. read hands out
 * converted bytes from buffer_ and calls refill for a new block of up to kBlockFrames frames
 * whenever pendingAt_ reaches pendingEnd_. refill rewinds at the end of a pass while loops remain,
 * and restart resets the pass and the loop count; open calls it before returning.
 */
#include "platform/media/backends/WavStream.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace platform::media {

namespace {

// Assembles four bytes lowest first, the byte order of RIFF sizes and fields; e.g. bytes 10 00 00
// 00 give 16.
std::uint32_t little32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}
// The two-byte form of little32; e.g. bytes 01 00 give 1.
std::uint16_t little16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

// Source frames per block: this bounds each fread and, through the conversion's growth factor, the
// size of buffer_.
constexpr std::size_t kBlockFrames = 1024;

}  // namespace

// Every failure returns nullptr with `error` naming only the file's name, not its whole path.
std::unique_ptr<WavStream> WavStream::open(const std::filesystem::path& file, int rate, int channels,
                                           std::string& error) {
    const std::string name = file.filename().string();
    // The stream exists before any check, so its destructor closes the file on each early return
    // below.
    std::unique_ptr<WavStream> stream(new WavStream());
    stream->file_ = std::fopen(file.c_str(), "rb");
    if (!stream->file_) {
        error = "Cannot open the sound " + name;
        return nullptr;
    }
    // The 12-byte RIFF header: "RIFF", a size that is not checked, then "WAVE".
    std::uint8_t header[12];
    if (std::fread(header, 1, sizeof header, stream->file_) != sizeof header || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0) {
        error = "The sound " + name + " is no WAV file";
        return nullptr;
    }
    bool haveFormat = false;
    // Each chunk is a 4-byte id and a little-endian size. Running out of file before a data chunk
    // appears is reported as no sound data.
    for (;;) {
        std::uint8_t chunk[8];
        if (std::fread(chunk, 1, sizeof chunk, stream->file_) != sizeof chunk) {
            error = "The sound " + name + " has no sound data";
            return nullptr;
        }
        const std::uint32_t size = little32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            std::uint8_t format[16];
            // The first 16 bytes of fmt hold tag, channels, rate, byte rate, block align and bits.
            // Any longer fmt chunk has its extra bytes skipped below.
            if (size < sizeof format || std::fread(format, 1, sizeof format, stream->file_) != sizeof format) {
                error = "The sound " + name + " has a broken format";
                return nullptr;
            }
            // Offsets within fmt: tag at 0, channels at 2, rate at 4, bits at 14. Byte rate and
            // block align are not read.
            const int tag = little16(format);
            const int fileChannels = little16(format + 2);
            const auto fileRate = static_cast<int>(little32(format + 4));
            const int bits = little16(format + 14);
            // Only tag 1, 16 bits, one or two channels and exactly the device rate pass, because
            // the conversion built below changes channels and byte order but keeps the rate.
            if (tag != 1 || bits != 16 || fileRate != rate || fileChannels < 1 || fileChannels > 2) {
                error = "The sound " + name + " is not 16-bit PCM at the device's rate";
                return nullptr;
            }
            stream->sourceChannels_ = fileChannels;
            haveFormat = true;
            // Skips the rest of fmt plus the pad byte after an odd-sized chunk; e.g. size 18 skips
            // 2 bytes, and size 17 skips 1 + 1 = 2.
            if (std::fseek(stream->file_, static_cast<long>(size - sizeof format + (size & 1)), SEEK_CUR) != 0) {
                error = "The sound " + name + " is cut short";
                return nullptr;
            }
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Without the fmt chunk there is no frame size to cut the data into.
            if (!haveFormat) {
                error = "The sound " + name + " has its data before its format";
                return nullptr;
            }
            // The first sample byte, where rewind returns for each pass.
            stream->dataOffset_ = std::ftell(stream->file_);
            const std::size_t frameBytes = static_cast<std::size_t>(stream->sourceChannels_) * 2;
            // Drops a trailing partial frame; e.g. stereo (4-byte frames) with a size of 1001
            // keeps 1000.
            stream->dataBytes_ = size / frameBytes * frameBytes;
            break;
        } else if (std::fseek(stream->file_, static_cast<long>(size + (size & 1)), SEEK_CUR) != 0) {
            error = "The sound " + name + " is cut short";
            return nullptr;
        }
    }
    // What remains of the file bounds what it can give.
    std::fseek(stream->file_, 0, SEEK_END);
    const long end = std::ftell(stream->file_);
    // A data offset beyond the end means the header promised data the file does not hold.
    if (end < stream->dataOffset_) {
        error = "The sound " + name + " is cut short";
        return nullptr;
    }
    const std::size_t frameBytes = static_cast<std::size_t>(stream->sourceChannels_) * 2;
    // The header's size is trimmed to whole frames actually present; e.g. a claimed 100000 bytes
    // with 4002 stereo bytes after the offset leaves 4000.
    stream->dataBytes_ = std::min(stream->dataBytes_, static_cast<std::size_t>(end - stream->dataOffset_) / frameBytes * frameBytes);

    stream->rate_ = rate;
    stream->deviceChannels_ = channels;
    stream->conversion_ = std::make_unique<SDL_AudioCVT>();
    // The source is little-endian 16-bit as stored, the target native 16-bit with the device's
    // channels. Both sides use the same rate.
    if (SDL_BuildAudioCVT(stream->conversion_.get(), AUDIO_S16LSB, static_cast<Uint8>(stream->sourceChannels_), rate,
                          AUDIO_S16SYS, static_cast<Uint8>(channels), rate) < 0) {
        error = "The sound " + name + " cannot be converted: " + SDL_GetError();
        return nullptr;
    }
    // buffer_ holds one raw block that is then converted in place, so it is sized by len_mult, the
    // factor SDL gives for the data's growth. The max with 1 keeps at least a raw block.
    stream->buffer_.resize(kBlockFrames * frameBytes * static_cast<std::size_t>(std::max(1, stream->conversion_->len_mult)));
    // Zero loops: one pass. ended_ comes out set when there is nothing to play.
    stream->restart(0);
    return stream;
}

WavStream::~WavStream() {
    if (file_) std::fclose(file_);
}

std::size_t WavStream::deviceBytes() const {
    // Counts source frames, then bytes per device frame; e.g. 4000 stereo bytes are 1000 frames,
    // which give 2000 bytes on a mono device. Loops are not counted.
    return dataBytes_ / (static_cast<std::size_t>(sourceChannels_) * 2) * static_cast<std::size_t>(deviceChannels_) * 2;
}

double WavStream::duration() const {
    // Frames divided by the rate; e.g. 176400 stereo bytes at 44100 give 1.0 second.
    return static_cast<double>(dataBytes_) / (static_cast<double>(rate_) * sourceChannels_ * 2);
}

void WavStream::restart(int loops) {
    // Any count below -1 is taken as -1, endless.
    loopsLeft_ = loops < -1 ? -1 : loops;
    ended_ = !rewind();
}

bool WavStream::rewind() {
    position_ = 0;
    pendingAt_ = pendingEnd_ = 0;
    // False for empty data or a failed seek, so an empty sound ends at once instead of rewinding
    // for ever.
    return dataBytes_ > 0 && std::fseek(file_, dataOffset_, SEEK_SET) == 0;
}

bool WavStream::refill() {
    const std::size_t sourceFrame = static_cast<std::size_t>(sourceChannels_) * 2;
    // At the end of a pass, a loopsLeft_ of 0 stops the stream; otherwise it rewinds. -1 is never
    // decremented, so it loops without end.
    if (position_ >= dataBytes_) {
        if (loopsLeft_ == 0 || !rewind()) return false;
        if (loopsLeft_ > 0) --loopsLeft_;
    }
    // Whole blocks from the start of the data, as the conversion of the
    // whole file would meet them: its vector units and its single-sample
    // steps then fall on the same samples.
    const std::size_t frames = std::min((dataBytes_ - position_) / sourceFrame, kBlockFrames);
    // Reads at most the rest of the pass and at most one block. A short read keeps only its whole
    // frames.
    const std::size_t got = std::fread(buffer_.data(), 1, frames * sourceFrame, file_) / sourceFrame;
    if (got == 0) return false;  // the file shrank under us
    position_ += got * sourceFrame;
    SDL_AudioCVT& conversion = *conversion_;
    conversion.buf = buffer_.data();
    // len is the raw byte count. SDL converts buf in place and leaves the result's length in
    // len_cvt; when no conversion is needed, len_cvt stays equal to len and the raw bytes are
    // served as they are.
    conversion.len = static_cast<int>(got * sourceFrame);
    conversion.len_cvt = conversion.len;
    if (conversion.needed && SDL_ConvertAudio(&conversion) < 0) return false;
    pendingAt_ = 0;
    pendingEnd_ = static_cast<std::size_t>(conversion.len_cvt);
    return true;
}

bool WavStream::read(std::uint8_t* out, std::size_t size) {
    std::size_t filled = 0;
    // Copies from the converted window and refills it when empty. A failed refill sets ended_,
    // which holds until restart.
    while (filled < size && !ended_) {
        if (pendingAt_ == pendingEnd_ && !refill()) {
            ended_ = true;
            break;
        }
        const std::size_t take = std::min(size - filled, pendingEnd_ - pendingAt_);
        std::memcpy(out + filled, buffer_.data() + pendingAt_, take);
        pendingAt_ += take;
        filled += take;
    }
    // Zeroes the rest of `out`, so the caller gets silence after the end rather than stale bytes.
    if (filled < size) std::memset(out + filled, 0, size - filled);
    // A read that exactly uses up the last pass still returns true; the following read then finds
    // refill failing and returns false.
    return !ended_;
}

}  // namespace platform::media
