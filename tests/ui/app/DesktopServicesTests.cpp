// Starting the desktop's helper programs: the exit status comes back on the
// main loop, whatever the helper writes goes nowhere.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <optional>

#include "platform/Console.hpp"
#include "platform/RunLoop.hpp"
#include "support/PumpUntil.hpp"
#include "ui/app/QLMDesktopServices.hpp"

namespace {

template <typename Done>
bool pumpMainUntil(Done done) {
    return qlmtest::pumpUntil(platform::RunLoop::main(), done);
}

TEST(DesktopServicesTest, TheHelpersExitStatusComesBackOnTheMainLoop) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    for (const auto& c : {Case{{"-c", "exit 0"}, 0}, Case{{"-c", "echo 'Failed to connect to bus' >&2; exit 3"}, 3},
                          Case{{"-c", "kill -TERM $$"}, 128 + 15}}) {
        SCOPED_TRACE(c.arguments[1]);
        std::optional<int> status;
        // Our own standard error, caught in a file while the helper runs.
        std::FILE* caught = std::tmpfile();
        ASSERT_NE(caught, nullptr);
        const int saved = ::dup(STDERR_FILENO);
        ::dup2(::fileno(caught), STDERR_FILENO);
        const bool started = QLMDesktopServices::spawn("sh", c.arguments, [&](int result) { status = result; });
        const bool finished = started && pumpMainUntil([&] { return status.has_value(); });
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        ASSERT_TRUE(finished);
        EXPECT_EQ(*status, c.status);
        EXPECT_EQ(::lseek(::fileno(caught), 0, SEEK_END), 0) << "the helper's lines reached the terminal";
        std::fclose(caught);
    }
    EXPECT_FALSE(QLMDesktopServices::spawn("quillmere-no-such-helper", {}, [](int) {}));
}

}  // namespace
