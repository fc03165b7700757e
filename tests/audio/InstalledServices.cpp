// The sound and speech managers read the settings service and the
// localisation manager; the suite installs both (the settings over the
// standard store, the localisation registered nowhere) for its whole run.
#include <memory>

#include "game/LocalizationManager.hpp"
#include "support/InstalledPersistence.hpp"

namespace {

class AudioServicesForTheRun : public InstalledPersistenceForTheRun {
public:
    void SetUp() override {
        InstalledPersistenceForTheRun::SetUp();
        LocalizationManager::install(std::make_shared<LocalizationManager>());
    }
    void TearDown() override {
        LocalizationManager::install(nullptr);
        InstalledPersistenceForTheRun::TearDown();
    }
};

[[maybe_unused]] const auto* const installed = ::testing::AddGlobalTestEnvironment(new AudioServicesForTheRun);

}  // namespace
