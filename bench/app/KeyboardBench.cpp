// The keyboard's speed targets:
// - a key event costs the main loop under 1 ms: Tab on the program's
//   screens (the focus model walks the whole view tree to find the next
//   control), and a whole Enter press on the menu button;
// - in the screen reader mode speech starts within 150 ms of a focus
//   change: the main loop's part (the key to the utterance handed to the
//   synthesizer) and espeak-ng's part (an utterance to its first samples).

#include <benchmark/benchmark.h>

#include <memory>

#include "../PlayingBenchmarkMain.hpp"
#include "Scenes.hpp"
#include "platform/Clock.hpp"
#include "platform/RunLoop.hpp"
#include "platform/desktop/ViewTreeScene.hpp"
#include "platform/media/RecordingSpeech.hpp"
#include "platform/media/backends/EspeakSpeech.hpp"
#include "platform/ui/Accessibility.hpp"
#include "ui/app/QLMMainViewController.hpp"
#include "ui/app/QLMServices.hpp"
#include "ui/controls/QLMScreenReaderSpeech.hpp"

namespace {

using namespace platform::desktop;

std::shared_ptr<platform::Window> sceneWindow(const char* name) {
    platform::RunLoop::main().setClock(std::make_shared<platform::VirtualClock>());
    static const SceneCatalog catalog = render_scenes::allScenes();
    static const auto services = DrawingServices::install();  // real text sizes
    auto window = std::make_shared<platform::Window>(platform::Window::kPhoneSize);
    catalog.find(name)->build(*window);
    return window;
}

void BM_TabKey(benchmark::State& state, const char* scene) {
    const auto window = sceneWindow(scene);
    state.counters["controls"] = static_cast<double>(window->keyboardFocus().focusableViews().size());
    for (auto _ : state) {
        window->keyDown({platform::Key::Tab});
        window->keyUp({platform::Key::Tab});
        benchmark::DoNotOptimize(window->keyboardFocus().focused());
    }
}
BENCHMARK_CAPTURE(BM_TabKey, chat, "app/chat")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TabKey, menu, "app/menu")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TabKey, codes, "app/codes")->Unit(benchmark::kMicrosecond);

// Enter on the menu button: it opens or closes the menu (with the run
// loop's due work), so the screen alternates between two states.
void BM_EnterOnMenuButton(benchmark::State& state) {
    const auto window = sceneWindow("app/chat");
    auto screen = std::dynamic_pointer_cast<QLMMainViewController>(window->rootViewController());
    if (!screen || !window->keyboardFocus().setFocused(screen->stage().menuButton())) {
        state.SkipWithError("no menu button to focus");
        return;
    }
    for (auto _ : state) {
        window->keyDown({platform::Key::Enter});
        window->keyUp({platform::Key::Enter});
        platform::RunLoop::main().runUntilIdle();
        state.PauseTiming();
        platform::RunLoop::main().advance(1.0);
        window->layoutIfNeeded();
        window->keyboardFocus().setFocused(screen->stage().menuButton());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EnterOnMenuButton)->Unit(benchmark::kMicrosecond);

// The screen reader mode: Tab to the utterance handed to the synthesizer.
void BM_FocusChangeToUtterance(benchmark::State& state) {
    const auto window = sceneWindow("app/codes");
    auto engine = std::make_shared<platform::media::RecordingSpeechEngine>();
    auto speech = QLMScreenReaderSpeech::create(engine, render_scenes::services().persistence,
                                                render_scenes::services().localization, [] { return false; });
    speech->attach(window);
    platform::Accessibility::setVoiceOverRunning(true);
    for (auto _ : state) {
        window->keyDown({platform::Key::Tab});
        window->keyUp({platform::Key::Tab});
        benchmark::DoNotOptimize(speech->synthesizer());
    }
    platform::Accessibility::setVoiceOverRunning(false);
    platform::Accessibility::setListener(nullptr);
    platform::Accessibility::setRunningListener(nullptr);
}
BENCHMARK(BM_FocusChangeToUtterance)->Unit(benchmark::kMicrosecond);

// espeak-ng's part: from a focus label to its first block of samples.
void BM_EspeakFirstSamples(benchmark::State& state) {
    std::string error;
    const auto synthesis = platform::media::EspeakSynthesis::shared(error);
    if (!synthesis) {
        state.SkipWithError(error.c_str());
        return;
    }
    platform::media::SpeechUtterance utterance;
    utterance.text = "A: Code element 1. Changes letter";
    for (const auto& voice : synthesis->voices()) {
        if (voice.language.starts_with("en")) {
            utterance.voice = voice;
            break;
        }
    }
    std::int64_t reached = 0;
    for (auto _ : state) {
        bool got = false;
        synthesis->synthesize(utterance, [&](const std::int16_t*, std::size_t count) {
            got = count > 0;
            return !got;  // stop at the first samples
        });
        reached += got ? 1 : 0;
    }
    // Every run must have reached samples, or the figure measures a failure.
    state.counters["reached"] = static_cast<double>(reached) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EspeakFirstSamples)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

QLM_PLAYING_BENCHMARK_MAIN();
