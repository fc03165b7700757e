// The game's speed targets:
// - start to the first drawn start screen, twice: the render tool's
//   --first-frame mode on "app/start" (builds the main screen with every
//   sheet, opens the window, shows one frame), and the program itself,
//   asked by QLM_QUIT_AFTER_FIRST_FRAME to close once its first frame is
//   shown (a scratch data folder, so nothing of the player's is touched).
//   The time runs from spawning to exit, tear-down included. Both need a
//   display: run under xvfb-run -a;
// - the share of a core the process takes while the upload animation plays
//   in a real window (the render tool on "sheets/start/upload", its CPU
//   time from /proc over 5 s after a second to settle);
// - one answer: the main loop's own work from the tap to the next frame's
//   draw items (the story step, the chat's rebuild and the layout),
//   without the pacing that the story asks for;
// - resident memory after a minute of play, and the start-up CPU of the
//   whole process, both for the program itself in English and in German.

#include <benchmark/benchmark.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../PlayingBenchmarkMain.hpp"
#include "../RenderToolFirstFrame.hpp"
#include "Scenes.hpp"
#include "game/QLMGameFlowController.hpp"
#include "platform/Clock.hpp"
#include "platform/RunLoop.hpp"
#include "platform/desktop/ViewTreeScene.hpp"
#include "story/state/TWNStory.hpp"
#include "ui/app/QLMMainViewController.hpp"

namespace {

using namespace platform::desktop;

void BM_StartToFirstStartScreenFrame(benchmark::State& state) { timeRenderToolFirstFrame(state, "app/start"); }
BENCHMARK(BM_StartToFirstStartScreenFrame)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

/// Runs `argv` with `extra` added to the environment; its pid, or 0.
pid_t spawnWith(const std::vector<std::string>& argv, const std::vector<std::string>& extra) {
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
    envStrings.insert(envStrings.end(), extra.begin(), extra.end());
    std::vector<char*> env, args;
    for (auto& e : envStrings) env.push_back(e.data());
    env.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (auto& a : argCopy) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, args[0], nullptr, nullptr, args.data(), env.data()) != 0) return 0;
    return child;
}

/// True, with the benchmark skipped, when there is no display to open a
/// window on.
bool skippedWithoutDisplay(benchmark::State& state) {
    if (hasDisplay()) return false;
    state.SkipWithError("no display (run under xvfb-run -a)");
    return true;
}

/// The folder the spawned program keeps its data and runtime files in.
std::filesystem::path scratchFolder() {
    std::error_code ignored;
    return std::filesystem::temp_directory_path(ignored) / ("qlm_app_bench." + std::to_string(getpid()));
}

