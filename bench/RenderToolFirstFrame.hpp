#pragma once
// Times the render tool from its start to the first frame of a scene in a
// real window (`--first-frame` exits after it), for the start-up figures.
// Needs a display (run under xvfb-run -a) and QLM_RENDER_TOOL, the tool's
// path, defined by the benchmark's build.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>

extern char** environ;

inline bool hasDisplay() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

inline void timeRenderToolFirstFrame(benchmark::State& state, const char* scene) {
    if (!hasDisplay()) {
        state.SkipWithError("no display (run under xvfb-run -a)");
        return;
    }
    for (auto _ : state) {
        const char* argv[] = {QLM_RENDER_TOOL, scene, "--window", "--first-frame", nullptr};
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
