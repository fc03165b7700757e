// The stories read the settings service as they are played; the suite
// installs one over the standard store for its whole run, as the program's
// root does.
#include "support/InstalledPersistence.hpp"

namespace {
[[maybe_unused]] const auto* const installed = ::testing::AddGlobalTestEnvironment(new InstalledPersistenceForTheRun);
}  // namespace
