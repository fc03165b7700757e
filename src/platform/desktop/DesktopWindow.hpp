#pragma once
// The program's window: a phone-sized SDL window of 375 × 812 points, sharp
// at every pixel density, that shows a scene and feeds it the mouse and the
// window's life events.
//
// `run` is the program's main loop when a window is open: it runs the main
// run loop's due work, draws a frame when the scene changed (at the frame
// rate while it animates), and otherwise sleeps in SDL_WaitEventTimeout
// until the next event, the run loop's next deadline or the next animation
// frame. Work posted from other threads wakes it at once.

#include <SDL.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/RunLoop.hpp"
#include "platform/desktop/Compositor.hpp"
#include "platform/desktop/Scene.hpp"

namespace platform::desktop {

class DesktopWindow {
public:
    static constexpr double kWidth = 375, kHeight = 812;
    static constexpr Nanoseconds kFrameInterval{16'666'667};

    /// Opens the window. Without a display, returns nothing and sets `error`
    /// to one line that says so.
    static std::unique_ptr<DesktopWindow> open(const std::string& title, std::string& error);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    /// Runs until the run loop is asked to quit or the window is closed
    /// (the scene is told "will terminate" first).
    void run(RunLoop& loop, Scene& scene);
    /// Runs once, on the main loop, right after `run` has shown its first
    /// frame: what the first frame does not need starts here.
    std::function<void()> afterFirstFrame;
    /// Draws and shows one frame of the scene at `now`.
    void drawFrame(Scene& scene, Nanoseconds now);

    /// Restores the window when it is minimised, raises it and asks for the
    /// focus (the window system may only mark it as wanting attention).
    void bringToFront();

    /// Pixels per point of what is drawn.
    double pixelScale() const;
    SDL_Window* sdlWindow() const { return window_; }
    Compositor& compositor() { return *compositor_; }

private:
    DesktopWindow() = default;
    void handle(const SDL_Event& event, Scene& scene, bool& redraw, bool& closed);
    void updatePixelScale();
    WheelEvent wheelEvent(const SDL_MouseWheelEvent& wheel) const;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<Compositor> compositor_;
    Uint32 wakeEvent_ = 0;
    bool mouseDown_ = false;
    bool outputKept_ = false;  // software renderer on the window's image
};

/// The game's key for an SDL key event; nothing for keys the game does not
/// use and for shortcuts with Ctrl, Alt or the system key.
std::optional<KeyPress> keyPressOf(const SDL_KeyboardEvent& event);

/// How many window units one point takes on this display: $QLM_SCALE when
/// set (1 to 4), else the desktop's GDK_SCALE, else 1. Window systems that
/// scale by themselves report their density through the drawable size.
double windowUnitsPerPoint();

/// The keys that scroll: Page Up/Down, Home and End.
std::optional<ScrollKey> scrollKeyOf(SDL_Keycode key);

}  // namespace platform::desktop
