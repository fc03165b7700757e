// The program's composition root: the services it makes are what every
// accessor returns while it lives, an accessor without them names the
// missing service, reading an accessor wires nothing, the platform set it
// is given is in place while it lives, and
// the composed program hands the watch link the game flow's player.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/SoundManager.hpp"
#include "audio/SpeechManager.hpp"
#include "game/GeneralPersistenceArchive.hpp"
#include "game/LocalizationManager.hpp"
#include "game/NotificationManager.hpp"
#include "game/QLMWatchLink.hpp"
#include "platform/ServiceSlot.hpp"
#include "platform/SettingsStore.hpp"
#include "platform/media/RecordingAudio.hpp"
#include "platform/media/RecordingSpeech.hpp"
#include "platform/ui/Accessibility.hpp"
#include "platform/ui/Image.hpp"
#include "platform/watch/FakeWatchSession.hpp"
#include "support/ComposedProgram.hpp"
#include "support/IsolatedSettings.hpp"
#include "ui/app/MainScreenTestSupport.hpp"
#include "utilities/BKFLocalizationProvider.hpp"
#include "utilities/GeneralPersistence.hpp"
#include "watch/ConnectivityManager.hpp"

namespace {

/// What each accessor returns, in the root's order.
std::vector<const void*> accessed() {
    // Each entry is taken as a raw address, so services of different types can sit in one vector.
    // The order must match madeBy(), because the two vectors are compared element by element. The
    // local notification centre and the connectivity manager are held by shared pointer, so their
    // raw pointer is taken.
    return {&GeneralPersistence::shared(),  &GeneralPersistenceArchive::shared(),
            &LocalizationManager::shared(), platform::LocalNotificationCenter::shared().get(),
            &NotificationManager::shared(), &SoundManager::shared(),
            &SpeechManager::shared(),       ConnectivityManager::shared().get()};
}

// Lists the eight services the root owns in the same order as accessed(). One vector comparison
// then pairs each accessor with the object it must return.
std::vector<const void*> madeBy(const QLMServices& services) {
    return {services.persistence.get(),        services.archive.get(),       services.localization.get(),
            services.localNotifications.get(), services.notifications.get(), services.sound.get(),
            services.speech.get(),             services.watchLink.get()};
}

// Builds a watch provider from two callables. The first always answers true, and the second always
// hands back the one session it was given.
platform::WatchSessionProvider fakeWatch(const std::shared_ptr<platform::FakeWatchSession>& session) {
    return {[] { return true; }, [session]() -> std::shared_ptr<platform::WatchSession> { return session; }};
}

/// Each service whose accessor must not hand out anything the root did not
/// install, by the name its error gives.
struct Required {
    // Must equal MissingService::service() exactly and also appear in the error's what() text.
    const char* name;
    // Reads the accessor and drops the result. It exists only to throw when nothing is installed.
    void (*read)();
};
// The local notification centre and the connectivity manager are absent here. The tests check them
// separately, by comparing pointers instead of expecting a throw.
constexpr Required requiredServices[] = {
    {"GeneralPersistence", [] { (void)GeneralPersistence::shared(); }},
    {"GeneralPersistenceArchive", [] { (void)GeneralPersistenceArchive::shared(); }},
    {"LocalizationManager", [] { (void)LocalizationManager::shared(); }},
    {"NotificationManager", [] { (void)NotificationManager::shared(); }},
    {"SoundManager", [] { (void)SoundManager::shared(); }},
    {"SpeechManager", [] { (void)SpeechManager::shared(); }},
};

// A read that returns records a failure and the loop moves on to the next service. An exception
// other than MissingService escapes and fails the whole test.
void expectEachMissingByName(const char* when) {
    for (const auto& service : requiredServices) {
        try {
            service.read();
            ADD_FAILURE() << service.name << " read " << when << " without an error";
        } catch (const platform::MissingService& error) {
            EXPECT_EQ(error.service(), service.name) << when;
            EXPECT_NE(std::string(error.what()).find(service.name), std::string::npos) << error.what();
        }
    }
}

TEST(ProgramServices, EveryAccessorReturnsWhatTheRootInstalledWhileItLivesAndNamesItsServiceOtherwise) {
    IsolatedSettings settings;
    expectEachMissingByName("before any root");
    // These three accessors answer null without a root instead of throwing.
    EXPECT_EQ(BKFLocalizationProvider::shared(), nullptr);
    EXPECT_EQ(QLMWatchLink::shared(), nullptr);
    EXPECT_EQ(ConnectivityManager::shared(), nullptr) << "no watch link without a root";

    const auto centre = std::make_shared<platform::RecordingLocalNotifications>();
    // Empty services are given a recording notification centre and a fake watch session, so a
    // watch link gets made.
    auto services = std::make_unique<QLMServices>(
        QLMServices::Backends{centre, fakeWatch(std::make_shared<platform::FakeWatchSession>())});
    EXPECT_EQ(accessed(), madeBy(*services));
    // The centre passed in is the one installed, not a copy.
    EXPECT_EQ(services->localNotifications, centre);
    EXPECT_EQ(BKFLocalizationProvider::shared(), services->localization);
    EXPECT_EQ(QLMWatchLink::shared(), services->watchLink);

    // Gone: nothing left installed or registered.
    services.reset();
    expectEachMissingByName("after the root");
    // After the root is gone, some centre may still be answered, but never the one it was given.
    EXPECT_NE(platform::LocalNotificationCenter::shared(), centre);
    EXPECT_EQ(BKFLocalizationProvider::shared(), nullptr);
    EXPECT_EQ(QLMWatchLink::shared(), nullptr);
    EXPECT_EQ(ConnectivityManager::shared(), nullptr);
}

TEST(ProgramServices, TheGivenPlatformSetIsInPlaceWhileTheServicesLiveAndTheDefaultsComeBackAfter) {
    IsolatedSettings settings;
    platform::SettingsStore store;  // in memory
    const auto audio = std::make_shared<platform::media::RecordingAudioEngine>();
    const auto speech = std::make_shared<platform::media::RecordingSpeechEngine>();
    const auto images = std::make_shared<platform::ImageTable>(platform::ImageTable{{"given", {3, 4}}});
    platform::PlatformServices given;
    given.settings = &store;
    given.audio = audio;
    given.speech = speech;
    given.images = images;
    given.screenReaderRunning = true;
    {
        // Empty backends come with the given platform set. The enclosing block ends the services'
        // life before the checks that follow it.
        const QLMServices services({}, given);
        // Persistence reads its user defaults from the given in-memory store, not from the
        // standard one.
        EXPECT_EQ(&services.persistence->userDefaults(), &store);
        EXPECT_EQ(platform::media::audioEngine(), audio);
        EXPECT_EQ(platform::media::speechEngine(), speech);
        const auto image = platform::Image::named("given");
        ASSERT_TRUE(image);
        // The image table maps "given" to size 3 by 4, so the size shows the image came from that
        // table.
        EXPECT_EQ(image->size, (platform::Size{3, 4}));
        EXPECT_TRUE(platform::Accessibility::isVoiceOverRunning());
    }
    // Once the services are destroyed, the engines no longer match the given ones, the image name
    // resolves to nothing, and the screen reader reads as off again.
    EXPECT_NE(platform::media::audioEngine(), audio);
    EXPECT_NE(platform::media::speechEngine(), speech);
    EXPECT_FALSE(platform::Image::named("given"));
    EXPECT_FALSE(platform::Accessibility::isVoiceOverRunning());
}

TEST(ProgramServices, WithoutWatchSessionsThereIsNoWatchLink) {
    IsolatedSettings settings;
    // These services are made without a watch session provider.
    const auto services = headlessServices();
    EXPECT_EQ(services->watchLink, nullptr);
    EXPECT_EQ(ConnectivityManager::shared(), nullptr);
    EXPECT_EQ(QLMWatchLink::shared(), nullptr);
}

// AppShellTest supplies the time, the notifications and the programServices used below.
class ComposedProgramServicesTest : public AppShellTest {};

TEST_F(ComposedProgramServicesTest, TheComposedProgramHandsTheWatchLinkItsDelegateAndTheGameFlowsPlayer) {
    // The fixture's own root is released first. The last check can then tie the persistence
    // accessor to the root this test builds.
    programServices.reset();
    auto services = std::make_unique<QLMServices>(
        QLMServices::Backends{notifications, fakeWatch(std::make_shared<platform::FakeWatchSession>())});
    // The link is kept before the move, because ComposedProgram takes ownership of the services.
    const auto link = services->watchLink;
    ComposedProgram run(time, std::move(services), std::make_shared<RecordingServices>());
    EXPECT_EQ(run.program.delegate->watchLink, link);
    // The link's shared remote player is the very player of the composed program's controller.
    EXPECT_EQ(link->sharedRemotePlayer(), run.controller().remotePlayer);
    EXPECT_EQ(&GeneralPersistence::shared(), run.program.services->persistence.get());
}

}  // namespace
