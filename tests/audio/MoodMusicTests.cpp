/*
 * Tests the sound manager's mood music on the fixture's virtual clock and recording players:
 * cross-fades between moods, fading stops, a repeated mood, the background state, volume clamping,
 * holding and releasing, a missing file and a cancelled fade. Fades run as queued background work.
 * runFades drains that queue and measures how far the virtual clock moved, because the fixture's
 * sleep function advances the clock instead of waiting. Main-loop work, such as dropping a stopped
 * player, runs separately through runUntilIdle.
 */
#include "AudioFixture.hpp"
#include "platform/DispatchQueue.hpp"
#include "utilities/GeneralPersistence.hpp"

using platform::media::RecordingAudioPlayer;

namespace {
/// Runs the queued fades on virtual time; returns how long they took.
double runFades(platform::VirtualClock& clock) {
    // Monotonic time, so the difference measures only the sleeps the fades made.
    const auto before = clock.monotonicNow();
    // Runs every queued fade to its end; each of their sleeps advances the clock.
    platform::runPendingBackgroundWork();
    return std::chrono::duration<double>(clock.monotonicNow() - before).count();
}
}  // namespace

using MoodMusic = AudioFixture;

// The expected fade length belongs to the target mood: 7 s into MoodEnd, 3 s into MoodStaticNoise,
// 0.75 s for the other two cases.
TEST_F(MoodMusic, ANewMoodStartsAtOnceWhileTheOldOneFadesForAsLongAsTheNewMoodAsks) {
    struct Case {
        Mood from, to;
        double seconds;
    };
    const Case cases[] = {
        {Mood::MoodGame, Mood::MoodEnd, 7.0},
        {Mood::MoodGame, Mood::MoodStaticNoise, 3.0},
        {Mood::MoodEnd, Mood::MoodStart, 0.75},
        {Mood::MoodStart, Mood::MoodGame, 0.75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rawString(c.from) + " to " + rawString(c.to));
        // Stopping without a fade before each case keeps the previous case's player from carrying
        // over.
        manager->stopMood(false);
        manager->playMood(c.from);
        auto old = moodSound();
        ASSERT_TRUE(old && old->isPlaying());
        EXPECT_EQ(old->url(), file(rawString(c.from)));
        // -1 loops means the mood repeats without end.
        EXPECT_EQ(old->numberOfLoops(), -1);

        manager->playMood(c.to);
        auto next = moodSound();
        ASSERT_TRUE(next && next != old);
        EXPECT_TRUE(next->isPlaying());
        // The new mood gets no fade-in and starts at full volume.
        EXPECT_FLOAT_EQ(next->volume(), 1.0f);
        // The fade is only queued at this point, so the old player is still sounding.
        EXPECT_TRUE(old->isPlaying());  // until the fade has run

        const double took = runFades(time.clock());
        EXPECT_GE(took, c.seconds);
        // The 30 ms margin allows just over one 25 ms step beyond the nominal length.
        EXPECT_LT(took, c.seconds + 0.03);
        const auto volumes = old->volumeHistory();
        // One step every 25 ms, falling to 0.
        EXPECT_NEAR(static_cast<double>(volumes.size()), c.seconds / 0.025, 3.0);
        for (std::size_t i = 1; i < volumes.size(); ++i) EXPECT_LE(volumes[i], volumes[i - 1]);
        EXPECT_EQ(volumes.back(), 0.0f);
        EXPECT_FALSE(old->isPlaying());
        EXPECT_TRUE(next->isPlaying());
        // Main-loop work after the fade must not replace or drop the new player.
        time.loop().runUntilIdle();
        EXPECT_EQ(moodSound(), next);
    }
}

// A fading stop always takes 0.5 s here, whatever the mood; 0.53 allows about one extra step.
TEST_F(MoodMusic, StoppingWithAFadeTakesHalfASecondAndDropsThePlayer) {
    manager->playMood(Mood::MoodGame);
    auto sound = moodSound();
    manager->stopMood(true);
    const double took = runFades(time.clock());
    EXPECT_GE(took, 0.5);
    EXPECT_LT(took, 0.53);
    EXPECT_FALSE(sound->isPlaying());
    time.loop().runUntilIdle();
    // The player is only dropped by main-loop work after the fade.
    EXPECT_FALSE(manager->moodAudioPlayer());
}

