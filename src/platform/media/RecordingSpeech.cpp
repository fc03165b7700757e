/*
 * Simulates speech with one-shot main-loop timers. The synthesizer keeps a queue of pending
 * utterances whose front is the one speaking, and a timer whose length follows the text length.
 * When the timer fires it pops the front, starts the next utterance and then reports the finished
 * one. Every utterance, stop and pause is also appended to a history list. The engine lists two
 * fixed voices unless it is given others, and it keeps a strong reference to each synthesizer it
 * makes.
 */
#include "platform/media/RecordingSpeech.hpp"

#include "platform/RunLoop.hpp"

namespace platform::media {

RecordingSpeechSynthesizer::~RecordingSpeechSynthesizer() {
    if (timer_) timer_->invalidate();
}

void RecordingSpeechSynthesizer::speak(SpeechUtterance utterance) {
    std::lock_guard lock(mutex_);
    utterances_.push_back(utterance);
    pending_.push_back(std::move(utterance));
    // Only an utterance added to an empty, unpaused queue starts a timer. Later ones wait for the
    // timer chain to reach them.
    if (pending_.size() == 1 && !paused_) startNext();
}

void RecordingSpeechSynthesizer::startNext() {
    if (pending_.empty()) return;
    // The length counts bytes of the text: 20 bytes at 0.05 give 1 second, and an empty text gets
    // a zero-length timer.
    const double seconds = static_cast<double>(pending_.front().text.size()) * secondsPerCharacter;
    // startNext does not lock because both callers, speak and the timer callback, already hold
    // mutex_.
    std::weak_ptr<SpeechSynthesizer> weak = weak_from_this();
    timer_ = RunLoop::main().scheduleTimer(seconds, false, [weak](Timer&) {
        auto self = std::static_pointer_cast<RecordingSpeechSynthesizer>(weak.lock());
        if (!self) return;
        SpeechUtterance finished;
        {
            std::lock_guard lock(self->mutex_);
            if (self->pending_.empty()) return;
            finished = std::move(self->pending_.front());
            self->pending_.pop_front();
            self->timer_.reset();
            // The next timer starts before the delegate hears, so a delegate that asks isSpeaking
            // already sees the rest of the queue.
            self->startNext();
        }
        // Called after the lock is released, so the delegate may call speak or stopSpeaking.
        self->reportFinished(finished);
    });
}

bool RecordingSpeechSynthesizer::stopSpeaking(SpeechBoundary boundary) {
    std::lock_guard lock(mutex_);
    stops_.push_back(boundary);
    const bool wasSpeaking = !pending_.empty();
    pending_.clear();
    // Clearing paused_ lets a later speak start at once.
    paused_ = false;
    if (timer_) timer_->invalidate();
    timer_.reset();
    return wasSpeaking;
}

bool RecordingSpeechSynthesizer::pauseSpeaking(SpeechBoundary boundary) {
    std::lock_guard lock(mutex_);
    pauses_.push_back(boundary);
    // The boundary is recorded even when nothing changes. A second pause, or a pause with nothing
    // queued, returns false.
    if (pending_.empty() || paused_) return false;
    paused_ = true;
    if (timer_) timer_->invalidate();
    timer_.reset();
    return true;
}

bool RecordingSpeechSynthesizer::isSpeaking() const {
    std::lock_guard lock(mutex_);
    return !pending_.empty();
}

std::vector<SpeechUtterance> RecordingSpeechSynthesizer::utterances() const {
    std::lock_guard lock(mutex_);
    return utterances_;
}

std::vector<SpeechUtterance> RecordingSpeechSynthesizer::pending() const {
    std::lock_guard lock(mutex_);
    return {pending_.begin(), pending_.end()};
}

std::vector<SpeechBoundary> RecordingSpeechSynthesizer::stops() const {
    std::lock_guard lock(mutex_);
    return stops_;
}

std::vector<SpeechBoundary> RecordingSpeechSynthesizer::pauses() const {
    std::lock_guard lock(mutex_);
    return pauses_;
}

RecordingSpeechEngine::RecordingSpeechEngine()
    : voices_{{"recording.en-US", "English", "en-US"}, {"recording.de-DE", "German", "de-DE"}} {}

std::vector<SpeechVoice> RecordingSpeechEngine::speechVoices() { return voices_; }

std::shared_ptr<SpeechSynthesizer> RecordingSpeechEngine::makeSynthesizer() {
    auto synthesizer = std::make_shared<RecordingSpeechSynthesizer>();
    std::lock_guard lock(mutex_);
    // Keeps a strong reference, so every synthesizer made stays alive as long as the engine.
    synthesizers_.push_back(synthesizer);
    return synthesizer;
}

std::vector<std::shared_ptr<RecordingSpeechSynthesizer>> RecordingSpeechEngine::synthesizers() const {
    std::lock_guard lock(mutex_);
    return synthesizers_;
}

}  // namespace platform::media
