// The window's speed targets:
// - start to first frame: a fresh process opens the window and shows the
//   first frame of a chat screen (the render tool's --first-frame mode; the
//   time runs from spawning the process to its exit, so it includes the
//   tear-down as well);
// - a frame of eight message bubbles and three buttons, all animating:
//   collecting the tree, interpolating and composing (offscreen at 1x and
//   2x, and in the window including presenting it);
// - idle CPU over 10 s with a window open and nothing animating.
// The window cases skip themselves without a display: run under xvfb-run.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "Scenes.hpp"
#include "platform/Clock.hpp"
#include "platform/RunLoop.hpp"
#include "platform/desktop/DesktopWindow.hpp"
#include "platform/desktop/ViewTreeScene.hpp"

extern char** environ;

namespace {

using namespace platform::desktop;

const SceneEntry& scene(const char* name) {
    static const SceneCatalog catalog = render_scenes::allScenes();
    return *catalog.find(name);
}

bool hasDisplay() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](timeval t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_StartToFirstFrame(benchmark::State& state) {
    if (!hasDisplay()) {
        state.SkipWithError("no display (run under xvfb-run -a)");
        return;
    }
    for (auto _ : state) {
        const char* argv[] = {QLM_RENDER_TOOL, "load/chat", "--window", "--first-frame", nullptr};
        pid_t child = 0;
        if (posix_spawn(&child, QLM_RENDER_TOOL, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            state.SkipWithError("cannot start the render tool");
            return;
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the window did not open");
            return;
        }
    }
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// One animation frame: the clock moves on by 1/60 s, the tree is collected
// at the new instant and composed.
void BM_AnimatingChatFrameOffscreen(benchmark::State& state) {
    const double pixelScale = static_cast<double>(state.range(0));
    const DrawingServices services = DrawingServices::install();
    auto clock = std::make_shared<platform::VirtualClock>();
    platform::RunLoop::main().setClock(clock);
    auto window = std::make_shared<platform::Window>();
    scene("load/chat").build(*window);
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
    platform::RunLoop::main().setClock(nullptr);
}
BENCHMARK(BM_AnimatingChatFrameOffscreen)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_AnimatingChatFrameInWindow(benchmark::State& state) {
    std::string error;
    auto desktopWindow = hasDisplay() ? DesktopWindow::open("Quillmere benchmark", error) : nullptr;
    if (!desktopWindow) {
        state.SkipWithError("no display (run under xvfb-run -a)");
        return;
    }
    const DrawingServices services = DrawingServices::install();
    auto window = std::make_shared<platform::Window>();
    scene("load/chat").build(*window);
    window->layoutIfNeeded();
    ViewTreeScene viewTree(window, services.images, services.text);
    auto clock = platform::RunLoop::main().clock();
    desktopWindow->drawFrame(viewTree, clock->monotonicNow());
    for (auto _ : state) desktopWindow->drawFrame(viewTree, clock->monotonicNow());
    state.counters["pixel scale"] = desktopWindow->pixelScale();
}
BENCHMARK(BM_AnimatingChatFrameInWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

// The window's own loop with a still screen for 10 s: the share of one core
// it takes while nothing moves.
void BM_IdleWindowCpu(benchmark::State& state) {
    std::string error;
    auto desktopWindow = hasDisplay() ? DesktopWindow::open("Quillmere benchmark", error) : nullptr;
    if (!desktopWindow) {
        state.SkipWithError("no display (run under xvfb-run -a)");
        return;
    }
    const DrawingServices services = DrawingServices::install();
    auto window = std::make_shared<platform::Window>();
    scene("platform/text").build(*window);
    ViewTreeScene viewTree(window, services.images, services.text);
    double cpuShare = 0;
    for (auto _ : state) {
        platform::RunLoop& loop = platform::RunLoop::main();
        loop.postDelayed(10.0, [&loop] { loop.quit(); });
        const double cpuBefore = cpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        desktopWindow->run(loop, viewTree);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        cpuShare = (cpuSeconds() - cpuBefore) / wall;
    }
    state.counters["CPU %"] = cpuShare * 100;
}
BENCHMARK(BM_IdleWindowCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
