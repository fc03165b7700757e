/*
 * These tests check that TWNCommand and TWNConnectionStatus convert to and from their raw names
 * exactly: every case reads back, and near-misses in case or spacing are rejected.
 */
#include <gtest/gtest.h>

#include "story/engine/TWNCommand.hpp"
#include "story/engine/TWNConnectionStatus.hpp"

namespace {

TEST(TWNCommand, NamesReadBackExactly) {
    for (auto command : allCases<TWNCommand>()) EXPECT_EQ(fromRaw<TWNCommand>(rawValue(command)), command);
    EXPECT_EQ(rawString(TWNCommand::ScheduleCancelTripNotification), "ScheduleCancelTripNotification");
    // Lookup is exact. A lowercase name, a name with a leading or trailing space, a name that is
    // not a command and the empty string all give no command.
    for (const char* other : {"showscreen", " ShowScreen", "ShowScreen ", "ButtonType", "NextPassage", ""})
        EXPECT_FALSE(fromRaw<TWNCommand>(other).has_value()) << other;
}

TEST(TWNConnectionStatus, NamesReadBackExactly) {
    // The list follows the order of allCases, so reordering or adding a status also requires
    // changing this list.
    const char* names[] = {"Invalid", "NotStarted", "ConnectionLost", "NoNewMessages", "NewMessages",
                           "JustAMoment", "Answer", "Popup", "Unknown"};
    ASSERT_EQ(allCases<TWNConnectionStatus>().size(), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(rawValue(allCases<TWNConnectionStatus>()[i]), names[i]);
        EXPECT_EQ(fromRaw<TWNConnectionStatus>(names[i]), allCases<TWNConnectionStatus>()[i]);
    }
    EXPECT_FALSE(fromRaw<TWNConnectionStatus>("answer").has_value());
}

}  // namespace
