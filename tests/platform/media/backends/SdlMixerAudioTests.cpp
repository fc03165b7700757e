/*
 * Checks the SDL_mixer audio engine and its WAV streaming. Each test picks an SDL driver through
 * SDL_AUDIODRIVER, which is scoped to the test. WAV files are written into a temporary directory.
 * Without a device, opening falls back to a silent engine after one console line. With the dummy
 * driver, sounds are decoded and played, and their ends are reported on the main loop. Streamed
 * reads must match Mix_LoadWAV's decoding byte for byte, and files the streamer cannot take are
 * refused with their name.
 */
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include <thread>

#include "platform/Console.hpp"
#include "platform/RunLoop.hpp"
#include "platform/media/RecordingAudio.hpp"
#include "platform/media/backends/SdlMixerAudio.hpp"
#include "platform/media/backends/WavStream.hpp"
#include "support/EnvironmentVariable.hpp"
#include "support/TemporaryDirectory.hpp"

using namespace platform::media;

namespace {
// A 16-bit WAV of `frames` frames; the samples run through a saw tooth
// unless `sample` gives them.
void writeWav(const std::filesystem::path& path, std::uint32_t frames, std::uint32_t rate = 22050,
              std::uint16_t channels = 1, std::int16_t (*sample)(std::uint32_t) = nullptr) {
    // Writes a 44-byte header: RIFF size (36 + data), then a 16-byte PCM fmt chunk (format 1,
    // channels, rate, bytes per second, bytes per frame, 16 bits), then the data chunk. For
    // example, 22050 mono frames make 44100 data bytes.
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t bytes = frames * channels * 2;
    out << "RIFF";
    u32(36 + bytes);
    out << "WAVEfmt ";
    u32(16), u16(1), u16(channels), u32(rate), u32(rate * channels * 2), u16(static_cast<std::uint16_t>(channels * 2)),
        u16(16);
    out << "data";
    u32(bytes);
    // The default saw tooth runs 0, 100, … 4900 and repeats every 50 samples.
    for (std::uint32_t i = 0; i < frames * channels; ++i)
        u16(static_cast<std::uint16_t>(sample ? sample(i) : static_cast<std::int16_t>((i % 50) * 100)));
}
}  // namespace

TEST(SdlMixerAudio, WithoutADeviceTheGameIsSilentAfterOneConsoleLine) {
    // A driver name SDL cannot find makes opening the device fail.
    EnvironmentVariable driver("SDL_AUDIODRIVER", "no-such-driver");
    TemporaryDirectory folder;
    writeWav(folder.path() / "tick.wav", 6615);
    platform::ConsoleCapture console;
    auto engine = SdlMixerAudioEngine::open();
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_TRUE(console.contains("no audio device"));
    // The engine returned is a fallback, not an SdlMixerAudioEngine, yet it still makes players.
    ASSERT_FALSE(std::dynamic_pointer_cast<SdlMixerAudioEngine>(engine));
    std::string error;
    auto player = engine->makePlayer(folder.path() / "tick.wav", error);
    ASSERT_TRUE(player);
    // 6615 frames at 22050 Hz are 0.3 s, read from the file's header.
    EXPECT_DOUBLE_EQ(player->duration(), 0.3);  // the length of the file
    EXPECT_TRUE(player->play());
}

TEST(SdlMixerAudio, DecodesEachFileOnceAndPlaysOnTheDevice) {
    EnvironmentVariable driver("SDL_AUDIODRIVER", "dummy");
    TemporaryDirectory folder;
    // 22050 frames at 22050 Hz give the one-second length checked at 742.
    writeWav(folder.path() / "tone.wav", 22050);
    std::ofstream(folder.path() / "broken.wav") << "not a sound";
    std::string error;
    auto engine = SdlMixerAudioEngine::openDevice(error);
    ASSERT_TRUE(engine) << error;

    auto first = engine->makePlayer(folder.path() / "tone.wav", error);
    auto second = engine->makePlayer(folder.path() / "tone.wav", error);
    ASSERT_TRUE(first && second);
    EXPECT_NEAR(first->duration(), 1.0, 0.01);
    EXPECT_FALSE(engine->makePlayer(folder.path() / "broken.wav", error));
    // A file that does not decode yields no player, and the error names the file.
    EXPECT_NE(error.find("broken.wav"), std::string::npos);

    // -1 loops forever. The checks that follow show that pause and play toggle `isPlaying` and
    // that stop ends both players.
    first->setNumberOfLoops(-1);
    EXPECT_TRUE(first->play());
    EXPECT_TRUE(second->play());
    EXPECT_TRUE(first->isPlaying());
    first->setVolume(0.25f);
    first->pause();
    EXPECT_FALSE(first->isPlaying());
    EXPECT_TRUE(first->play());
    EXPECT_TRUE(first->isPlaying());
    first->stop();
    second->stop();
    EXPECT_FALSE(first->isPlaying());
    EXPECT_FALSE(second->isPlaying());
}

