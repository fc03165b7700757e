// The markup parser and the evaluator on a passage of typical size (about
// 15 logic elements, one conditional block, two links) and on passages 10
// and 100 times as long: the cost per passage should grow linearly.

#include <benchmark/benchmark.h>
#if !QLM_MIMALLOC
#include <malloc.h>
#endif

#include <string>

#include "platform/Console.hpp"
#include "story/engine/TWNPassage.hpp"

namespace {

const std::string kTypicalMarkup =
    "Hey, are you still there?\n"
    "(delay:2)\n"
    "I found something odd in the hotel lobby.\n"
    "(if: $AUTOWitty > 50)[You always know what to say, don't you?\n"
    "(set: $wittyUp++)]\n"
    "$name  told me you would help.\n"
    "(image: \"lobby.png\"§§§\"The lobby at night\")\n"
    "[[What did you find?->Find]]\n"
    "[[Not now->Later]]";

std::string markup(std::int64_t copies) {
    std::string text;
    for (std::int64_t i = 0; i < copies; ++i) {
        if (i) text += "\n";
        text += kTypicalMarkup;
    }
    return text;
}

void BM_ParsePassage(benchmark::State& state) {
    const std::string text = markup(state.range(0));
    std::size_t elements = 0;
    for (auto _ : state) {
        auto parsed = TWNPassage::parseText(text, 1);
        elements = parsed.size();
        benchmark::DoNotOptimize(parsed);
    }
    state.counters["elements"] = static_cast<double>(elements);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParsePassage)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond)->Complexity();

void BM_EvaluatePassage(benchmark::State& state) {
    const TWNPassage passage(TWNPassage::parseText(markup(state.range(0)), 1), "Bench§§§1", {}, 1, 1);
    TWNVariables values{{"$name", TWNValue::stringValue("Mara")}, {"$wittyUp", TWNValue::intValue(4)},
                        {"$wittyDown", TWNValue::intValue(2)}};
    for (int i = 0; i < 40; ++i) values["$var" + std::to_string(i)] = TWNValue::intValue(i);
    for (auto _ : state) {
        auto output = passage.evaluate(values, "EN");
        benchmark::DoNotOptimize(output);
    }
    state.counters["elements"] = static_cast<double>(passage.logicElements.size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EvaluatePassage)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond)->Complexity();

}  // namespace

// glibc's malloc (built with QLM_MIMALLOC off) gives the top of the heap
// back to the system whenever a large block there is freed; a loop that
// frees and reallocates the same large result then pays for the page
// faults on every turn, which the program does not. Pass --trim-heap to
// measure with that behaviour anyway.
int main(int argc, char** argv) {
#if !QLM_MIMALLOC
    bool trim = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--trim-heap") trim = true;
    if (!trim) {
        mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
        mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    }
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
