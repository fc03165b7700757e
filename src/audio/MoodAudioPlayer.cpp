/*
 * Plays one mood's music through players made by an audio engine. `create` looks up the mood's
 * files and loads one player for each file found. `chooseNextPlayer` then hands out players in one
 * of two ways. In random order the list is kept and the next pick is prepared one step ahead. In
 * sequence the list is used up from the front. `start`/`play`/`stop` and the volume setter drive
 * the sounding player, and `fadeOut` passes that player to the fade queue.
 */
#include "audio/MoodAudioPlayer.hpp"

#include "audio/AudioFileLookup.hpp"
#include "audio/FadeOperation.hpp"
#include "platform/RunLoop.hpp"

using platform::media::AudioPlayer;

// Always exactly one base name: the mood's raw string.
std::vector<std::string> moodFileNames(Mood mood) { return {rawString(mood)}; }

MoodAudioPlayer::MoodAudioPlayer(Mood mood, double volume, std::shared_ptr<platform::media::AudioEngine> engine)
    : volume_(volume), mood_(mood), engine_(engine ? std::move(engine) : platform::media::audioEngine()) {}

std::shared_ptr<MoodAudioPlayer> MoodAudioPlayer::create(Mood mood, double volume,
                                                         std::shared_ptr<platform::media::AudioEngine> engine) {
    // The object must be owned by a shared_ptr before `preparePlayers` runs, because there
    // `weak_from_this()` would otherwise give an empty weak pointer and the players would get no
    // delegate.
    std::shared_ptr<MoodAudioPlayer> player(new MoodAudioPlayer(mood, volume, std::move(engine)));
    std::vector<std::filesystem::path> files;
    // Names with no file are skipped, so `files` may be empty; then there are no players and
    // `play` does nothing.
    for (const auto& name : moodFileNames(mood))
        if (auto file = audioFileURL(name)) files.push_back(*file);
    player->preparePlayers(files);
    return player;
}

void MoodAudioPlayer::preparePlayers(const std::vector<std::filesystem::path>& files) {
    for (const auto& file : files) {
        std::string error;
        // A file that fails to load is skipped and its error text is dropped.
        auto player = engine_->makePlayer(file, error);
        if (!player) continue;
        player->setDelegate(weak_from_this());
        preparedAudioPlayers_.push_back(std::move(player));
    }
}

std::shared_ptr<AudioPlayer> MoodAudioPlayer::chooseNextPlayer() {
    if (preparedAudioPlayers_.empty()) return nullptr;
    // Random order returns the pick made one call earlier (a fresh pick on the first call) and
    // prepares the next one, which may be the same player; the list is never shrunk.
    if (isRandomOrder_) {
        auto randomPlayer = [this] {
            // The upper bound cannot underflow: the list is known to be non-empty here.
            std::uniform_int_distribution<std::size_t> index(0, preparedAudioPlayers_.size() - 1);
            return preparedAudioPlayers_[index(random_)];
        };
        auto result = scheduledPlayer_ ? scheduledPlayer_ : randomPlayer();
        scheduledPlayer_ = randomPlayer();
        scheduledPlayer_->prepareToPlay();
        return result;
    }
    // Sequential order uses up the list; with [A, B] the calls give A (B prepared), then B (none
    // scheduled), then null.
    auto result = preparedAudioPlayers_.front();
    preparedAudioPlayers_.erase(preparedAudioPlayers_.begin());
    if (preparedAudioPlayers_.empty()) {
        scheduledPlayer_.reset();
    } else {
        scheduledPlayer_ = preparedAudioPlayers_.front();
        scheduledPlayer_->prepareToPlay();
    }
    return result;
}

void MoodAudioPlayer::startCurrentPlayer() {
    currentPlayer_ = chooseNextPlayer();
    if (!currentPlayer_) return;
    // Volume and pan are set before `play` so the player starts at the stored level.
    currentPlayer_->setVolume(static_cast<float>(volume_));
    currentPlayer_->setPan(pan_);
    currentPlayer_->play();
}

void MoodAudioPlayer::play() {
    isPlaying_ = true;
    if (currentPlayer_) {
        currentPlayer_->play();
        // `!(volume_ > 0)` also catches NaN; at such a volume the resumed player is left paused.
        if (!(volume_ > 0)) currentPlayer_->pause();
    } else {
        startCurrentPlayer();
    }
}

void MoodAudioPlayer::stop() {
    isPlaying_ = false;
    // `currentPlayer_` is kept, so a later `play` resumes it instead of picking another.
    if (currentPlayer_) currentPlayer_->stop();
}

void MoodAudioPlayer::start() {
    isRandomOrder_ = true;
    // A single player is set to loop (the -1 the wheel sound also uses), since random order would
    // pick it again anyway.
    if (preparedAudioPlayers_.size() == 1) preparedAudioPlayers_.front()->setNumberOfLoops(-1);
    play();
}

void MoodAudioPlayer::stopAllPlayers() {
    isRandomOrder_ = false;
    isPlaying_ = false;
    if (currentPlayer_) currentPlayer_->stop();
    if (scheduledPlayer_) scheduledPlayer_->stop();
    scheduledPlayer_.reset();
}

// With nothing sounding the completion is still posted, never run inline.
void MoodAudioPlayer::fadeOut(double duration, std::function<void()> completion) {
    if (!currentPlayer_) {
        if (completion) platform::RunLoop::main().post(std::move(completion));
        return;
    }
    // The fading player no longer reports to this object.
    currentPlayer_->setDelegate({});
    // A finish volume of 0 makes the operation pause afterwards as well as stop.
    auto fade = std::make_shared<FadeOperation>(currentPlayer_, 0.0f, duration, 0.0);
    fade->setStopAfterFade(true);
    fade->setCompletionBlock(std::move(completion));
    isRandomOrder_ = false;
    fadeOperationQueue().addOperation(fade);
    // In random order with one player the scheduled player is the current one; that one is left to
    // the fade.
    if (scheduledPlayer_ && scheduledPlayer_ != currentPlayer_) scheduledPlayer_->stop();
    scheduledPlayer_.reset();
    isPlaying_ = false;
}

void MoodAudioPlayer::setVolume(double volume) {
    volume_ = volume;
    applyVolume();
}

void MoodAudioPlayer::applyVolume() {
    // A volume that is not above 0 (negative or NaN included) counts as 0:
    // it must never start the music.
    if (volume_ > 0) {
        // Every positive volume calls `start` again, which turns random order on and resumes or
        // starts the music.
        if (currentPlayer_) currentPlayer_->setVolume(static_cast<float>(volume_));
        start();
    } else {
        if (currentPlayer_) currentPlayer_->setVolume(0.0f);
        stop();
    }
}
