// The window's speed targets:
// - start to first frame: a fresh process opens the window and shows the
//   first frame of a chat screen (the render tool's --first-frame mode; the
//   time runs from spawning the process to its exit, so it includes the
//   tear-down as well);
// - a frame of eight message bubbles and three buttons, all animating:
//   collecting the tree, interpolating and composing (offscreen at 1x and
//   2x, and in the window including presenting it);
// - idle CPU over 10 s with a window open and nothing animating;
// - a label of 100,000 characters measured and drawn (bounded work);
// - a wheel event on the chat (what the main loop does for it), and a frame
//   of the chat scrolling under a touchpad (the event, the layout pass,
//   collecting and composing), offscreen and in the window.
// The window cases skip themselves without a display: run under xvfb-run.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>

#include "RenderToolFirstFrame.hpp"
#include "Scenes.hpp"
#include "platform/Clock.hpp"
#include "platform/RunLoop.hpp"
#include "platform/desktop/DesktopWindow.hpp"
#include "platform/desktop/ViewTreeScene.hpp"

namespace {

using namespace platform::desktop;

const SceneEntry& catalogScene(const char* name) {
    static const SceneCatalog catalog = render_scenes::allScenes();
    return *catalog.find(name);
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](timeval t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_StartToFirstFrame(benchmark::State& state) { timeRenderToolFirstFrame(state, "load/chat"); }
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// One animation frame: the clock moves on by 1/60 s, the tree is collected
// at the new instant and composed.
void BM_AnimatingChatFrameOffscreen(benchmark::State& state) {
    const double pixelScale = static_cast<double>(state.range(0));
    const DrawingServices services = DrawingServices::install();
    auto clock = std::make_shared<platform::VirtualClock>();
    platform::RunLoop::main().setClock(clock);
    auto window = std::make_shared<platform::Window>();
    catalogScene("load/chat").build(*window);
    window->layoutIfNeeded();
    ViewTreeScene viewTree(window, services.images, services.text);
    OffscreenCanvas canvas(platform::Window::kPhoneSize.width, platform::Window::kPhoneSize.height, pixelScale);
    canvas.draw(viewTree, clock->monotonicNow());
    for (auto _ : state) {
        clock->advance(DesktopWindow::kFrameInterval);
        canvas.draw(viewTree, clock->monotonicNow());
    }
    state.counters["items repainted per frame"] =
        benchmark::Counter(static_cast<double>(canvas.compositor().repaintedInLastFrame()));
    std::vector<DrawItem> items;
    viewTree.collect(items, clock->monotonicNow());
    state.counters["items per frame"] = benchmark::Counter(static_cast<double>(items.size()));
    platform::RunLoop::main().setClock(nullptr);
}
BENCHMARK(BM_AnimatingChatFrameOffscreen)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The long chat of the catalog, scrolled to its end, in a view window.
std::shared_ptr<platform::Window> scrollableChat() {
    auto window = std::make_shared<platform::Window>();
    catalogScene("chat/long").build(*window);
    window->layoutIfNeeded();
    return window;
}

// One wheel event as the main loop handles it: the window finds the scroll
// view under the pointer and moves it (whole notches start a glide).
void BM_WheelEvent(benchmark::State& state) {
    auto clock = std::make_shared<platform::VirtualClock>();
    platform::RunLoop::main().setClock(clock);
    auto window = scrollableChat();
    const DrawingServices services = DrawingServices::install();
    ViewTreeScene viewTree(window, services.images, services.text);
    const double steps = state.range(0) ? 1 : 0.25;
    double direction = 1;
    int moved = 0;
    for (auto _ : state) {
        WheelEvent event{180, 400, 0, direction * steps};
        viewTree.wheel(event);
        window->layoutIfNeeded();
        if (++moved % 20 == 0) direction = -direction;
    }
    platform::RunLoop::main().runUntilIdle();
    platform::RunLoop::main().setClock(nullptr);
}
BENCHMARK(BM_WheelEvent)->Arg(1)->Arg(0)->ArgName("notch")->Unit(benchmark::kMicrosecond);

// A frame of the chat under a touchpad: a fraction of a step, the layout
// pass, then the frame collected and composed.
void BM_ScrollingChatFrameOffscreen(benchmark::State& state) {
    const double pixelScale = static_cast<double>(state.range(0));
    const DrawingServices services = DrawingServices::install();
    auto clock = std::make_shared<platform::VirtualClock>();
    platform::RunLoop::main().setClock(clock);
    auto window = scrollableChat();
    ViewTreeScene viewTree(window, services.images, services.text);
    OffscreenCanvas canvas(platform::Window::kPhoneSize.width, platform::Window::kPhoneSize.height, pixelScale);
    canvas.draw(viewTree, clock->monotonicNow());
    double direction = 1;
    int frames = 0;
    for (auto _ : state) {
        clock->advance(DesktopWindow::kFrameInterval);
        viewTree.wheel({180, 400, 0, direction * 0.3});
        window->layoutIfNeeded();
        canvas.draw(viewTree, clock->monotonicNow());
        if (++frames % 40 == 0) direction = -direction;
    }
    state.counters["items repainted per frame"] =
        benchmark::Counter(static_cast<double>(canvas.compositor().repaintedInLastFrame()));
    platform::RunLoop::main().setClock(nullptr);
}
BENCHMARK(BM_ScrollingChatFrameOffscreen)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A real window showing a scene of the catalog; empty without a display.
struct OpenWindow {
    std::unique_ptr<DesktopWindow> window;
    std::unique_ptr<ViewTreeScene> scene;

    OpenWindow(benchmark::State& state, const char* sceneName) {
        std::string error;
        window = hasDisplay() ? DesktopWindow::open("Quillmere benchmark", error) : nullptr;
        if (!window) {
            state.SkipWithError("no display (run under xvfb-run -a)");
            return;
        }
        const DrawingServices services = DrawingServices::install();
        auto tree = std::make_shared<platform::Window>();
        catalogScene(sceneName).build(*tree);
        tree->layoutIfNeeded();
        this->scene = std::make_unique<ViewTreeScene>(tree, services.images, services.text);
    }
};

void BM_AnimatingChatFrameInWindow(benchmark::State& state) {
    OpenWindow open(state, "load/chat");
    if (!open.window) return;
    auto clock = platform::RunLoop::main().clock();
    open.window->drawFrame(*open.scene, clock->monotonicNow());
    for (auto _ : state) open.window->drawFrame(*open.scene, clock->monotonicNow());
    state.counters["pixel scale"] = open.window->pixelScale();
}
BENCHMARK(BM_AnimatingChatFrameInWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

// The chat scrolling under a touchpad in a real window, presented.
void BM_ScrollingChatFrameInWindow(benchmark::State& state) {
    // The scene plays its passage on a virtual clock.
    auto clock = std::make_shared<platform::VirtualClock>();
    platform::RunLoop::main().setClock(clock);
    OpenWindow open(state, "chat/long");
    if (!open.window) {
        platform::RunLoop::main().setClock(nullptr);
        return;
    }
    open.window->drawFrame(*open.scene, clock->monotonicNow());
    double direction = 1;
    int frames = 0;
    for (auto _ : state) {
        open.scene->wheel({180, 400, 0, direction * 0.3});
        open.scene->window()->layoutIfNeeded();
        open.window->drawFrame(*open.scene, clock->monotonicNow());
        clock->advance(DesktopWindow::kFrameInterval);
        if (++frames % 40 == 0) direction = -direction;
    }
    state.counters["pixel scale"] = open.window->pixelScale();
    platform::RunLoop::main().setClock(nullptr);
}
BENCHMARK(BM_ScrollingChatFrameInWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

// The window's own loop with a still screen for 10 s: the share of one core
// it takes while nothing moves.
void BM_IdleWindowCpu(benchmark::State& state) {
    OpenWindow open(state, "platform/text");
    if (!open.window) return;
    double cpuShare = 0;
    for (auto _ : state) {
        platform::RunLoop& loop = platform::RunLoop::main();
        loop.postDelayed(10.0, [&loop] { loop.quit(); });
        const double cpuBefore = cpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        open.window->run(loop, *open.scene);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        cpuShare = (cpuSeconds() - cpuBefore) / wall;
    }
    state.counters["CPU %"] = cpuShare * 100;
}
BENCHMARK(BM_IdleWindowCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_HugeLabel(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 100'000; ++i) text += (i % 9 == 8) ? ' ' : static_cast<char>('a' + i % 26);
    TextLayout layout;
    platform::TextStyle style;
    style.numberOfLines = 0;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 670, 1624);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, 2, 2);
    for (auto _ : state) {
        const platform::Size size = layout.measure(text, style, 335);
        layout.draw(cr, text, style, platform::Color::blackColor(), {0, 0, 335, 812});
        benchmark::DoNotOptimize(size);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_HugeLabel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
