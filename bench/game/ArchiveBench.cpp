// The message archive grows by one step (an answer and the messages, in both
// languages) with every followed link; an append writes the new elements
// into both language files in place. These measure one append at a given archive length in
// passages, and loading the files back.
//
// The files go to a fresh folder under $QLM_BENCH_DIR, or the system's
// temporary folder; the disk behind it decides much of the cost.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/GeneralPersistenceArchive.hpp"
#include "platform/Files.hpp"
#include "story/state/TWNStory.hpp"

namespace {

namespace fs = std::filesystem;
using Element = TWNPassage::OutputElement;

/// A typical step: the chosen answer and four messages of a chat line's
/// length, with a picture every fifth passage.
TWNStory step(int index) {
    TWNStory story("Start\u00a7\u00a7\u00a71", "Start\u00a7\u00a7\u00a71", {}, {}, {}, 0);
    for (const char* code : {"EN", "DE"}) {
        const std::string n = std::to_string(index);
        story.lastFollowedLinkByLanguage[code] =
            TWNLink(TWNLink::Content::text(std::string(code) + " answer " + n), "Passage" + n + "\u00a7\u00a7\u00a73");
        auto& output = story.outputElementsByLanguage[code];
        for (int m = 0; m < 4; ++m)
            output.push_back(Element::text("Message " + std::to_string(m) + " of passage " + n +
                                           ": the lights in the corridor flicker and I hear steps."));
        if (index % 5 == 0) output.push_back(Element::image("photo" + n + ".jpg", "A photo"));
        output.push_back(Element::delaySeconds(2));
        output.push_back(Element::link(TWNLink(TWNLink::Content::waitMinutes(5), "Next\u00a7\u00a7\u00a73")));
    }
    return story;
}

class Folder {
public:
    Folder() {
        const char* base = std::getenv("QLM_BENCH_DIR");
        std::string pattern = (base ? fs::path(base) : fs::temp_directory_path()) / "qlm-archive-bench-XXXXXX";
        path_ = ::mkdtemp(pattern.data());
        platform::Files::setDataDirectoryOverride(path_);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }

private:
    fs::path path_;
};

/// An archive of `passages` steps, written once.
void fill(GeneralPersistenceArchive& archive, int passages) {
    GeneralPersistenceArchive::Archive content;
    for (int i = 0; i < passages; ++i) {
        const TWNStory s = step(i);
        for (const char* code : {"EN", "DE"}) {
            content[code].push_back(Element::linkAnswer(*s.lastFollowedLinkByLanguage.at(code)));
            for (const auto& e : s.outputElementsByLanguage.at(code))
                if (std::holds_alternative<Element::Text>(e.value()) || std::holds_alternative<Element::Image>(e.value()))
                    content[code].push_back(e);
        }
    }
    archive.setArchiveForLanguage(std::move(content));
}

void BM_AppendOneStep(benchmark::State& state) {
    Folder folder;
    GeneralPersistenceArchive archive;
    fill(archive, static_cast<int>(state.range(0)));
    const TWNStory next = step(static_cast<int>(state.range(0)));
    for (auto _ : state) archive.appendStoryToArchive(next);
    state.counters["elementsPerLanguage"] = static_cast<double>(archive.archiveForLanguage().at("EN").size());
}
// A fixed, small number of appends, so the archive stays near its size.
BENCHMARK(BM_AppendOneStep)
    ->Arg(100)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

void BM_LoadArchive(benchmark::State& state) {
    Folder folder;
    GeneralPersistenceArchive writer;
    fill(writer, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        GeneralPersistenceArchive reader;
        benchmark::DoNotOptimize(reader.loadArchive());
    }
}
BENCHMARK(BM_LoadArchive)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
