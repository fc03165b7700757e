// The story reads the settings service (automatic variables, printing); the
// suite installs one over the standard store for its whole run, as the
// program's root does.
#include "support/InstalledPersistence.hpp"

namespace {
[[maybe_unused]] const auto* const installed = ::testing::AddGlobalTestEnvironment(new InstalledPersistenceForTheRun);
}  // namespace
