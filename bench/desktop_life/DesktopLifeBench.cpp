// The desktop's life on the main loop: what a minimise and restore, a link
// handed to the running copy, and a later start's hand-over cost.

#include <benchmark/benchmark.h>

#include <future>
#include <memory>

#include "../PlayingBenchmarkMain.hpp"
#include "Scenes.hpp"
#include "game/QLMGameFlowController.hpp"
#include "platform/Clock.hpp"
#include "platform/DispatchQueue.hpp"
#include "platform/RunLoop.hpp"
#include "platform/desktop/SingleInstance.hpp"
#include "platform/desktop/ViewTreeScene.hpp"
#include "support/TemporaryDirectory.hpp"
#include "ui/app/AppDelegate.hpp"
#include "ui/app/QLMApplication.hpp"
#include "ui/app/QLMMainViewController.hpp"
#include "ui/app/QLMServices.hpp"
#include "ui/app/QLMStartArguments.hpp"

namespace {

using namespace platform::desktop;

struct PlayingGame {
    PlayingGame() {
        platform::RunLoop::main().setClock(std::make_shared<platform::VirtualClock>());
        static const SceneCatalog catalog = render_scenes::allScenes();
        window = std::make_shared<platform::Window>(platform::Window::kPhoneSize);
        catalog.find("app/chat")->build(*window);
        screen = std::dynamic_pointer_cast<QLMMainViewController>(window->rootViewController());
        if (!screen) return;
        delegate = AppDelegate::create(render_scenes::services(), screen->gameFlowController());
        application = std::make_unique<QLMApplication>(delegate, render_scenes::services().sound);
        application->handle(QLMApplication::Event::shown);
        application->handle(QLMApplication::Event::focusGained);
        platform::RunLoop::main().runUntilIdle();
    }
    PlayingGame(const PlayingGame&) = delete;
    PlayingGame& operator=(const PlayingGame&) = delete;
    ~PlayingGame() { release(); }

    /// Ends this game before the next run of the benchmark builds its own,
    /// so every measured event is one game's. The scene keeps its screen
    /// alive for drawing; nothing else may. False when the game outlives
    /// its owners.
    bool release() {
        const std::weak_ptr<QLMMainViewController> released = screen;
        const std::weak_ptr<QLMGameFlowController> flow =
            screen ? screen->gameFlowController() : nullptr;
        application.reset();
        delegate.reset();
        screen.reset();
        window.reset();
        render_scenes::kept().clear();
        // What the game left for later, on the loop or the serial queue, is
        // its own: it ends here, not in the next game's measurement. (Not
        // every background item: a music fade on the pool follows the loop's
        // clock, which stands still here, so it would never end.)
        std::promise<void> saved;
        platform::serialQueue().async([&saved] { saved.set_value(); });
        saved.get_future().wait();
        platform::RunLoop::main().clear();
        return released.expired() && flow.expired();
    }

    std::shared_ptr<platform::Window> window;
    std::shared_ptr<QLMMainViewController> screen;
    std::shared_ptr<AppDelegate> delegate;
    std::unique_ptr<QLMApplication> application;
};

void BM_MinimiseAndRestore(benchmark::State& state) {
    PlayingGame game;
    if (!game.screen) {
        state.SkipWithError("no main screen");
        return;
    }
    for (auto _ : state) {
        game.application->handle(QLMApplication::Event::minimised);
        platform::RunLoop::main().runUntilIdle();
        game.application->handle(QLMApplication::Event::restored);
        platform::RunLoop::main().runUntilIdle();
    }
    if (!game.release()) state.SkipWithError("the game outlives its owners");
}
BENCHMARK(BM_MinimiseAndRestore)->Unit(benchmark::kMicrosecond);

void BM_LinkHandedToTheRunningGame(benchmark::State& state) {
    PlayingGame game;
    if (!game.screen) {
        state.SkipWithError("no main screen");
        return;
    }
    const std::vector<std::string> handed{"quillmere://open?byName=Kostet_das_was?"};
    for (auto _ : state) {
        if (QLMStartArguments::deliver(QLMStartArguments::parse(handed), *game.delegate))
            game.application->handle(QLMApplication::Event::reopened);
        platform::RunLoop::main().runUntilIdle();
    }
    if (!game.release()) state.SkipWithError("the game outlives its owners");
}
BENCHMARK(BM_LinkHandedToTheRunningGame)->Unit(benchmark::kMicrosecond);

void BM_LaterStartHandsOver(benchmark::State& state) {
    TemporaryDirectory folder;
    platform::RunLoop loop;
    SingleInstance::Outcome outcome{};
    std::string error;
    const auto first = SingleInstance::start(folder.path() / "data", folder.path(), {}, outcome, error);
    if (!first) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::size_t received = 0;
    first->listen(loop, [&](std::vector<std::string>) { ++received; });
    const std::vector<std::string> arguments{"quillmere://open?byName=Foo_Bar"};
    for (auto _ : state) {
        SingleInstance::start(folder.path() / "data", folder.path(), arguments, outcome, error);
        if (outcome != SingleInstance::Outcome::handedOver) state.SkipWithError(error.c_str());
    }
    loop.runUntilIdle();
    state.counters["received"] = static_cast<double>(received);
}
BENCHMARK(BM_LaterStartHandsOver)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

QLM_PLAYING_BENCHMARK_MAIN();
