#pragma once
// Synthesised speech on its way to the sound device: a synthesis thread
// pushes mono samples and marks where each utterance ends; the device's
// thread reads them, resampled to its own rate and spread over its
// channels, and runs the end marks it passes. `clear` silences it at once.

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace platform::media {

class SpeechStream {
public:
    explicit SpeechStream(int sampleRate) : sampleRate_(sampleRate) {}

    int sampleRate() const { return sampleRate_; }
    /// Moves on at every `clear`. A writer notes it before its work and
    /// passes it with each push, so that nothing it had under way before a
    /// clear gets through after it.
    std::uint64_t epoch() const;
    /// False (and nothing added) when the stream was cleared since `epoch`.
    bool push(const std::int16_t* samples, std::size_t count, std::uint64_t epoch);
    /// `played` runs on the reading thread once every sample pushed so far
    /// has been read. False when the stream was cleared since `epoch`.
    bool markEnd(std::function<void()> played, std::uint64_t epoch);
    /// Drops every sample and mark not yet read.
    void clear();
    bool isEmpty() const;
    /// While paused, reading gives silence and keeps the samples.
    void setPaused(bool paused);

    /// Fills `frames` interleaved frames of `channels` 16-bit samples at
    /// `rate`; silence where nothing waits. Runs the passed end marks.
    void read(std::int16_t* out, std::size_t frames, int channels, int rate);

private:
    int sampleRate_;
    mutable std::mutex mutex_;
    std::deque<std::int16_t> samples_;
    std::uint64_t consumed_ = 0;  // samples taken from the front so far
    std::uint64_t pushed_ = 0;
    double position_ = 0;         // fraction between the two front samples
    bool paused_ = false;
    std::uint64_t epoch_ = 0;
    std::deque<std::pair<std::uint64_t, std::function<void()>>> marks_;
};

}  // namespace platform::media
