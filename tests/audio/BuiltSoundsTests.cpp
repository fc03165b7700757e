// Checks of the sounds the build synthesises: every effect and mood finds
// its file, each file is a sound and not silence, one-shot sounds start and
// end near zero, and the loops join their end to their start without a
// click, judged against the sound's own sample-to-sample movement.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "audio/AudioFileLookup.hpp"
#include "audio/MoodAudioPlayer.hpp"
#include "audio/SoundEffect.hpp"

namespace {
struct Wav {
    int rate = 0;
    std::vector<std::int16_t> samples;
};

// A 16-bit mono PCM WAV file; empty samples when the file is anything else.
Wav readWav(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::error_code error;
    std::vector<char> bytes(std::filesystem::file_size(path, error));
    if (error || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return {};
    Wav wav;
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return wav;
    auto u32 = [&](std::size_t at) { std::uint32_t v; std::memcpy(&v, bytes.data() + at, 4); return v; };
    auto u16 = [&](std::size_t at) { std::uint16_t v; std::memcpy(&v, bytes.data() + at, 2); return v; };
    bool pcm16mono = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::uint32_t size = u32(at + 4);
        if (at + 8 + size > bytes.size()) break;
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0) {
            pcm16mono = u16(at + 8) == 1 && u16(at + 10) == 1 && u16(at + 22) == 16;
            wav.rate = static_cast<int>(u32(at + 12));
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0 && pcm16mono) {
            wav.samples.resize(size / 2);
            std::memcpy(wav.samples.data(), bytes.data() + at + 8, wav.samples.size() * 2);
        }
        at += 8 + size + (size & 1);
    }
    return wav;
}

int peakOf(const std::vector<std::int16_t>& s) {
    int peak = 0;
    for (auto v : s) peak = std::max(peak, std::abs(int(v)));
    return peak;
}

// The value below which the given share of the list lies.
int percentile(std::vector<int> values, double share) {
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(share * (values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

// How far the sound jumps, and how sharply it turns, where its end runs
// into its start, against the 99.9th percentile inside the sound.
void expectSeamless(const std::vector<std::int16_t>& s) {
    const std::size_t n = s.size();
    std::vector<int> steps, turns;
    steps.reserve(n);
    turns.reserve(n);
    for (std::size_t i = 1; i < n; ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
    for (std::size_t i = 2; i < n; ++i) turns.push_back(std::abs((s[i] - s[i - 1]) - (s[i - 1] - s[i - 2])));
    const int seamStep = std::abs(s[0] - s[n - 1]);
    const int seamTurn = std::abs((s[0] - s[n - 1]) - (s[n - 1] - s[n - 2]));
    EXPECT_LE(seamStep, percentile(steps, 0.999));
    EXPECT_LE(seamTurn, percentile(turns, 0.999));
}
}  // namespace

TEST(BuiltSounds, EveryEffectAndMoodHasASoundThatLoopsCleanlyWhereItLoops) {
#ifndef QLM_BUILT_SOUNDS_DIR
    GTEST_SKIP() << "built without sox: no sounds";
#else
    setAudioFileDirectory(std::filesystem::path(QLM_BUILT_SOUNDS_DIR));
    const auto loopedEffect = soundEffectFileName(SoundEffect::WheelTurn);
    for (auto effect : allCases<SoundEffect>()) {
        SCOPED_TRACE(rawString(effect));
        const auto file = audioFileURL(soundEffectFileName(effect));
        ASSERT_TRUE(file);
        const auto wav = readWav(*file);
        ASSERT_GT(wav.samples.size(), 100u);
        EXPECT_EQ(wav.rate, 44100);
        const int peak = peakOf(wav.samples);
        EXPECT_GT(peak, 3000);
        if (soundEffectFileName(effect) == loopedEffect) {
            expectSeamless(wav.samples);
        } else {
            EXPECT_LE(std::abs(int(wav.samples.front())), peak / 20);
            EXPECT_LE(std::abs(int(wav.samples.back())), peak / 20);
        }
    }
    for (auto mood : allCases<Mood>()) {
        SCOPED_TRACE(rawString(mood));
        const auto file = audioFileURL(moodFileNames(mood).front());
        ASSERT_TRUE(file);
        const auto wav = readWav(*file);
        ASSERT_GT(wav.samples.size(), 100u);
        EXPECT_GT(peakOf(wav.samples), 3000);
        if (mood != Mood::MoodStaticNoise) {
            EXPECT_GE(wav.samples.size(), 60u * wav.rate);
        }
        expectSeamless(wav.samples);
    }
    setAudioFileDirectory(std::nullopt);
#endif
}
