// The keyboard in the window: SDL's keys as the game's, the focus ring in
// the picture, and the screen reader switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/desktop/DesktopWindow.hpp"
#include "platform/desktop/DrawingTestSupport.hpp"
#include "platform/desktop/ScreenReaderStatus.hpp"
#include "platform/desktop/ViewTreeScene.hpp"
#include "platform/ui/Button.hpp"
#include "support/VirtualTime.hpp"

namespace {

using namespace platform;
using drawing_test::blue;
using drawing_test::green;
using drawing_test::red;

// Builds a key-down event with the given code, modifier mask and repeat count, leaving every other
// field zeroed.
SDL_KeyboardEvent sdlKey(SDL_Keycode code, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_KeyboardEvent event{};
    event.type = SDL_KEYDOWN;
    event.keysym.sym = code;
    event.keysym.mod = mod;
    event.repeat = repeat;
    return event;
}

TEST(DesktopKeys, SdlKeysBecomeTheGamesKeys) {
    struct Case {
        const char* name;
        SDL_KeyboardEvent event;
        std::optional<Key> key;
        bool shift = false, repeat = false;
    };
    // Tab, Return, keypad Enter, Space, Escape, arrows, Page Down and digits from either row
    // become game keys, with Shift and repeat passed on as flags. Ctrl or Alt combinations and
    // plain letters give no key, leaving them to the desktop.
    const std::vector<Case> cases = {
        {"tab", sdlKey(SDLK_TAB), Key::Tab},
        {"shift tab", sdlKey(SDLK_TAB, KMOD_LSHIFT), Key::Tab, true},
        {"return", sdlKey(SDLK_RETURN), Key::Enter},
        {"keypad enter", sdlKey(SDLK_KP_ENTER), Key::Enter},
        {"space held", sdlKey(SDLK_SPACE, KMOD_NONE, 1), Key::Space, false, true},
        {"escape", sdlKey(SDLK_ESCAPE), Key::Escape},
        {"left", sdlKey(SDLK_LEFT), Key::Left},
        {"down", sdlKey(SDLK_DOWN), Key::Down},
        {"page down", sdlKey(SDLK_PAGEDOWN), Key::PageDown},
        {"1", sdlKey(SDLK_1), Key::Digit1},
        {"keypad 3", sdlKey(SDLK_KP_3), Key::Digit3},
        {"ctrl 1 is the desktop's", sdlKey(SDLK_1, KMOD_LCTRL), std::nullopt},
        {"alt tab is the desktop's", sdlKey(SDLK_TAB, KMOD_LALT), std::nullopt},
        {"a letter", sdlKey(SDLK_a), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto press = desktop::keyPressOf(c.event);
        ASSERT_EQ(press.has_value(), c.key.has_value()) << c.name;
        if (!press) continue;
        EXPECT_EQ(press->key, *c.key) << c.name;
        EXPECT_EQ(press->shift, c.shift) << c.name;
        EXPECT_EQ(press->repeat, c.repeat) << c.name;
    }
}

TEST(DesktopKeys, TheSwitchTurnsTheScreenReaderModeOnButNeverOffTheDesktops) {
    struct Case {
        const char* value;
        bool desktop;
        bool mode;
    };
    // Unset follows the desktop's own setting, and "1" turns the mode on by itself. "0" cannot
    // turn off a mode the desktop reports, and "" or "yes" turn nothing on.
    const std::vector<Case> cases = {
        {nullptr, false, false}, {nullptr, true, true}, {"1", false, true}, {"1", true, true},
        {"0", false, false},     {"0", true, true},     {"", false, false}, {"yes", false, false},
    };
    for (const auto& c : cases) {
        const auto environment = desktop::ScreenReaderStatus::fromEnvironment(c.value);
        EXPECT_EQ(desktop::ScreenReaderStatus::modeFor(environment, c.desktop), c.mode)
            << (c.value ? c.value : "unset") << " desktop " << c.desktop;
    }
}

// A 100 × 100 window on black with one 40 × 20 button at (30, 40); the
// ring is the brand red, white on a red control.
class FocusRingTest : public ::testing::Test {
protected:
    FocusRingTest() {
        // The colours are black, the brand red and white, the ones the ring checks below expect
        // for ordinary and red controls.
        scene.setColors({Color::blackColor(), Color::rgb(0xE0303A), Color::whiteColor()});
        setTextMeasurer(text);
        window->rootView()->setBackgroundColor(Color::blackColor());
        window->rootView()->addSubview(button);
    }
    ~FocusRingTest() override { setTextMeasurer(nullptr); }
    // Draws at the virtual clock's current time, so frames do not depend on real time passing.
    void draw() { canvas.draw(scene, time.clock().monotonicNow()); }
    std::uint32_t at(int x, int y) const { return canvas.pixel(x, y); }

    VirtualTime time;
    std::shared_ptr<desktop::ImageStore> images =
        std::make_shared<desktop::ImageStore>(std::vector<std::filesystem::path>{});
    std::shared_ptr<desktop::TextLayout> text = std::make_shared<desktop::TextLayout>();
    std::shared_ptr<Window> window = std::make_shared<Window>(Size{100, 100});
    std::shared_ptr<Button> button = View::make<Button>(Rect{30, 40, 40, 20});
    desktop::ViewTreeScene scene{window, images, text};
    desktop::OffscreenCanvas canvas{100, 100, 1.0};
};

TEST_F(FocusRingTest, TheRingLiesThreePointsOutsideOnlyAfterTheKeyboard) {
    // The mouse alone: a click focuses nothing and draws no ring.
    window->tap({50, 50});
    window->keyboardFocus().setFocused(button);
    draw();
    // countDifferent reads only the low 24 bits of its background, so 0xFF000000 compares against
    // black: no pixel may differ after a click alone.
    EXPECT_EQ(drawing_test::countDifferent(canvas, 0xFF000000), 0);

    window->keyDown({Key::Tab});
    ASSERT_TRUE(window->keyboardFocus().isRingVisible());
    EXPECT_TRUE(scene.needsRedraw());
    draw();
    // The 2-point band 3 to 5 points left of the button, in the brand red.
    const auto ring = at(26, 50);
    EXPECT_NEAR(red(ring), 0xE0, 2);
    EXPECT_NEAR(green(ring), 0x30, 2);
    EXPECT_NEAR(blue(ring), 0x3A, 2);
    EXPECT_LT(red(at(28, 50)), 8) << "the gap";
    EXPECT_LT(red(at(23, 50)), 8) << "outside the ring";
    EXPECT_LT(red(at(50, 50)), 8) << "the control itself";

    // On a red control the ring is white.
    button->setFocusRingShape({std::nullopt, true});
    draw();
    EXPECT_EQ(red(at(26, 50)), 255);
    EXPECT_EQ(blue(at(26, 50)), 255);

    // The mouse takes it away again.
    window->touchBegan({5, 5});
    window->touchEnded({5, 5});
    draw();
    EXPECT_EQ(drawing_test::countDifferent(canvas, 0xFF000000), 0);
}

}  // namespace
