#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Console.hpp"
#include "platform/SettingsStore.hpp"
#include "story/state/TWNPrebuiltStory.hpp"
#include "story/state/TWNStory.hpp"
#include "utilities/BKFSerializable.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

// An export of `count` passages spread over 15 stories, about 1 KB of
// markup each: message lines, a conditional block, setters, answers and a
// wait. Passage i of a story leads to passage i + 1 of the same story.
std::string exportOf(int count) {
    std::string source;
    const int perStory = (count + 14) / 15;
    int written = 0;
    for (int story = 0; story < 15 && written < count; ++story) {
        source += "<tw-storydata name=\"Story " + std::to_string(story) + "\" startnode=\"1\" format=\"Harlowe\" options hidden>";
        for (int i = 1; i <= perStory && written < count; ++i, ++written) {
            const std::string next = "P" + std::to_string(story) + "_" + std::to_string(i + 1);
            source += "<tw-passagedata pid=\"" + std::to_string(i) + "\" name=\"" +
                      (story == 1 && i == 1 ? std::string("Start") : "P" + std::to_string(story) + "_" + std::to_string(i)) +
                      "\" tags=\"\" position=\"100,100\" size=\"100,100\">";
            source += "(set: $visited" + std::to_string(written) + " to true)\n";
            source += "(set: $count++)\n";
            for (int line = 0; line < 8; ++line)
                source += "This is message line " + std::to_string(line) +
                          " of the passage, written the way the character talks.\n";
            source += "(if: $count &gt; 3)[You have been here a while now.\n(set: $riskyUp++)]\n";
            source += "I am still here, are you?\n";
            source += "[[Yes-&gt;" + next + "]]\n[[No-&gt;" + next + "]]\n[[wait:5-&gt;" + next + "]]";
            source += "</tw-passagedata>";
        }
        source += "</tw-storydata>\n";
    }
    return source;
}

void BM_ReadExport(benchmark::State& state) {
    const std::string source = exportOf(static_cast<int>(state.range(0)));
    platform::ConsoleCapture quiet;
    for (auto _ : state) {
        TWNStory story = TWNStory::fromSource(source, "EN");
        benchmark::DoNotOptimize(story);
    }
    state.counters["bytes"] = static_cast<double>(source.size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadExport)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The authored exports in content/, German (0) and English (1), read from
// text in memory into passages: what the printer does with each at build
// time. The comparison with other Twine readers is in bench/README.md.
void BM_ReadContentExport(benchmark::State& state) {
    const bool english = state.range(0) == 1;
    const std::string path = std::string(QLM_CONTENT_DIR) + (english ? "/export-EN.html" : "/export-DE.html");
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    const std::string source = text.str();
    if (source.empty()) {
        state.SkipWithError(("cannot read " + path).c_str());
        return;
    }
    platform::ConsoleCapture quiet;
    std::size_t passages = 0;
    for (auto _ : state) {
        TWNStory story = TWNStory::fromSource(source, english ? "EN" : "DE");
        passages = story.passages.size();
        benchmark::DoNotOptimize(story);
    }
    state.SetLabel(english ? "EN" : "DE");
    state.counters["passages"] = static_cast<double>(passages);
    state.counters["bytes"] = static_cast<double>(source.size());
}
BENCHMARK(BM_ReadContentExport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A story `steps` links into the game: every passage entered has set its
// own variable, so the variables and the history grow with the steps.
TWNStory storyAfter(int steps) {
    // Starting a story reads the settings service (its automatic
    // variables): one over a store in memory, installed once for the run.
    static const bool installed = [] {
        GeneralPersistence::install(GeneralPersistence::create(*new platform::SettingsStore()));
        return true;
    }();
    static_cast<void>(installed);
    platform::ConsoleCapture quiet;
    TWNStory story = TWNStory::fromSource(exportOf(15 * (steps + 2)), "EN").start();
    for (int i = 0; i < steps; ++i) story = story.followLink(0);
    return story;
}

void BM_SaveAndRestore(benchmark::State& state) {
    const TWNStory story = storyAfter(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto stored = BKFSerializable::serialize(story);
        auto restored = TWNStory::fromDictionary(&stored);
        benchmark::DoNotOptimize(restored);
    }
    state.counters["variables"] = static_cast<double>(story.dict.size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SaveAndRestore)->Arg(200)->Arg(400)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

// The built-in content as it is built into this program.
void BM_BuiltInLookupMissingEveryStory(benchmark::State& state) {
    for (auto _ : state) {
        auto passage = TWNPrebuiltStory::passageForKeyInAnyStory("Nowhere to be found", 0, "EN");
        benchmark::DoNotOptimize(passage);
    }
}
BENCHMARK(BM_BuiltInLookupMissingEveryStory)->Unit(benchmark::kMicrosecond);

// The same search over content tables of a given size per story, compared
// the way printed content compares: one probe per call, one comparison per
// key literal.
std::vector<std::vector<std::string>> syntheticKeys;

template <int N>
std::optional<TWNPassage> syntheticContent(const std::string& key) {
    const TWNPassageKeyProbe probe(key + "§§§" + std::to_string(N));
    for (const auto& literal : syntheticKeys[N])
        if (probe == literal) return TWNPassage({}, literal, {}, 1, N);
    return std::nullopt;
}

template <int... N>
TWNPrebuiltStory::ContentTable syntheticTable(std::integer_sequence<int, N...>) {
    TWNPrebuiltStory::ContentTable table{{syntheticContent<N>...}, {syntheticContent<N>...}};
    return table;
}

void BM_LookupMissingEveryStoryOfSize(benchmark::State& state) {
    const auto perStory = static_cast<int>(state.range(0));
    syntheticKeys.assign(15, {});
    for (int story = 0; story < 15; ++story)
        for (int i = 0; i < perStory; ++i)
            syntheticKeys[static_cast<std::size_t>(story)].push_back(
                (i % 3 == 0 ? "Durchgang_" : "Passage_") + std::to_string(i) + "§§§" + std::to_string(story));
    const auto table = syntheticTable(std::make_integer_sequence<int, 15>{});
    for (auto _ : state) {
        auto passage = TWNPrebuiltStory::passageForKeyInAnyStory(table, "Drück mich nicht", 0, "EN");
        benchmark::DoNotOptimize(passage);
    }
    state.counters["keys"] = 15.0 * perStory;
    state.SetComplexityN(15 * perStory);
}
BENCHMARK(BM_LookupMissingEveryStoryOfSize)->Arg(72)->Arg(144)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
