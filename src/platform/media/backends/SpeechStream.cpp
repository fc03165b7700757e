/*
 * Buffers synthesised mono samples under one mutex, shared by a writing thread and the device's
 * reading thread. Writers tag each push and end mark with the epoch they noted, and clear moves
 * the epoch on so that stale work is refused. read resamples by linear interpolation and counts
 * the samples it takes in consumed_. It runs the end marks whose pushed_ count that total has
 * reached.
 */
#include "platform/media/backends/SpeechStream.hpp"

#include <vector>

namespace platform::media {

std::uint64_t SpeechStream::epoch() const {
    std::lock_guard lock(mutex_);
    return epoch_;
}

bool SpeechStream::push(const std::int16_t* samples, std::size_t count, std::uint64_t epoch) {
    std::lock_guard lock(mutex_);
    if (epoch != epoch_) return false;
    samples_.insert(samples_.end(), samples, samples + count);
    pushed_ += count;
    return true;
}

bool SpeechStream::markEnd(std::function<void()> played, std::uint64_t epoch) {
    std::lock_guard lock(mutex_);
    if (epoch != epoch_) return false;
    marks_.emplace_back(pushed_, std::move(played));
    return true;
}

void SpeechStream::clear() {
    std::lock_guard lock(mutex_);
    ++epoch_;
    // Dropped samples count as consumed, so consumed_ keeps pace with pushed_, which the marks are
    // measured against.
    consumed_ += samples_.size();
    samples_.clear();
    marks_.clear();
    position_ = 0;
}

bool SpeechStream::isEmpty() const {
    std::lock_guard lock(mutex_);
    return samples_.empty() && marks_.empty();
}

void SpeechStream::setPaused(bool paused) {
    std::lock_guard lock(mutex_);
    paused_ = paused;
}

void SpeechStream::read(std::int16_t* out, std::size_t frames, int channels, int rate) {
    std::vector<std::function<void()>> passed;
    {
        std::lock_guard lock(mutex_);
        // Source samples per output frame: 22050 Hz speech on a 44100 Hz device gives 0.5, so each
        // sample lasts two frames.
        const double step = static_cast<double>(sampleRate_) / rate;
        for (std::size_t frame = 0; frame < frames; ++frame) {
            std::int16_t value = 0;
            if (!paused_ && !samples_.empty()) {
                const double a = samples_[0];
                const double b = samples_.size() > 1 ? samples_[1] : a;
                value = static_cast<std::int16_t>(a + (b - a) * position_);
                position_ += step;
                while (position_ >= 1.0 && !samples_.empty()) {
                    samples_.pop_front();
                    ++consumed_;
                    position_ -= 1.0;
                }
                if (samples_.empty()) position_ = 0;
            }
            for (int c = 0; c < channels; ++c) out[frame * channels + c] = value;
        }
        // Marks are collected under the lock but run after it is released, so an action may call
        // back into the stream.
        while (!marks_.empty() && marks_.front().first <= consumed_) {
            passed.push_back(std::move(marks_.front().second));
            marks_.pop_front();
        }
    }
    for (auto& action : passed)
        if (action) action();
}

}  // namespace platform::media
