// What a start asks for: links of ours reach the delegate's openURL, anything
// else is refused with one line and stores nothing.
#include <gtest/gtest.h>

#include "game/QLMGameFlowController.hpp"
#include "platform/Console.hpp"
#include "ui/app/AppDelegate.hpp"
#include "ui/app/AppShellTestSupport.hpp"
#include "ui/app/QLMStartArguments.hpp"

namespace {

class StartArgumentsTest : public AppShellTest {
protected:
    // Built from the fixture's program services, so each test gets its own delegate with a game
    // flow controller.
    std::shared_ptr<AppDelegate> delegate = AppDelegate::create(*programServices);
};

TEST_F(StartArgumentsTest, OnlyWellFormedLinksOfOursReachTheDelegate) {
    struct Case {
        std::string argument;
        // When not null, this is the exact query the controller must hold afterwards; percent
        // escapes are stored as written, not decoded.
        const char* storedQuery;  // nullptr: refused or declined, nothing stored
        // When not null, this is a fragment the single console line must contain; when null,
        // nothing may be printed.
        const char* says;
    };
    // The scheme is matched without regard to case, and "//" after it may be left out. Refused
    // cases include: a link with no query, another scheme, a bare flag, an overlong link, blanks,
    // control characters, a broken percent escape and invalid UTF-8.
    const Case cases[] = {
        {"quillmere://open?byName=Foo_Bar", "byName=Foo_Bar", nullptr},
        {"QuillMere:open?byName=Dr%C3%BCck_mich!", "byName=Dr%C3%BCck_mich!", nullptr},
        {"quillmere://open", nullptr, "asks for nothing"},
        {"https://example.org/?byName=x", nullptr, "not a quillmere: link"},
        {"--help", nullptr, "not a quillmere: link"},
        {"quillmere://open?byName=" + std::string(QLMStartArguments::kMaxLinkLength, 'a'), nullptr, "longer than"},
        {"quillmere://open?byName=a b", nullptr, "blanks or control"},
        {"quillmere://open?byName=a\nb", nullptr, "blanks or control"},
        {"quillmere://open?byName=%zz", nullptr, "percent escape"},
        {"quillmere://open?byName=%4", nullptr, "percent escape"},
        {"quillmere://open?byName=\xC3", nullptr, "UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument.substr(0, 60));
        // The query is seeded each round, so a refused link shows that the earlier value survived.
        delegate->gameFlowController->setPendingLinkQuery("before");
        // Created inside the loop, so each case counts only its own console lines.
        platform::ConsoleCapture console;
        const bool reached = QLMStartArguments::deliver(QLMStartArguments::parse({c.argument}), *delegate);
        EXPECT_EQ(reached, c.storedQuery != nullptr);
        EXPECT_EQ(delegate->gameFlowController->pendingLinkQuery(), c.storedQuery ? c.storedQuery : "before");
        if (c.says) {
            ASSERT_EQ(console.lines().size(), 1u);
            EXPECT_NE(console.lines()[0].find(c.says), std::string::npos) << console.lines()[0];
            // The line stays under 200 characters even when the argument is over kMaxLinkLength
            // long.
            EXPECT_LT(console.lines()[0].size(), 200u) << "one short line, however long the argument";
        } else {
            EXPECT_TRUE(console.lines().empty());
        }
    }
}

TEST_F(StartArgumentsTest, AStartFromANotificationDeliversIt) {
    std::vector<platform::Notification> posted;
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        "CheckPopupToSchedule", nullptr, [&](const platform::Notification& n) { posted.push_back(n); });
    // The flag takes the values after it. The second value becomes the popup posted with
    // CheckPopupToSchedule.
    const auto request =
        QLMStartArguments::parse({"--opened-from-notification", "CancelTimeExpires", "PopupBooked§§§0", ""});
    // A notification start yields no links.
    EXPECT_TRUE(request.links.empty());
    EXPECT_TRUE(QLMStartArguments::deliver(request, *delegate));
    ASSERT_EQ(posted.size(), 1u);
    const auto* popup = platform::lookup(posted[0].userInfo, "popup");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(*popup->string(), "PopupBooked§§§0");

    platform::ConsoleCapture console;
    // With just one value after the flag the start is refused, and one line says so.
    EXPECT_FALSE(QLMStartArguments::deliver(QLMStartArguments::parse({"--opened-from-notification", "x"}), *delegate));
    EXPECT_EQ(console.lines().size(), 1u);
}

}  // namespace
