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
    void push(const std::int16_t* samples, std::size_t count);
    /// `played` runs on the reading thread once every sample pushed so far
    /// has been read.
    void markEnd(std::function<void()> played);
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
    std::deque<std::pair<std::uint64_t, std::function<void()>>> marks_;
};

}  // namespace platform::media
