#include "platform/desktop/DesktopWindow.hpp"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string_view>

#include "platform/desktop/GLibLoop.hpp"

namespace platform::desktop {

namespace {

bool isSetInEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

/// Whether any GL the window could get would be a software rasteriser:
/// Mesa told so, or no GPU device at all. Loading such a GL costs most of
/// the start (the rasteriser and its compiler) and its threads take more
/// than a core while anything moves; SDL's software renderer draws the
/// same pixels straight into the window.
bool onlySoftwareGL() {
    const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    if (forced && *forced && std::string(forced) != "0") return true;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("renderD") || name.starts_with("card")) return false;
    }
    return true;
}

std::atomic<bool> wakePending{false};

/// Hands an event to the scene inside the failure boundary the run loop's
/// tasks have: an event whose handling throws (an observer of a life event,
/// a key's handler) prints one console line and the next event is handled
/// as usual.
void deliver(std::string_view event, const std::function<void()>& toScene) {
    runGuarded(toScene, event, Origin::outside());
}

const char* windowEventName(WindowEvent event) {
    switch (event) {
    case WindowEvent::Shown: return "The window event \"shown\"";
    case WindowEvent::Hidden: return "The window event \"hidden\"";
    case WindowEvent::Minimised: return "The window event \"minimised\"";
    case WindowEvent::Restored: return "The window event \"restored\"";
    case WindowEvent::FocusGained: return "The window event \"focus gained\"";
    case WindowEvent::FocusLost: return "The window event \"focus lost\"";
    case WindowEvent::Closing: return "The window event \"closing\"";
    }
    return "A window event";
}

void deliver(Scene& scene, WindowEvent event) {
    deliver(windowEventName(event), [&] { scene.windowEvent(event); });
}

void deliver(Scene& scene, const PointerEvent& pointer) {
    deliver("A pointer event", [&] { scene.pointer(pointer); });
}

double scaleFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return 0;
    char* end = nullptr;
    const double scale = std::strtod(value, &end);
    if (end == value || !std::isfinite(scale)) return 0;
    return std::clamp(scale, 1.0, 4.0);
}

}  // namespace