TEST_F(MoodMusic, TheSameMoodAgainOnlyPersistsIt) {
    manager->playMood(Mood::MoodEnd);
    auto sound = moodSound();
    // The stored mood is changed first so the test can see that the repeated request writes it
    // again.
    persistence->setMood(Mood::MoodStart);
    manager->playMood(Mood::MoodEnd);
    EXPECT_EQ(persistence->mood(), Mood::MoodEnd);
    EXPECT_EQ(moodSound(), sound);
    // The same player keeps playing and is not restarted.
    EXPECT_EQ(sound->playCount(), 1);
    EXPECT_EQ(runFades(time.clock()), 0.0);  // no fade: only the settings' write is queued
}

TEST_F(MoodMusic, InTheBackgroundNothingChangesNotEvenTheStoredMood) {
    // A provider returning true stands for the background.
    manager->setApplicationStateProvider([] { return true; });
    manager->playMood(Mood::MoodGame);
    EXPECT_FALSE(manager->moodAudioPlayer());
    // Not even the stored mood is written; it keeps the default.
    EXPECT_EQ(persistence->mood(), MoodDefault);
}

TEST_F(MoodMusic, TheMusicVolumeIsKeptWithinZeroAndOneAndStartsOrStopsTheMusic) {
    // Values above 1 are clamped to 1.
    manager->setMoodVolume(1.7);
    EXPECT_EQ(manager->moodVolume(), 1.0);
    // A negative volume is silence: it must not start the music.
    manager->setMoodVolume(-0.5);
    EXPECT_EQ(manager->moodVolume(), 0.0);
    // Playing at volume 0 still makes a player, at volume 0.
    manager->playMood(Mood::MoodGame);
    auto sound = moodSound();
    ASSERT_TRUE(sound);
    EXPECT_FLOAT_EQ(sound->volume(), 0.0f);
    // A non-positive volume with a player present pauses that player.
    manager->setMoodVolume(-0.2);
    EXPECT_FALSE(manager->moodAudioPlayer()->isPlaying());
    EXPECT_FLOAT_EQ(sound->volume(), 0.0f);

    // Raising the volume resumes the same player at the new volume, with no new player.
    manager->setMoodVolume(0.6);
    EXPECT_TRUE(sound->isPlaying());
    EXPECT_FLOAT_EQ(sound->volume(), 0.6f);
    manager->setMoodVolume(0.0);
    EXPECT_FALSE(sound->isPlaying());
    EXPECT_FALSE(manager->moodAudioPlayer()->isPlaying());
    manager->setMoodVolume(0.8);
    EXPECT_TRUE(sound->isPlaying());
    EXPECT_FLOAT_EQ(sound->volume(), 0.8f);
}

// The music is silenced first, so the old player is not playing when the mood changes.
TEST_F(MoodMusic, MusicThatIsNotPlayingIsStoppedAtOnceOnAChange) {
    manager->playMood(Mood::MoodGame);
    auto old = moodSound();
    manager->setMoodVolume(0.0);
    // A player that is not playing is stopped at once, without a queued fade.
    manager->playMood(Mood::MoodEnd);
    EXPECT_EQ(runFades(time.clock()), 0.0);  // no fade: only the settings' write is queued
    EXPECT_FALSE(old->isPlaying());
    EXPECT_EQ(manager->moodAudioPlayer()->mood(), Mood::MoodEnd);
}

// Stops with a fade and then asks for the same mood again before the fade has run.
TEST_F(MoodMusic, BackgroundAndBackWithinTheFadeKeepsTheMusic) {
    manager->playMood(Mood::MoodGame);
    auto first = moodSound();
    manager->stopMood(true);   // to the background
    manager->playMood(Mood::MoodGame);  // and back before the fade has ended
    auto resumed = moodSound();
    ASSERT_TRUE(resumed);
    // A fresh player replaces the fading one, and the old one stops at once instead of finishing
    // its fade.
    EXPECT_NE(resumed, first);
    EXPECT_FALSE(first->isPlaying());
    // The stale fade and its main-loop follow-up must leave the resumed player current and
    // playing.
    platform::runPendingBackgroundWork();
    time.loop().runUntilIdle();
    ASSERT_TRUE(manager->moodAudioPlayer());
    EXPECT_EQ(moodSound(), resumed);
    EXPECT_TRUE(resumed->isPlaying());
    EXPECT_TRUE(manager->moodAudioPlayer()->isPlaying());
}

