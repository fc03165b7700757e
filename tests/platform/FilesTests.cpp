/*
 * Checks where application files live and how files are changed on disk. The data directory
 * follows XDG_DATA_HOME when it is absolute and otherwise falls back to HOME/.local/share, unless
 * an override is set. Resources are looked up under QLM_RESOURCE_DIR. writeInPlace replaces a
 * file's tail only when the file has the expected size and the disk has room. keepCopyAside and
 * pruneCopiesAside keep numbered copies next to a file.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Console.hpp"
#include "platform/Files.hpp"
#include "support/EnvironmentVariable.hpp"
#include "support/SmallDisk.hpp"
#include "support/TemporaryDirectory.hpp"

namespace {

using platform::Files;

TEST(Files, DataFollowsTheXdgRulesUnlessOverridden) {
    // Keeps the override that was in force so it can be put back at the end for the tests that
    // follow.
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
            // A relative value is ignored, just as if the variable were unset.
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
    // An empty name does not resolve to the directory itself.
    EXPECT_EQ(Files::resourcePath(""), std::nullopt);
}

}  // namespace

namespace {

// Reads the whole file as bytes.
std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An append in place on a disk without room writes nothing: the file stays
// as it was, byte for byte, and the error says why.
TEST(Files, AnAppendInPlaceThatFindsNoRoomLeavesTheFileAsItWas) {
    SmallDisk disk(256 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    const auto path = disk.path() / "list";
    // Seven bytes of "<begin>", 5000 of 'a' and seven of "</end>\n" make 5014 bytes; the last
    // seven are what the append overwrites, starting at offset 5007.
    const std::string old = "<begin>" + std::string(5000, 'a') + "</end>\n";
    { std::ofstream(path, std::ios::binary) << old; }
    disk.fill(0);
    const std::string added = std::string(64 * 1024, 'b') + "</end>\n";
    errno = 0;
    // The arguments are the size the file must have, the offset where the new text starts, and the
    // text; a negative result means failure with errno set.
    EXPECT_LT(platform::Files::writeInPlace(path, old.size(), old.size() - 7, added), 0);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(readAll(path), old);
    // With room, it goes in.
    disk.freeUp();
    const int fd = platform::Files::writeInPlace(path, old.size(), old.size() - 7, added);
    // On success the result is an open descriptor, which the caller closes.
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(readAll(path), old.substr(0, old.size() - 7) + added);
    // A file of another size than expected is left alone.
    EXPECT_LT(platform::Files::writeInPlace(path, old.size(), 0, "x"), 0);
    EXPECT_EQ(errno, ESTALE);
}

TEST(Files, CopiesAsideAreNumberedOnAndOnlyTheNewestAreKept) {
    TemporaryDirectory folder;
    const auto path = folder.path() / "list";
    platform::ConsoleCapture console;
    std::error_code error;
    for (int i = 1; i <= 5; ++i) {
        // Each call writes its text into a new copy named after the file plus the suffix: the
        // first gets the bare suffix, and later ones get -2, -3 and so on.
        const auto copy = platform::Files::keepCopyAside(path, "copy " + std::to_string(i), ".broken", error,
                                                         platform::Files::Numbering::afterHighest);
        ASSERT_TRUE(copy) << error.message();
        EXPECT_EQ(copy->filename().string(), i == 1 ? "list.broken" : "list.broken-" + std::to_string(i));
        // Pruning keeps the three highest numbers: after the fourth copy the bare one goes, and
        // after the fifth, -2 goes.
        platform::Files::pruneCopiesAside(path, ".broken");
    }
    // A name of another kind is not one of them.
    { std::ofstream(folder.path() / "list.broken-old") << "mine"; }
    platform::Files::pruneCopiesAside(path, ".broken");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        left.push_back(entry.path().filename().string() + "=" + readAll(entry.path()));
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"list.broken-3=copy 3", "list.broken-4=copy 4", "list.broken-5=copy 5",
                                              "list.broken-old=mine"}));
    // There are two lines in all, as many as the pruning passes that removed a copy; the pass that
    // met list.broken-old removed nothing.
    EXPECT_EQ(console.lines().size(), 2u);
}

}  // namespace