void BM_ProgramStartToFirstFrame(benchmark::State& state) {
    if (skippedWithoutDisplay(state)) return;
    std::error_code ignored;
    const auto scratch = scratchFolder();
    std::filesystem::create_directories(scratch, ignored);
    for (auto _ : state) {
        const pid_t child = spawnWith({QLM_PROGRAM}, {"QLM_QUIT_AFTER_FIRST_FRAME=1", "XDG_DATA_HOME=" + scratch.string(),
                                                      "XDG_RUNTIME_DIR=" + scratch.string()});
        if (!child) {
            state.SkipWithError("cannot start the program");
            break;
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program did not show its first frame");
            break;
        }
    }
    std::filesystem::remove_all(scratch, ignored);
}
BENCHMARK(BM_ProgramStartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

/// The process's user and system time in seconds (all its threads).
double cpuSeconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(file, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    unsigned long long utime = 0, stime = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14) utime = std::stoull(field);
        if (index == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

/// The share of a core the render tool takes while it shows `sceneName`
/// in a real window: its CPU time over 5 s, after a second to settle.
void measureCoreShare(benchmark::State& state, const std::string& sceneName) {
    if (skippedWithoutDisplay(state)) return;
    double share = 0;
    for (auto _ : state) {
        const pid_t child = spawnWith({QLM_RENDER_TOOL, sceneName, "--window"}, {});
        if (!child) {
            state.SkipWithError("cannot start the render tool");
            break;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double before = cpuSeconds(child);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const double after = cpuSeconds(child);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        kill(child, SIGTERM);
        int status = 0;
        waitpid(child, &status, 0);
        if (before < 0 || after < 0) {
            state.SkipWithError("the window closed before it was measured");
            break;
        }
        share = (after - before) / wall;
    }
    state.counters["core_share"] = share;
}

void BM_UploadAnimationCoreShare(benchmark::State& state) { measureCoreShare(state, "sheets/start/upload"); }
BENCHMARK(BM_UploadAnimationCoreShare)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

/// A line of /proc/PID/status ("VmRSS", "RssAnon") in megabytes; -1 without it.
double statusMegabytes(pid_t pid, const std::string& field) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(file, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
    return -1;
}

/// Runs a command line through the shell and waits for it; true on success.
bool runShell(const std::string& command) {
    const pid_t child = spawnWith({"/bin/sh", "-c", command}, {});
    int status = 0;
    return child && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// The program measured: $QLM_BENCH_PROGRAM when set (another build, to
/// compare), otherwise this build's.
std::string programPath() {
    const char* other = std::getenv("QLM_BENCH_PROGRAM");
    return other && *other ? other : QLM_PROGRAM;
}

/// The program on a scratch data folder, its sound on SDL's dummy device (so
/// the music plays as on a machine with sound), in English (0) or German (1),
/// chosen in its settings as a player would (the system's language alone
/// leaves the hyphenation English).
pid_t spawnProgram(const std::filesystem::path& scratch, int language) {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);  // each run starts on a fresh folder
    std::filesystem::create_directories(scratch / "quillmere", ignored);
    std::ofstream(scratch / "quillmere" / "settings.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        << "\t<key>CurrentLocaleIdentifier</key>\n\t<string>" << (language ? "de-DE" : "en-US")
        << "</string>\n</dict>\n</plist>\n";
    return spawnWith({programPath()}, {"XDG_DATA_HOME=" + scratch.string(), "XDG_RUNTIME_DIR=" + scratch.string(),
                                     "SDL_AUDIODRIVER=dummy", language ? "LANGUAGE=de" : "LANGUAGE=en"});
}

// Resident memory after a minute of play: the program is played with the
// pointer and the keys (xdotool): every second and a half a click on each
// place where the way on is (the start button, the chat request, the
// answers) and "1" (the first answer). In a minute the story follows two or
// three links: its messages come at their own pace.
void BM_ResidentMemoryAfterAMinuteOfPlay(benchmark::State& state) {
    if (skippedWithoutDisplay(state)) return;
    if (!runShell("command -v xdotool >/dev/null")) {
        state.SkipWithError("xdotool is needed to play");
        return;
    }
    std::error_code ignored;
    const auto scratch = scratchFolder();
    for (auto _ : state) {
        const pid_t child = spawnProgram(scratch, static_cast<int>(state.range(0)));
        if (!child) {
            state.SkipWithError("cannot start the program");
            break;
        }
        const std::string window = "$(xdotool search --sync --pid " + std::to_string(child) + " | head -n 1)";
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
            // The start button, the chat request's "View messages" and the
            // answers' place at the bottom (the window is 375 x 812), then
            // "1", the first answer.
            const std::string click = " click 1 mousemove --window " + window;
            runShell("xdotool mousemove --window " + window + " 187 571" + click + " 187 454" + click + " 187 760" +
                     " click 1 key 1");
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        }
        state.counters["rss_mb"] = statusMegabytes(child, "VmRSS");
        state.counters["anon_mb"] = statusMegabytes(child, "RssAnon");
        state.counters["cpu_s"] = cpuSeconds(child);
        kill(child, SIGTERM);
        int status = 0;
        waitpid(child, &status, 0);
    }
    std::filesystem::remove_all(scratch, ignored);
}
BENCHMARK(BM_ResidentMemoryAfterAMinuteOfPlay)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Start-up CPU: the whole process's user and system time (all threads) six
// seconds after spawning, on the start screen, with nothing touched.
void BM_StartUpCpuOfTheWholeProcess(benchmark::State& state) {
    if (skippedWithoutDisplay(state)) return;
    std::error_code ignored;
    const auto scratch = scratchFolder();
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const pid_t child = spawnProgram(scratch, static_cast<int>(state.range(0)));
        if (!child) {
            state.SkipWithError("cannot start the program");
            break;
        }
        std::this_thread::sleep_for(std::chrono::seconds(6));
        const double cpu = cpuSeconds(child);
        kill(child, SIGTERM);
        int status = 0;
        waitpid(child, &status, 0);
        if (cpu < 0) {
            state.SkipWithError("the program ended before it was measured");
            break;
        }
        total += cpu;
        ++runs;
    }
    if (runs) state.counters["cpu_s"] = total / runs;
    std::filesystem::remove_all(scratch, ignored);
}
BENCHMARK(BM_StartUpCpuOfTheWholeProcess)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

/// Messages arriving in the chat at the game's pace: typing bubbles, each
/// new message and the scroll to it.
void BM_MessagesArrivingCoreShare(benchmark::State& state) { measureCoreShare(state, "chat/arriving"); }
BENCHMARK(BM_MessagesArrivingCoreShare)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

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

QLM_PLAYING_BENCHMARK_MAIN();
