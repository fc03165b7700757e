#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "platform/media/DeferredMedia.hpp"
#include "platform/media/RecordingAudio.hpp"
#include "platform/media/RecordingSpeech.hpp"
#include "support/PumpUntil.hpp"

using namespace platform::media;

namespace {

/// Real engines to be opened, and who opened them where.
struct Devices {
    std::shared_ptr<RecordingAudioEngine> audio = std::make_shared<RecordingAudioEngine>();
    std::shared_ptr<RecordingSpeechEngine> speech = std::make_shared<RecordingSpeechEngine>();
    std::atomic<int> openings{0};
    std::thread::id openedOn;

    DeferredMedia::Opener opener(std::function<void()> whileOpening = nullptr) {
        return [this, whileOpening] {
            ++openings;
            openedOn = std::this_thread::get_id();
            if (whileOpening) whileOpening();
            return MediaEngines{audio, speech};
        };
    }
};

/// The program's engines go back to the silent defaults afterwards.
struct DeferredMediaTest : ::testing::Test {
    ~DeferredMediaTest() override {
        setAudioEngine(nullptr);
        setSpeechEngine(nullptr);
    }
};

}  // namespace

TEST_F(DeferredMediaTest, NothingOpensUntilNeededAndAnEarlyUseOpensOnceRightThere) {
    Devices devices;
    auto media = DeferredMedia::install(devices.opener());
    const auto audioStandIn = audioEngine();
    const auto speechStandIn = speechEngine();
    EXPECT_EQ(devices.openings, 0);
    EXPECT_NE(audioStandIn, devices.audio);

    // A sound asked for before the background opening: the device opens on
    // this thread and the sound is the device's.
    std::string error;
    const auto player = audioStandIn->makePlayer("sounds/click.wav", error);
    ASSERT_TRUE(player);
    EXPECT_EQ(devices.openings, 1);
    EXPECT_EQ(devices.openedOn, std::this_thread::get_id());
    ASSERT_EQ(devices.audio->players().size(), 1u);
    EXPECT_EQ(devices.audio->players()[0], player);
    EXPECT_TRUE(player->play());
    EXPECT_EQ(devices.audio->players()[0]->playCount(), 1);
    player->stop();
    // From now on the program's engines are the real ones.
    EXPECT_EQ(audioEngine(), devices.audio);
    EXPECT_EQ(speechEngine(), devices.speech);

    // A stand-in kept from before hands speech to the real engine too.
    EXPECT_EQ(speechStandIn->speechVoices(), devices.speech->speechVoices());
    ASSERT_TRUE(speechStandIn->voiceWithLanguage("de-DE"));
    SpeechUtterance hello;
    hello.text = "Hallo";
    speechStandIn->makeSynthesizer()->speak(hello);
    ASSERT_EQ(devices.speech->synthesizers().size(), 1u);
    EXPECT_EQ(devices.speech->synthesizers()[0]->utterances().at(0).text, "Hallo");

    // Opening later does not open again, and still says when it is done.
    bool ready = false;
    media->openInBackground([&] { ready = true; });
    EXPECT_TRUE(qlmtest::pumpUntil(platform::RunLoop::main(), [&] { return ready; }));
    EXPECT_EQ(devices.openings, 1);
}

TEST_F(DeferredMediaTest, WhatIsAskedForWhileTheDeviceOpensElsewhereWaitsAndPlaysOnIt) {
    Devices devices;
    std::promise<void> started, release;
    auto gate = release.get_future().share();
    auto media = DeferredMedia::install(devices.opener([&started, gate] {
        started.set_value();
        gate.wait();
    }));
    bool ready = false;
    media->openInBackground([&] { ready = true; });
    started.get_future().wait();

    // The opening is under way on its own thread: a sound and a synthesizer
    // asked for now wait for it and come from the device.
    std::thread releaser([&release] { release.set_value(); });
    std::string error;
    const auto player = audioEngine()->makePlayer("sounds/mood.wav", error);
    const auto synthesizer = speechEngine()->makeSynthesizer();
    releaser.join();
    ASSERT_TRUE(player);
    ASSERT_EQ(devices.audio->players().size(), 1u);
    EXPECT_EQ(devices.audio->players()[0], player);
    ASSERT_EQ(devices.speech->synthesizers().size(), 1u);
    EXPECT_EQ(devices.speech->synthesizers()[0], synthesizer);
    EXPECT_EQ(devices.openings, 1);
    EXPECT_NE(devices.openedOn, std::this_thread::get_id());

    EXPECT_TRUE(qlmtest::pumpUntil(platform::RunLoop::main(), [&] { return ready; }));
    EXPECT_EQ(audioEngine(), devices.audio);
}

TEST_F(DeferredMediaTest, AnEngineTheOpenerCannotGiveIsTheSilentOne) {
    auto media = DeferredMedia::install([] { return MediaEngines{}; });
    const auto engines = media->engines();
    ASSERT_TRUE(engines.audio);
    ASSERT_TRUE(engines.speech);
    std::string error;
    const auto player = audioEngine()->makePlayer("sounds/click.wav", error);
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->play());
    player->stop();
    EXPECT_FALSE(speechEngine()->speechVoices().empty());
}
