// One answer end to end: the remote action tappedLink through its three
// phases on the main thread (checks, the story step, queueing the save and
// the archive append, the screens, and the new passage's snapshot shown on
// the next turn of the main loop), on a story 50, 200 and 1,000 answers in.
// The save and the archive append run on the serial queue's thread; the
// Time column is the main thread's wall time, the CPU column its CPU time.
// As in play, where answers come seconds apart, each answer starts with that
// work done (the wait is not timed). A whole game's saving is measured by
// game_saving_bench.
//
// Settings and files go to a fresh folder under $QLM_BENCH_DIR, or the
// system's temporary folder.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "game/GeneralPersistenceArchive.hpp"
#include "game/QLMGameFlowController.hpp"
#include "platform/DispatchQueue.hpp"
#include "platform/Files.hpp"
#include "platform/RunLoop.hpp"
#include "platform/SettingsStore.hpp"
#include "story/state/TWNStory.hpp"
#include "ui/app/QLMServices.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

namespace fs = std::filesystem;

/// A chapter of one passage that answers back into itself: four chat lines
/// and two answers.
const char* const source =
    "<tw-storydata name=\"System\" startnode=\"1\"><tw-passagedata pid=\"1\" name=\"Note\" tags=\"\">-</tw-passagedata>"
    "</tw-storydata>"
    "<tw-storydata name=\"Chapter\" startnode=\"1\"><tw-passagedata pid=\"1\" name=\"Start\" tags=\"\">"
    "(set: $round to 0)\n[[Begin-&gt;Round]]</tw-passagedata>"
    "<tw-passagedata pid=\"2\" name=\"Round\" tags=\"\">(set: $round++)\n"
    "The lights in the corridor flicker again and I hear steps behind the door.\n"
    "Round $round and still nobody answers when I knock.\n"
    "(delay:2)\n"
    "I will try the stairs next, if you think that is wise.\n"
    "Or should I wait here for the guard?\n"
    "[[Take the stairs-&gt;Round]]\n[[Wait for the guard-&gt;Round]]</tw-passagedata></tw-storydata>";

class Folder {
public:
    Folder() {
        const char* base = std::getenv("QLM_BENCH_DIR");
        std::string pattern = (base ? fs::path(base) : fs::temp_directory_path()) / "qlm-gameflow-bench-XXXXXX";
        path_ = ::mkdtemp(pattern.data());
        platform::Files::setDataDirectoryOverride(path_);
        platform::SettingsStore::standard().reopen(path_ / "settings.plist");
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }

private:
    fs::path path_;
};

/// A game `answers` answers in, in a fresh folder, with nothing of an
/// earlier run of the benchmark left in memory.
struct Game {
    explicit Game(int answers) {
        GeneralPersistence::shared().setCurrentLocaleIdentifier(LocaleIdentifier::EnUS);
        GeneralPersistence::shared().setUiState(QLMUIState::chat);
        controller = QLMGameFlowController::create(services->game());
        controller->setStory(TWNStory::fromSource(source, "EN").start());
        for (int i = 0; i < answers; ++i) controller->followLink(0, {});
        platform::waitUntilBackgroundIdle();
    }
    /// One answer through the three phases on the main thread.
    void answer() {
        controller->remotePlayer->apply(QLMRemoteAction::TappedLink{"Round\u00a7\u00a7\u00a71", index},
                                        QLMRemoteActionSender::IOS, [](auto) {});
        platform::RunLoop::main().runUntilIdle();
        index = 1 - index;
    }

    Folder folder;
    // The program's services, made afresh as its root makes them.
    std::unique_ptr<QLMServices> services = std::make_unique<QLMServices>();
    std::shared_ptr<QLMGameFlowController> controller;
    std::int64_t index = 0;
};

/// One answer `state.range(0)` answers in: the main thread's wall time
/// (Time) and CPU time (CPU). Every 64 answers, untimed, the story and the
/// archive go back to where they stood, so every repetition measures the
/// same game.
void BM_AnswerEndToEnd(benchmark::State& state) {
    Game game(static_cast<int>(state.range(0)));
    const TWNStory start = *game.controller->story();
    const auto archive = GeneralPersistenceArchive::shared().archiveForLanguage();
    int sinceReset = 0;
    for (auto _ : state) {
        game.answer();
        state.PauseTiming();
        platform::waitUntilBackgroundIdle();
        if (++sinceReset == 64) {
            game.controller->setStory(start);
            GeneralPersistenceArchive::shared().setArchiveForLanguage(archive);
            sinceReset = 0;
            game.index = 0;
        }
        state.ResumeTiming();
    }
    platform::waitUntilBackgroundIdle();
}
BENCHMARK(BM_AnswerEndToEnd)->Arg(50)->Arg(200)->Arg(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