std::optional<KeyPress> keyPressOf(const SDL_KeyboardEvent& event) {
    KeyPress press;
    switch (event.keysym.sym) {
    case SDLK_TAB: press.key = Key::Tab; break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: press.key = Key::Enter; break;
    case SDLK_SPACE: press.key = Key::Space; break;
    case SDLK_ESCAPE: press.key = Key::Escape; break;
    case SDLK_LEFT: press.key = Key::Left; break;
    case SDLK_RIGHT: press.key = Key::Right; break;
    case SDLK_UP: press.key = Key::Up; break;
    case SDLK_DOWN: press.key = Key::Down; break;
    case SDLK_PAGEUP: press.key = Key::PageUp; break;
    case SDLK_PAGEDOWN: press.key = Key::PageDown; break;
    case SDLK_HOME: press.key = Key::Home; break;
    case SDLK_END: press.key = Key::End; break;
    case SDLK_1: case SDLK_KP_1: press.key = Key::Digit1; break;
    case SDLK_2: case SDLK_KP_2: press.key = Key::Digit2; break;
    case SDLK_3: case SDLK_KP_3: press.key = Key::Digit3; break;
    case SDLK_4: case SDLK_KP_4: press.key = Key::Digit4; break;
    case SDLK_5: case SDLK_KP_5: press.key = Key::Digit5; break;
    case SDLK_6: case SDLK_KP_6: press.key = Key::Digit6; break;
    case SDLK_7: case SDLK_KP_7: press.key = Key::Digit7; break;
    case SDLK_8: case SDLK_KP_8: press.key = Key::Digit8; break;
    case SDLK_9: case SDLK_KP_9: press.key = Key::Digit9; break;
    case SDLK_0: case SDLK_KP_0: press.key = Key::Digit0; break;
    default: return std::nullopt;
    }
    // Keys with Ctrl, Alt or the system key belong to the desktop.
    if (event.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return std::nullopt;
    press.shift = (event.keysym.mod & KMOD_SHIFT) != 0;
    press.repeat = event.repeat != 0;
    return press;
}

double windowUnitsPerPoint() {
    if (double scale = scaleFromEnvironment("QLM_SCALE")) return scale;
    if (double scale = scaleFromEnvironment("GDK_SCALE")) return scale;
    return 1.0;
}

std::unique_ptr<DesktopWindow> DesktopWindow::open(const std::string& title, std::string& error) {
    auto noDisplay = [&](const std::string& why) {
        error = "no display to open a window on (" + why +
                "); set DISPLAY or WAYLAND_DISPLAY, or run it under xvfb-run";
    };
    // SDL would fall back to its invisible offscreen driver; a window
    // nobody sees is no window. A driver asked for by name is used as is.
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    const bool driverRequested = requested && *requested;
    if (!driverRequested && !isSetInEnvironment("DISPLAY") && !isSetInEnvironment("WAYLAND_DISPLAY")) {
        noDisplay("neither DISPLAY nor WAYLAND_DISPLAY is set");
        return nullptr;
    }
    // Without a session bus, SDL's own D-Bus client would launch one
    // (dbus-launch, a bus daemon that outlives the program) and wait for
    // it. An address no transport takes makes it give up at once; it is
    // only there for SDL's set-up, and what the program starts later sees
    // the environment as it was.
    const bool noSessionBus = !sessionBusIsKnown();
    if (noSessionBus) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    const int initialised = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (noSessionBus) unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (initialised != 0) {
        noDisplay(SDL_GetError());
        return nullptr;
    }
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!driverRequested && (driver == "offscreen" || driver == "dummy")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        noDisplay("no window system answered");
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    std::unique_ptr<DesktopWindow> window(new DesktopWindow());
    const double units = windowUnitsPerPoint();
    auto create = [&](bool software) {
        if (window->renderer_) SDL_DestroyRenderer(window->renderer_);
        if (window->window_) SDL_DestroyWindow(window->window_);
        window->renderer_ = nullptr;
        // The software renderer draws into the window's own image; without
        // this hint SDL would put that image on the screen through GL.
        if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        window->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                           static_cast<int>(std::lround(kWidth * units)),
                                           static_cast<int>(std::lround(kHeight * units)),
                                           SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN);
        if (window->window_)
            window->renderer_ = SDL_CreateRenderer(window->window_, -1, software ? SDL_RENDERER_SOFTWARE : 0);
        return window->renderer_ != nullptr;
    };
    // A renderer asked for by name ($SDL_RENDER_DRIVER) is SDL's choice;
    // otherwise the software renderer where GL could only be a software
    // one, and it also where there is no GL at all.
    const bool software = !isSetInEnvironment("SDL_RENDER_DRIVER") && onlySoftwareGL();
    if (!create(software) && !software) create(true);
    if (!window->renderer_) {
        error = std::string("cannot open a window (") + SDL_GetError() + ")";
        window.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    window->wakeEvent_ = SDL_RegisterEvents(1);
    window->compositor_ = std::make_unique<Compositor>(window->renderer_, 1.0);
    // The software renderer draws into the window's own image, which keeps
    // its pixels: a frame composes and puts on the screen only what changed.
    SDL_RendererInfo info{};
    window->outputKept_ =
        SDL_GetRendererInfo(window->renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    window->compositor_->setOutputKept(window->outputKept_);
    window->updatePixelScale();
    return window;
}

DesktopWindow::~DesktopWindow() {
    compositor_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
}

void DesktopWindow::bringToFront() {
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window_);
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
}

double DesktopWindow::pixelScale() const { return compositor_->pixelScale(); }

void DesktopWindow::updatePixelScale() {
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0 || width <= 0) return;
    compositor_->setPixelScale(width / kWidth);
}

