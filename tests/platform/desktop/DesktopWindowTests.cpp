/*
 * Tests the SDL-backed desktop window. Opening without a display must fail with a one-line error.
 * With SDL's dummy driver, the run loop is driven by events pushed into SDL's queue and watched
 * through a scene that records frames, pointer events and window events. The checks cover waking
 * the loop from another thread, turning mouse events into pointer events in points, ending the
 * loop on a quit event with Closing last, and carrying on after a handler throws.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Console.hpp"
#include "platform/RunLoop.hpp"
#include "platform/desktop/DesktopWindow.hpp"
#include "support/EnvironmentVariable.hpp"

namespace {

using namespace platform::desktop;

// The scene draws nothing and only records what reaches it. failOn and failWhenShown make the
// pointer and window handlers throw after recording, and afterFirstFrame runs only on the first
// collect.
class RecordingScene : public Scene {
public:
    void collect(std::vector<DrawItem>&, platform::Nanoseconds) override {
        if (++frames == 1 && afterFirstFrame) afterFirstFrame();
    }
    bool isAnimating(platform::Nanoseconds) const override { return false; }
    bool needsRedraw() const override { return false; }
    void pointer(const PointerEvent& event) override {
        pointers.push_back(event);
        if (event.phase == failOn) throw std::runtime_error("the scene broke");
    }
    void windowEvent(WindowEvent event) override {
        events.push_back(event);
        if (event == WindowEvent::Shown && failWhenShown) throw std::runtime_error("shown broke");
    }
    std::optional<PointerPhase> failOn;
    bool failWhenShown = false;
    int frames = 0;
    std::function<void()> afterFirstFrame;
    std::vector<PointerEvent> pointers;
    std::vector<WindowEvent> events;
};

TEST(DesktopWindow, WithoutADisplayItSaysSoInOneLine) {
    // Without any display, and with a window system asked for that is not
    // there; never SDL's invisible fallback.
    for (const char* driver : {static_cast<const char*>(nullptr), "x11"}) {
        SCOPED_TRACE(driver ? driver : "no driver named");
        // In both runs the two display variables are given nullptr; only the named driver changes
        // between runs.
        EnvironmentVariable videoDriver("SDL_VIDEODRIVER", driver);
        EnvironmentVariable display("DISPLAY", nullptr);
        EnvironmentVariable waylandDisplay("WAYLAND_DISPLAY", nullptr);
        std::string error;
        EXPECT_FALSE(DesktopWindow::open("Quillmere", error));
        EXPECT_NE(error.find("no display"), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

// SDL's dummy driver gives a window without a display.
class DesktopWindowLoop : public ::testing::Test {
protected:
    // The environment members are initialized before this body runs, so open already sees the
    // dummy driver and QLM_SCALE of 2. If open fails, window stays null, and each test asserts on
    // it first.
    DesktopWindowLoop() {
        std::string error;
        window = DesktopWindow::open("Quillmere", error);
    }
    EnvironmentVariable videoDriver{"SDL_VIDEODRIVER", "dummy"};
    EnvironmentVariable scale{"QLM_SCALE", "2"};
    std::unique_ptr<DesktopWindow> window;
    platform::RunLoop loop;
    RecordingScene scene;
};

TEST_F(DesktopWindowLoop, WorkFromAnotherThreadWakesTheLoopAndQuitEndsIt) {
    ASSERT_TRUE(window);
    bool ran = false;
    // The other thread posts once the loop is running, so that the loop is
    // asleep or about to sleep when the work comes.
    std::thread poster;
    // Starting the poster from the first frame's collect means the loop is already running when
    // the work arrives. The posted task both records that it ran and calls quit, which is what
    // makes run return.
    scene.afterFirstFrame = [&] {
        poster = std::thread([&] {
            loop.post([&] {
                ran = true;
                loop.quit();
            });
        });
    };
    window->run(loop, scene);
    // run returns only after the posted task has run, and the thread posted that task, so the
    // thread has finished its one post by the time join waits.
    poster.join();
    EXPECT_TRUE(ran);
    EXPECT_GE(scene.frames, 1);
    // The shown window says so at the first turn; a quit is no closing.
    ASSERT_FALSE(scene.events.empty());
    EXPECT_EQ(scene.events.front(), WindowEvent::Shown);
    EXPECT_EQ(std::count(scene.events.begin(), scene.events.end(), WindowEvent::Closing), 0);
}

TEST_F(DesktopWindowLoop, MouseEventsBecomePointerEventsInPointsAndClosingTerminates) {
    ASSERT_TRUE(window);
    // The window is 750 × 1624 units for 375 × 812 points.
    auto push = [](Uint32 type, int x, int y) {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION) {
            event.motion.x = x;
            event.motion.y = y;
        } else {
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = x;
            event.button.y = y;
        }
        SDL_PushEvent(&event);
    };
    push(SDL_MOUSEMOTION, 10, 10);  // no button held: not a touch
    // With QLM_SCALE at 2, window units are halved into points: the press at (100, 200) must
    // arrive as (50, 100), and the release at y 210 as 105. The earlier motion without a button
    // gives no pointer event, hence three pointers.
    push(SDL_MOUSEBUTTONDOWN, 100, 200);
    push(SDL_MOUSEMOTION, 300, 200);
    push(SDL_MOUSEBUTTONUP, 300, 210);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // The quit event is pushed after the mouse events, so it is handled last and must leave
    // Closing as the final window event.
    SDL_PushEvent(&quit);
    window->run(loop, scene);

    ASSERT_EQ(scene.pointers.size(), 3u);
    EXPECT_EQ(scene.pointers[0].phase, PointerPhase::Down);
    EXPECT_DOUBLE_EQ(scene.pointers[0].x, 50);
    EXPECT_DOUBLE_EQ(scene.pointers[0].y, 100);
    EXPECT_EQ(scene.pointers[1].phase, PointerPhase::Move);
    EXPECT_EQ(scene.pointers[2].phase, PointerPhase::Up);
    EXPECT_DOUBLE_EQ(scene.pointers[2].y, 105);
    ASSERT_FALSE(scene.events.empty());
    EXPECT_EQ(scene.events.back(), WindowEvent::Closing) << "closing is the last event";
}

TEST_F(DesktopWindowLoop, AnEventWhoseHandlingThrowsIsReportedAndTheNextOnesArrive) {
    ASSERT_TRUE(window);
    platform::ConsoleCapture console;
    // Both the Down pointer and the Shown window event throw. Each failure must be written to the
    // console with its message, while the loop goes on to deliver the Up event and Closing.
    scene.failOn = PointerPhase::Down;
    scene.failWhenShown = true;
    for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event event{};
        event.type = type;
        event.button.button = SDL_BUTTON_LEFT;
        SDL_PushEvent(&event);
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_NO_THROW(window->run(loop, scene));

    ASSERT_EQ(scene.pointers.size(), 2u);
    EXPECT_EQ(scene.pointers[1].phase, PointerPhase::Up);
    ASSERT_FALSE(scene.events.empty());
    EXPECT_EQ(scene.events.back(), WindowEvent::Closing);
    EXPECT_TRUE(console.contains("A pointer event failed: the scene broke")) << ::testing::PrintToString(console.lines());
    EXPECT_TRUE(console.contains("The window event \"shown\" failed: shown broke"))
        << ::testing::PrintToString(console.lines());
}

}  // namespace
