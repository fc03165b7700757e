// Console lines about what outsiders send: their bytes shown as text, and
// lines they can provoke at will kept to one a second.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/Console.hpp"
#include "platform/ThrottledConsole.hpp"

namespace {

using namespace std::chrono_literals;

TEST(Printable, ValidTextStaysAndEverythingElseBecomesEscapes) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"Grüße, 世界, 🎈", "Grüße, 世界, 🎈"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"line\nbreak\x1b[31m", "line\\x0Abreak\\x1B[31m"},
        {"\xff\xfe", "\\xFF\\xFE"},
        {"cut \xc3", "cut \\xC3"},                          // a character cut off
        {"\xc0\xaf", "\\xC0\\xAF"},                        // an overlong "/"
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},              // a surrogate
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},     // past U+10FFFF
        {"\xc2\x85", "\\xC2\\x85"},                        // a C1 control
        {"\xe2\x82", "\\xE2\\x82"},                        // two of three bytes
    };
    for (const auto& c : cases) EXPECT_EQ(platform::printable(c.in), c.out) << c.out;
}

TEST(ThrottledConsole, WritesOneLineAnIntervalAndCountsTheOthers) {
    platform::ConsoleCapture console;
    platform::ThrottledConsole throttle(1s);
    const auto start = platform::ThrottledConsole::Clock::time_point{} + 100s;
    EXPECT_TRUE(throttle.line("refused a peer", start));
    for (int i = 1; i <= 500; ++i) throttle.line("refused a peer", start + i * 1ms);
    EXPECT_EQ(console.lines().size(), 1u);
    EXPECT_TRUE(throttle.line("refused a peer", start + 1s));
    ASSERT_EQ(console.lines().size(), 2u);
    EXPECT_EQ(console.lines()[1], "refused a peer (and 500 more like it not shown since the last line)");
    EXPECT_FALSE(throttle.line("refused a peer", start + 1999ms));
    EXPECT_TRUE(throttle.line("refused a peer", start + 5s));
    EXPECT_EQ(console.lines()[2], "refused a peer (and 1 more like it not shown since the last line)");
}

}  // namespace
