// Loading the German hyphenation dictionary, the largest: from the prepared
// form (what the program does) and from the pattern file (what it did).
// CPU time is the figure; the wall time stretches on a busy machine.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "utilities/Hyphenation.hpp"

namespace {

const std::filesystem::path kPrepared = std::filesystem::path(QLM_PREPARED_HYPHENATION_DIR) / "hyph_de_DE.qhd";
const std::filesystem::path kPatterns = std::filesystem::path(QLM_HYPHEN_PATTERN_DIR) / "hyph_de_DE.dic";

void BM_LoadGermanPrepared(benchmark::State& state) {
    for (auto _ : state) {
        auto dictionary = hyphenation::loadPrepared(kPrepared);
        if (!dictionary) {
            state.SkipWithError("no prepared German dictionary in the build");
            break;
        }
        benchmark::DoNotOptimize(dictionary.get());
    }
}
BENCHMARK(BM_LoadGermanPrepared)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LoadGermanPatternFile(benchmark::State& state) {
    for (auto _ : state) {
        auto dictionary = hyphenation::loadPatternFile(kPatterns);
        if (!dictionary) {
            state.SkipWithError("no German pattern file");
            break;
        }
        benchmark::DoNotOptimize(dictionary.get());
    }
}
BENCHMARK(BM_LoadGermanPatternFile)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
