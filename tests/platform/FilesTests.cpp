#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/Files.hpp"
#include "support/EnvironmentVariable.hpp"
#include "support/TemporaryDirectory.hpp"

namespace {

using platform::Files;

TEST(Files, DataFollowsTheXdgRulesUnlessOverridden) {
    const auto overridden = Files::dataDirectory();
    Files::setDataDirectoryOverride(std::nullopt);
    {
        EnvironmentVariable home("HOME", "/home/player");
        {
            EnvironmentVariable xdg("XDG_DATA_HOME", "/data");
            EXPECT_EQ(Files::dataDirectory(), "/data/quillmere");
            EXPECT_EQ(Files::documentsDirectory(), "/data/quillmere/Documents");
        }
        {
            EnvironmentVariable xdg("XDG_DATA_HOME", "relative/path");
            EXPECT_EQ(Files::dataDirectory(), "/home/player/.local/share/quillmere");
        }
        EnvironmentVariable xdg("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(Files::dataDirectory(), "/home/player/.local/share/quillmere");
    }
    Files::setDataDirectoryOverride(overridden);
    EXPECT_EQ(Files::dataDirectory(), overridden);
}

TEST(Files, ResourcesAreFoundByNameOnlyWhenTheyExist) {
    TemporaryDirectory resources;
    std::ofstream(resources.path() / "frame.png") << "x";
    EnvironmentVariable variable("QLM_RESOURCE_DIR", resources.path().c_str());
    EXPECT_EQ(Files::resourceDirectory(), resources.path());
    EXPECT_EQ(Files::resourcePath("frame.png"), resources.path() / "frame.png");
    EXPECT_EQ(Files::resourcePath("missing.png"), std::nullopt);
    EXPECT_EQ(Files::resourcePath(""), std::nullopt);
}

}  // namespace
