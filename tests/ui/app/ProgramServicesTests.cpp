// The program's composition root: the services it makes are what every
// accessor returns while it lives, reading an accessor wires nothing, and
// the composed program hands the watch link the game flow's player.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio/SoundManager.hpp"
#include "audio/SpeechManager.hpp"
#include "game/GeneralPersistenceArchive.hpp"
#include "game/LocalizationManager.hpp"
#include "game/NotificationManager.hpp"
#include "game/QLMWatchLink.hpp"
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
    return {&GeneralPersistence::shared(),  &GeneralPersistenceArchive::shared(),
            &LocalizationManager::shared(), platform::LocalNotificationCenter::shared().get(),
            &NotificationManager::shared(), &SoundManager::shared(),
            &SpeechManager::shared(),       ConnectivityManager::shared().get()};
}

std::vector<const void*> madeBy(const QLMServices& services) {
    return {services.persistence.get(),        services.archive.get(),       services.localization.get(),
            services.localNotifications.get(), services.notifications.get(), services.sound.get(),
            services.speech.get(),             services.watchLink.get()};
}

platform::WatchSessionProvider fakeWatch(const std::shared_ptr<platform::FakeWatchSession>& session) {
    return {[] { return true; }, [session]() -> std::shared_ptr<platform::WatchSession> { return session; }};
}

TEST(ProgramServices, EveryAccessorReturnsWhatTheRootInstalledWhileItLives) {
    IsolatedSettings settings;
    // Read before any root: plain services, registered nowhere.
    const auto plain = accessed();
    EXPECT_EQ(BKFLocalizationProvider::shared(), nullptr);
    EXPECT_EQ(QLMWatchLink::shared(), nullptr);
    EXPECT_EQ(plain.back(), nullptr) << "no watch link without a root";

    const auto centre = std::make_shared<platform::RecordingLocalNotifications>();
    auto services = std::make_unique<QLMServices>(
        QLMServices::Backends{centre, fakeWatch(std::make_shared<platform::FakeWatchSession>())});
    EXPECT_EQ(accessed(), madeBy(*services));
    EXPECT_EQ(services->localNotifications, centre);
    EXPECT_EQ(BKFLocalizationProvider::shared(), services->localization);
    EXPECT_EQ(QLMWatchLink::shared(), services->watchLink);

    // Gone: the plain ones again (a new in-app centre for the
    // notifications), and nothing left registered.
    services.reset();
    auto after = accessed();
    EXPECT_NE(after[3], centre.get());
    after[3] = plain[3];
    EXPECT_EQ(after, plain);
    EXPECT_EQ(BKFLocalizationProvider::shared(), nullptr);
    EXPECT_EQ(QLMWatchLink::shared(), nullptr);
}

TEST(ProgramServices, WithoutWatchSessionsThereIsNoWatchLink) {
    IsolatedSettings settings;
    const auto services = headlessServices();
    EXPECT_EQ(services->watchLink, nullptr);
    EXPECT_EQ(ConnectivityManager::shared(), nullptr);
    EXPECT_EQ(QLMWatchLink::shared(), nullptr);
}

class ComposedProgramServicesTest : public AppShellTest {};

TEST_F(ComposedProgramServicesTest, TheComposedProgramHandsTheWatchLinkItsDelegateAndTheGameFlowsPlayer) {
    programServices.reset();
    auto services = std::make_unique<QLMServices>(
        QLMServices::Backends{notifications, fakeWatch(std::make_shared<platform::FakeWatchSession>())});
    const auto link = services->watchLink;
    ComposedProgram run(time, std::move(services), std::make_shared<RecordingServices>());
    EXPECT_EQ(run.program.delegate->watchLink, link);
    EXPECT_EQ(link->sharedRemotePlayer(), run.controller().remotePlayer);
    EXPECT_EQ(&GeneralPersistence::shared(), run.program.services->persistence.get());
}

}  // namespace