TEST(SdlMixerAudio, ASoundThatPlayedToItsEndSaysSoOnTheMainLoop) {
    EnvironmentVariable driver("SDL_AUDIODRIVER", "dummy");
    TemporaryDirectory folder;
    writeWav(folder.path() / "blip.wav", 441);  // 20 ms
    std::string error;
    auto engine = SdlMixerAudioEngine::openDevice(error);
    ASSERT_TRUE(engine) << error;
    struct Listener : AudioPlayerDelegate {
        int finished = 0;
        std::thread::id thread;
        void audioPlayerDidFinishPlaying(AudioPlayer&, bool successfully) override {
            EXPECT_TRUE(successfully);
            ++finished;
            thread = std::this_thread::get_id();
            platform::RunLoop::main().quit();
        }
    };
    auto listener = std::make_shared<Listener>();
    auto player = engine->makePlayer(folder.path() / "blip.wav", error);
    ASSERT_TRUE(player);
    player->setDelegate(listener);
    ASSERT_TRUE(player->play());
    // The device plays in real time; give up after a generous while.
    auto& loop = platform::RunLoop::main();
    // The blip takes real time on the dummy device. This timer ends the run if no end report quits
    // the loop first.
    auto guard = loop.scheduleTimer(10.0, false, [&](platform::Timer&) { loop.quit(); });
    loop.run();
    guard->invalidate();
    EXPECT_EQ(listener->finished, 1);
    EXPECT_EQ(listener->thread, std::this_thread::get_id());
    EXPECT_FALSE(player->isPlaying());
}

namespace {
// Samples over the whole range, extremes included, in no simple pattern.
std::int16_t scattered(std::uint32_t i) {
    // Index 0 and every multiple of 97 give -32768. Other multiples of 89 give 32767. The rest
    // take the upper bits of a wrapped product.
    if (i % 97 == 0) return -32768;
    if (i % 89 == 0) return 32767;
    return static_cast<std::int16_t>((i * 2654435761u) >> 16);
}
}  // namespace

// A long sound is read while it plays; what the device gets must be what
// the mixer's own decoding of the whole file gives, pass after pass.
TEST(SdlMixerAudio, AStreamedSoundGivesTheSamplesOfTheDecodedOne) {
    EnvironmentVariable driver("SDL_AUDIODRIVER", "dummy");
    TemporaryDirectory folder;
    std::string error;
    auto engine = SdlMixerAudioEngine::openDevice(error);
    ASSERT_TRUE(engine) << error;
    for (const std::uint16_t channels : {std::uint16_t{1}, std::uint16_t{2}}) {
        SCOPED_TRACE(channels);
        const auto file = folder.path() / ("long" + std::to_string(channels) + ".wav");
        // The file is written at the device rate, so no resampling should make the two decodings
        // differ. Lengths of 5001 frames do not fall on block edges.
        writeWav(file, 5001, static_cast<std::uint32_t>(engine->deviceRate()), channels, scattered);
        Mix_Chunk* decoded = Mix_LoadWAV(file.c_str());
        ASSERT_TRUE(decoded) << Mix_GetError();
        // The bytes SDL_mixer decodes from the whole file, in the device's format, are the
        // reference.
        const std::vector<std::uint8_t> expected(decoded->abuf, decoded->abuf + decoded->alen);
        Mix_FreeChunk(decoded);

        auto stream = WavStream::open(file, engine->deviceRate(), engine->deviceChannels(), error);
        ASSERT_TRUE(stream) << error;
        ASSERT_EQ(stream->deviceBytes(), expected.size());
        EXPECT_NEAR(stream->duration(), 5001.0 / engine->deviceRate(), 1e-9);
        // Two passes, read in blocks that do not divide a pass, then silence.
        stream->restart(1);
        const std::size_t frame = static_cast<std::size_t>(engine->deviceChannels()) * 2;
        // Room for two passes plus 300 frames. The 0xAA fill shows any byte the stream left
        // unwritten, since silence must be written as 0.
        std::vector<std::uint8_t> got(2 * expected.size() + 300 * frame, 0xAA);
        std::size_t at = 0;
        bool more = true;
        while (more && at < got.size()) {
            // 777 frames per read do not divide 5001, so passes end in the middle of a block. The
            // last read is shortened to the space left.
            const std::size_t block = std::min<std::size_t>(got.size() - at, 777 * frame);
            more = stream->read(got.data() + at, block);
            at += block;
        }
        // `read` returns false once the passes are used up, which ends the loop before the buffer
        // is full.
        EXPECT_FALSE(more);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin()));
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin() + static_cast<long>(expected.size())));
        // Everything after the two passes up to the last byte read must be written silence.
        EXPECT_TRUE(std::all_of(got.begin() + static_cast<long>(2 * expected.size()), got.begin() + static_cast<long>(at),
                                [](std::uint8_t b) { return b == 0; }));
        // Without end, it comes round again.
        stream->restart(-1);
        // One pass plus one frame. The extra frame must equal the file's first frame, showing that
        // an endless stream wraps around.
        std::vector<std::uint8_t> endless(expected.size() + frame);
        EXPECT_TRUE(stream->read(endless.data(), endless.size()));
        EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + static_cast<long>(frame),
                               endless.begin() + static_cast<long>(expected.size())));
    }
}