// Same as above but with a different mood during the fading stop; the end of the stop must not
// drop the new mood.
TEST_F(MoodMusic, ANewMoodDuringAFadingStopKeepsPlayingAfterTheFade) {
    manager->playMood(Mood::MoodGame);
    auto old = moodSound();
    manager->stopMood(true);
    manager->playMood(Mood::MoodEnd);
    EXPECT_FALSE(old->isPlaying());
    auto next = moodSound();
    platform::runPendingBackgroundWork();
    time.loop().runUntilIdle();
    ASSERT_TRUE(manager->moodAudioPlayer());
    EXPECT_EQ(manager->moodAudioPlayer()->mood(), Mood::MoodEnd);
    EXPECT_TRUE(next->isPlaying());
}

// Without its file, the mood player still exists but has no sounding player, and a fading stop
// still removes it after main-loop work.
TEST_F(MoodMusic, WithoutItsFileAMoodStaysSilent) {
    std::filesystem::remove(file("MoodStart"));
    manager->playMood(Mood::MoodStart);
    ASSERT_TRUE(manager->moodAudioPlayer());
    EXPECT_FALSE(manager->moodAudioPlayer()->currentPlayer());
    manager->stopMood(true);
    time.loop().runUntilIdle();
    EXPECT_FALSE(manager->moodAudioPlayer());
}

// Drives a FadeOperation by hand on the shared fade queue, with a fade to 0 over 2 s on a looping
// player.
TEST_F(MoodMusic, ACancelledFadeStillEndsAtItsVolumeAndRunsItsEndAction) {
    std::string error;
    auto player = engine->makePlayer(file("MoodGame"), error);
    player->setNumberOfLoops(-1);
    player->play();
    auto fade = std::make_shared<FadeOperation>(player, 0.0f, 2.0, 0.0);
    EXPECT_TRUE(fade->pauseAfterFade());
    EXPECT_FALSE(fade->stopAfterFade());
    bool completed = false;
    fade->setCompletionBlock([&] { completed = true; });
    int steps = 0;
    // Replaces the fixture's sleep function so the fourth 25 ms step cancels the fade; the
    // fixture's destructor clears it afterwards.
    platform::media::setSleepFunction([&](double seconds) {
        time.clock().advance(platform::durationFromSeconds(seconds));
        if (++steps == 4) fade->cancel();
    });
    fadeOperationQueue().addOperation(fade);
    platform::runPendingBackgroundWork();
    EXPECT_EQ(steps, 4);
    // The completion block runs even though the fade was cancelled.
    EXPECT_TRUE(completed);
    // The volume still jumps to the fade's target of 0.
    EXPECT_EQ(player->volume(), 0.0f);
    // Paused, not stopped: it resumes where it was.
    EXPECT_FALSE(player->isPlaying());
    // Four 25 ms steps moved the virtual clock 0.1 s, and the paused player kept that position.
    EXPECT_GT(recording(player)->currentTime(), 0.09);
}

// While held, requests build no players and read no files, but the stored mood follows each
// request, ending on the last one.
TEST_F(MoodMusic, HeldMoodsReadNothingAndTheLastOneStillWantedPlaysOnRelease) {
    manager->holdMoods();
    manager->playMood(Mood::MoodStart);
    manager->playMood(Mood::MoodGame);
    EXPECT_TRUE(engine->players().empty());
    EXPECT_FALSE(manager->moodAudioPlayer());
    EXPECT_EQ(persistence->mood(), Mood::MoodGame);

    // On release only the last wanted mood, MoodGame, gets a player.
    manager->releaseMoods();
    auto sound = moodSound();
    ASSERT_TRUE(sound && sound->isPlaying());
    EXPECT_EQ(sound->url(), file("MoodGame"));
    EXPECT_EQ(engine->players().size(), 1u);

    // A stop after the request wins; a second release changes nothing.
    manager->stopMood(false);
    manager->holdMoods();
    manager->playMood(Mood::MoodEnd);
    // The stop after the held request cancels it, so neither release makes a player and the engine
    // still holds only the first one.
    manager->stopMood(false);
    manager->releaseMoods();
    manager->releaseMoods();
    EXPECT_FALSE(manager->moodAudioPlayer());
    EXPECT_EQ(engine->players().size(), 1u);
}
