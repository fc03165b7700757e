/*
 * Tests SpeechStream, which buffers pushed 16-bit mono samples at its own rate, reads them out at
 * the device's rate and channel count, and runs each end mark once playback has passed it. Every
 * push and mark carries the epoch it was started under, so clear() can turn away stale work.
 */
#include <vector>

#include <gtest/gtest.h>

#include "platform/media/backends/SpeechStream.hpp"

using platform::media::SpeechStream;

TEST(SpeechStream, ResamplesToTheDeviceAndRunsEachEndMarkOnceItsSamplesArePlayed) {
    SpeechStream stream(22050);
    const std::vector<std::int16_t> first{0, 1000, 2000, 3000};
    stream.push(first.data(), first.size(), stream.epoch());
    int played = 0;
    stream.markEnd([&] { ++played; }, stream.epoch());
    const std::vector<std::int16_t> second{4000, 4000};
    stream.push(second.data(), second.size(), stream.epoch());
    stream.markEnd([&] { played += 10; }, stream.epoch());

    // Twice the rate, two channels: every sample and the point between it
    // and the next, on both sides.
    std::vector<std::int16_t> out(2 * 6);
    // Six output frames reach input position 2.5, so the 3000 before the first mark has not been
    // played yet.
    stream.read(out.data(), 6, 2, 44100);
    EXPECT_EQ(out, (std::vector<std::int16_t>{0, 0, 500, 500, 1000, 1000, 1500, 1500, 2000, 2000, 2500, 2500}));
    EXPECT_EQ(played, 0);
    // These two frames are 3000 and 3500, which finish the first chunk and run its mark.
    stream.read(out.data(), 2, 2, 44100);
    EXPECT_EQ(played, 1);
    stream.read(out.data(), 6, 2, 44100);
    EXPECT_EQ(played, 11);
    EXPECT_TRUE(stream.isEmpty());
    // Nothing left: silence.
    stream.read(out.data(), 6, 2, 44100);
    EXPECT_EQ(out, std::vector<std::int16_t>(12, 0));
}

TEST(SpeechStream, ClearingSilencesAtOnceAndDropsTheEndMarks) {
    SpeechStream stream(44100);
    const std::vector<std::int16_t> samples(1000, 1234);
    const auto before = stream.epoch();
    stream.push(samples.data(), samples.size(), before);
    bool played = false;
    stream.markEnd([&] { played = true; }, before);
    std::vector<std::int16_t> out(10);
    stream.setPaused(true);
    stream.read(out.data(), 10, 1, 44100);
    EXPECT_EQ(out, std::vector<std::int16_t>(10, 0));
    stream.setPaused(false);
    stream.read(out.data(), 10, 1, 44100);
    EXPECT_EQ(out, std::vector<std::int16_t>(10, 1234));
    stream.clear();
    EXPECT_TRUE(stream.isEmpty());
    // Work begun before the clear no longer gets through.
    EXPECT_FALSE(stream.push(samples.data(), samples.size(), before));
    EXPECT_FALSE(stream.markEnd([&] { played = true; }, before));
    stream.read(out.data(), 10, 1, 44100);
    EXPECT_EQ(out, std::vector<std::int16_t>(10, 0));
    EXPECT_TRUE(stream.isEmpty());
    EXPECT_FALSE(played);
}