TEST(SdlMixerAudio, OnlyPlainPcmAtTheDeviceRateStreams) {
    TemporaryDirectory folder;
    const auto dir = folder.path();
    writeWav(dir / "slow.wav", 100, 22050);
    std::ofstream(dir / "text.wav") << "not a sound at all";
    {
        std::ofstream cut(dir / "cut.wav", std::ios::binary);
        // The length is given explicitly because the header holds zero bytes.
        cut << std::string("RIFF\x10\0\0\0WAVEfmt \x10\0\0\0\x01\0", 22);  // the format cut short
    }
    writeWav(dir / "good.wav", 100, 44100);
    std::string bytes;
    {
        std::ifstream in(dir / "good.wav", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string eightBit = bytes;
    eightBit[34] = 8;  // bits per sample
    std::ofstream(dir / "eight.wav", std::ios::binary) << eightBit;
    std::string noFormat = bytes;
    noFormat.replace(12, 4, "junk");
    std::ofstream(dir / "noformat.wav", std::ios::binary) << noFormat;

    for (const char* name : {"slow.wav", "text.wav", "cut.wav", "eight.wav", "noformat.wav", "missing.wav"}) {
        std::string error;
        EXPECT_FALSE(WavStream::open(dir / name, 44100, 2, error)) << name;
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
    std::string error;
    // good.wav is mono at 44100 Hz and still opens for a stereo device, so only the rate must
    // match.
    EXPECT_TRUE(WavStream::open(dir / "good.wav", 44100, 2, error)) << error;
}

TEST(SdlMixerAudio, AStreamedSoundPlaysItsPassesAndSaysItEndedOnTheMainLoop) {
    EnvironmentVariable driver("SDL_AUDIODRIVER", "dummy");
    TemporaryDirectory folder;
    std::string error;
    auto engine = SdlMixerAudioEngine::openDevice(error);
    ASSERT_TRUE(engine) << error;
    // With a threshold of zero, even this short file is not below it.
    engine->setStreamingThreshold(0);
    writeWav(folder.path() / "pad.wav", 2205, static_cast<std::uint32_t>(engine->deviceRate()));  // 50 ms
    struct Listener : AudioPlayerDelegate {
        int finished = 0;
        void audioPlayerDidFinishPlaying(AudioPlayer&, bool successfully) override {
            EXPECT_TRUE(successfully);
            ++finished;
            platform::RunLoop::main().quit();
        }
    };
    auto listener = std::make_shared<Listener>();
    auto player = engine->makePlayer(folder.path() / "pad.wav", error);
    ASSERT_TRUE(player) << error;
    EXPECT_NEAR(player->duration(), 0.05, 1e-9);
    player->setDelegate(listener);
    // Two loops make three passes, but only one end report is expected.
    player->setNumberOfLoops(2);
    ASSERT_TRUE(player->play());
    // A pause right after the start, then a resume, must still lead to a normal end.
    player->pause();
    EXPECT_FALSE(player->isPlaying());
    ASSERT_TRUE(player->play());
    EXPECT_TRUE(player->isPlaying());
    auto& loop = platform::RunLoop::main();
    auto guard = loop.scheduleTimer(10.0, false, [&](platform::Timer&) { loop.quit(); });
    loop.run();
    guard->invalidate();
    EXPECT_EQ(listener->finished, 1);
    EXPECT_FALSE(player->isPlaying());
    // It plays again from the start, and a stop ends it without a report.
    ASSERT_TRUE(player->play());
    player->stop();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(listener->finished, 1);
}
