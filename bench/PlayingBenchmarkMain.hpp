#pragma once
// The main of a benchmark program that plays the game in its own process:
// after the last benchmark it waits until the saves the game handed to the
// serial queue (the story's, the archive's) have finished, so none of them
// still runs while the program's statics go away at its end.

#include <benchmark/benchmark.h>

#include <future>

#include "platform/DispatchQueue.hpp"

#define QLM_PLAYING_BENCHMARK_MAIN()                                            \
    int main(int argc, char** argv) {                                           \
        benchmark::Initialize(&argc, argv);                                     \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;       \
        benchmark::RunSpecifiedBenchmarks();                                    \
        benchmark::Shutdown();                                                  \
        std::promise<void> saved;                                               \
        platform::serialQueue().async([&saved] { saved.set_value(); });         \
        saved.get_future().wait();                                              \
        return 0;                                                               \
    }                                                                           \
    static_assert(true)