WheelEvent DesktopWindow::wheelEvent(const SDL_MouseWheelEvent& wheel) const {
    // SDL gives the pointer's place with the wheel (in window units).
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    WheelEvent event;
    event.x = width > 0 ? wheel.mouseX * kWidth / width : wheel.mouseX;
    event.y = height > 0 ? wheel.mouseY * kHeight / height : wheel.mouseY;
    const double flip = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
    event.stepsX = -flip * wheel.preciseX;  // SDL: right is positive
    event.stepsY = flip * wheel.preciseY;
    return event;
}

std::optional<ScrollKey> scrollKeyOf(SDL_Keycode key) {
    switch (key) {
        case SDLK_PAGEUP: return ScrollKey::PageUp;
        case SDLK_PAGEDOWN: return ScrollKey::PageDown;
        case SDLK_HOME: return ScrollKey::Home;
        case SDLK_END: return ScrollKey::End;
        default: return std::nullopt;
    }
}

void DesktopWindow::drawFrame(Scene& scene, Nanoseconds now) {
    std::vector<DrawItem> items;
    scene.collect(items, now);
    compositor_->drawFrame(items, scene.background());
    if (!outputKept_) {
        SDL_RenderPresent(renderer_);
        return;
    }
    const auto& changed = compositor_->changedInLastFrame();
    if (changed.empty()) return;
    std::vector<SDL_Rect> rects;
    rects.reserve(changed.size());
    for (const PixelRect& r : changed) rects.push_back({r.x, r.y, r.width, r.height});
    SDL_RenderFlush(renderer_);
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
}

void DesktopWindow::handle(const SDL_Event& event, Scene& scene, bool& redraw, bool& closed) {
    auto toPoints = [&](int x, int y, PointerPhase phase) {
        int width = 0, height = 0;
        SDL_GetWindowSize(window_, &width, &height);
        PointerEvent pointer;
        pointer.phase = phase;
        pointer.x = width > 0 ? x * kWidth / width : x;
        pointer.y = height > 0 ? y * kHeight / height : y;
        pointer.time = Nanoseconds(static_cast<std::int64_t>(SDL_GetTicks64()) * 1'000'000);
        return pointer;
    };
    if (event.type == wakeEvent_) {
        wakePending = false;
        return;
    }
    switch (event.type) {
    case SDL_QUIT: closed = true; break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT && !mouseDown_) {
            mouseDown_ = true;
            SDL_CaptureMouse(SDL_TRUE);
            deliver(scene, toPoints(event.button.x, event.button.y, PointerPhase::Down));
        }
        break;
    case SDL_MOUSEMOTION:
        if (mouseDown_) deliver(scene, toPoints(event.motion.x, event.motion.y, PointerPhase::Move));
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT && mouseDown_) {
            mouseDown_ = false;
            SDL_CaptureMouse(SDL_FALSE);
            deliver(scene, toPoints(event.button.x, event.button.y, PointerPhase::Up));
        }
        break;
    case SDL_MOUSEWHEEL: deliver("A wheel event", [&] { scene.wheel(wheelEvent(event.wheel)); }); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (const auto key = scrollKeyOf(event.key.keysym.sym)) {
            if (event.type == SDL_KEYDOWN) {
                int x = 0, y = 0;
                SDL_GetMouseState(&x, &y);
                const PointerEvent at = toPoints(x, y, PointerPhase::Move);
                const bool inside = SDL_GetMouseFocus() == window_;
                deliver("A key event", [&] { scene.scrollKey(*key, inside, at.x, at.y); });
            }
        } else if (const auto press = keyPressOf(event.key)) {
            deliver("A key event", [&] { scene.key(KeyEvent{*press, event.type == SDL_KEYDOWN}); });
        }
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: deliver(scene, WindowEvent::FocusGained); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (mouseDown_) {
                // A touch that loses its window is cancelled, not ended.
                mouseDown_ = false;
                SDL_CaptureMouse(SDL_FALSE);
                deliver(scene, PointerEvent{PointerPhase::Cancel, 0, 0, Nanoseconds(0)});
            }
            deliver(scene, WindowEvent::FocusLost);
            break;
        case SDL_WINDOWEVENT_MINIMIZED: deliver(scene, WindowEvent::Minimised); break;
        case SDL_WINDOWEVENT_HIDDEN: deliver(scene, WindowEvent::Hidden); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED: updatePixelScale(); redraw = true; break;
        case SDL_WINDOWEVENT_RESTORED:
            deliver(scene, WindowEvent::Restored);
            redraw = true;
            break;
        case SDL_WINDOWEVENT_SHOWN:
            deliver(scene, WindowEvent::Shown);
            redraw = true;
            break;
        case SDL_WINDOWEVENT_EXPOSED: redraw = true; break;
        case SDL_WINDOWEVENT_CLOSE: closed = true; break;
        default: break;
        }
        break;
    default: break;
    }
}

