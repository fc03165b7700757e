// The game's speed targets:
// - start to the first drawn start screen: a fresh process builds the game
//   flow, the main screen with every sheet, opens the window and shows the
//   first frame (the render tool's --first-frame mode on "app/start"; the
//   time runs from spawning to exit, tear-down included). Needs a display:
//   run under xvfb-run -a;
// - one answer: the main loop's own work from the tap to the next frame's
//   draw items (the story step, the chat's rebuild and the layout),
//   without the pacing that the story asks for.

#include <benchmark/benchmark.h>

#include <memory>

#include "../RenderToolFirstFrame.hpp"
#include "Scenes.hpp"
#include "game/QLMGameFlowController.hpp"
#include "platform/Clock.hpp"
#include "platform/RunLoop.hpp"
#include "platform/desktop/ViewTreeScene.hpp"
#include "ui/app/QLMMainViewController.hpp"

namespace {

using namespace platform::desktop;

void BM_StartToFirstStartScreenFrame(benchmark::State& state) { timeRenderToolFirstFrame(state, "app/start"); }
BENCHMARK(BM_StartToFirstStartScreenFrame)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_AnswerToNextFrameWork(benchmark::State& state) {
    platform::RunLoop::main().setClock(std::make_shared<platform::VirtualClock>());
    static const SceneCatalog catalog = render_scenes::allScenes();
    const auto services = DrawingServices::install();
    auto window = std::make_shared<platform::Window>(platform::Window::kPhoneSize);
    catalog.find("app/chat")->build(*window);
    auto screen = std::dynamic_pointer_cast<QLMMainViewController>(window->rootViewController());
    if (!screen) {
        state.SkipWithError("no main screen");
        return;
    }
    ViewTreeScene scene(window, services.images, services.text);
    std::vector<DrawItem> items;
    const auto story = screen->gameFlowController()->story();
    const TWNStory start = *story;
    for (auto _ : state) {
        screen->tapButton(0);
        platform::RunLoop::main().runUntilIdle();
        window->layoutIfNeeded();
        items.clear();
        scene.collect(items, platform::RunLoop::main().clock()->monotonicNow());
        benchmark::DoNotOptimize(items.data());
        state.PauseTiming();
        screen->gameFlowController()->setStory(start);
        platform::RunLoop::main().advance(5.0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AnswerToNextFrameWork)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
