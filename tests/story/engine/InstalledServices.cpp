// The story engine reads the settings service (automatic variables, the
// cancel-trip code, transcription); the suite installs one over the
// standard store for its whole run, as the program's root does.
#include "support/InstalledPersistence.hpp"

namespace {
[[maybe_unused]] const auto* const installed = ::testing::AddGlobalTestEnvironment(new InstalledPersistenceForTheRun);
}  // namespace
