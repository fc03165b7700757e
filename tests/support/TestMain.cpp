// Shared entry point of every test suite: a fixed time zone and locale, and
// a data directory of its own, so no result depends on the machine the
// tests run on and no test touches the player's real files.
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/Files.hpp"
#include "support/TemporaryDirectory.hpp"

int main(int argc, char** argv) {
    setenv("TZ", "UTC", 1);
    tzset();
    ::testing::InitGoogleTest(&argc, argv);
    TemporaryDirectory data;
    platform::Files::setDataDirectoryOverride(data.path());
    const int result = RUN_ALL_TESTS();
    platform::Files::setDataDirectoryOverride(std::nullopt);
    return result;
}