void DesktopWindow::run(RunLoop& loop, Scene& scene) {
    // A wake event an earlier run left unhandled (it quit first) is gone
    // with that run; a flag still set from it would swallow every wake of
    // this one. What was posted before now runs at the loop's first turn.
    wakePending = false;
    const Uint32 wakeEvent = wakeEvent_;
    loop.setWakeHandler([wakeEvent] {
        if (wakePending.exchange(true)) return;
        SDL_Event event{};
        event.type = wakeEvent;
        SDL_PushEvent(&event);
    });
    const auto clock = loop.clock();
    // For the start-up benchmark: the window closes, as if the player closed
    // it, once its first frame is shown.
    const char* quitAfterFirst = std::getenv("QLM_QUIT_AFTER_FIRST_FRAME");
    const bool closeAfterFirstFrame = quitAfterFirst && *quitAfterFirst && std::string(quitAfterFirst) != "0";
    bool redraw = true, closed = false, firstTurn = true;
    Nanoseconds lastFrame{0};
    for (;;) {
        loop.runUntilIdle();
        if (firstTurn) {
            // A window opened shown may have told so before anything could
            // listen; what the first turn set up hears it now.
            firstTurn = false;
            const Uint32 flags = SDL_GetWindowFlags(window_);
            if ((flags & SDL_WINDOW_SHOWN) && !(flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED))) {
                deliver(scene, WindowEvent::Shown);
                loop.runUntilIdle();
            }
        }
        if (closed) {
            deliver(scene, WindowEvent::Closing);
            loop.runUntilIdle();
            break;
        }
        if (loop.quitRequested()) break;

        Nanoseconds now = clock->monotonicNow();
        const bool animating = scene.isAnimating(now);
        if (redraw || animating || scene.needsRedraw()) {
            // Shown again, exposed or resized: the window's pixels are gone.
            if (redraw) compositor_->invalidate();
            drawFrame(scene, now);
            lastFrame = now;
            redraw = false;
            if (closeAfterFirstFrame) {
                closed = true;
                continue;
            }
            if (afterFirstFrame) {
                auto work = std::move(afterFirstFrame);
                afterFirstFrame = nullptr;
                deliver("The work after the first frame", work);
                continue;
            }
        }

        std::optional<Nanoseconds> wakeAt = loop.nextDeadline();
        if (animating) wakeAt = std::min(wakeAt.value_or(Nanoseconds::max()), lastFrame + kFrameInterval);
        now = clock->monotonicNow();
        SDL_Event event;
        int got = 0;
        if (!wakeAt) {
            got = SDL_WaitEvent(&event);
        } else {
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*wakeAt - now).count();
            got = SDL_WaitEventTimeout(&event, static_cast<int>(std::clamp<std::int64_t>(wait, 0, INT_MAX)));
        }
        if (got) {
            handle(event, scene, redraw, closed);
            while (SDL_PollEvent(&event)) handle(event, scene, redraw, closed);
        }
    }
    loop.setWakeHandler(nullptr);
}

}  // namespace platform::desktop
