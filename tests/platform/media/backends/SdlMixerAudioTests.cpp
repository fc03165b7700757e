#include <cstdlib>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include <thread>

#include "platform/Console.hpp"
#include "platform/RunLoop.hpp"
#include "platform/media/RecordingAudio.hpp"
#include "platform/media/backends/SdlMixerAudio.hpp"
#include "support/EnvironmentVariable.hpp"
#include "support/TemporaryDirectory.hpp"

using namespace platform::media;

namespace {
// A mono 16-bit WAV of `frames` samples at 22050 Hz.
void writeWav(const std::filesystem::path& path, std::uint32_t frames) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    u32(36 + frames * 2);
    out << "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(22050), u32(44100), u16(2), u16(16);
    out << "data";
    u32(frames * 2);
    for (std::uint32_t i = 0; i < frames; ++i) u16(static_cast<std::uint16_t>((i % 50) * 100));
}
}  // namespace

TEST(SdlMixerAudio, WithoutADeviceTheGameIsSilentAfterOneConsoleLine) {
    EnvironmentVariable driver("SDL_AUDIODRIVER", "no-such-driver");
    TemporaryDirectory folder;
    writeWav(folder.path() / "tick.wav", 6615);
    platform::ConsoleCapture console;
    auto engine = SdlMixerAudioEngine::open();
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_TRUE(console.contains("no audio device"));
    ASSERT_FALSE(std::dynamic_pointer_cast<SdlMixerAudioEngine>(engine));
    std::string error;
    auto player = engine->makePlayer(folder.path() / "tick.wav", error);
    ASSERT_TRUE(player);
    EXPECT_DOUBLE_EQ(player->duration(), 0.3);  // the length of the file
    EXPECT_TRUE(player->play());
}

TEST(SdlMixerAudio, DecodesEachFileOnceAndPlaysOnTheDevice) {
    EnvironmentVariable driver("SDL_AUDIODRIVER", "dummy");
    TemporaryDirectory folder;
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
    EXPECT_NE(error.find("broken.wav"), std::string::npos);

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
    auto guard = loop.scheduleTimer(10.0, false, [&](platform::Timer&) { loop.quit(); });
    loop.run();
    guard->invalidate();
    EXPECT_EQ(listener->finished, 1);
    EXPECT_EQ(listener->thread, std::this_thread::get_id());
    EXPECT_FALSE(player->isPlaying());
}
