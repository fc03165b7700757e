// One answer end to end: the remote action tappedLink through its three
// phases on the main thread (checks, the story step, queueing the save and
// the archive append, the screens, and the new passage's snapshot shown on
// the next turn of the main loop), on a story 200 answers in. The save and
// the archive append run on the serial queue's thread; the CPU column is the
// main thread's time. As in play, where answers come seconds apart, each
// answer starts with that work done (the wait is not timed). Every 64
// answers, untimed, the story goes back to its state 200 answers in, so a
// long run measures that story and not one grown by thousands of answers.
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

void BM_AnswerEndToEnd(benchmark::State& state) {
    Folder folder;
    GeneralPersistence::shared().setCurrentLocaleIdentifier(LocaleIdentifier::EnUS);
    GeneralPersistence::shared().setUiState(QLMUIState::chat);
    auto controller = QLMGameFlowController::create();
    controller->setStory(TWNStory::fromSource(source, "EN").start());
    for (int i = 0; i < 200; ++i) controller->followLink(0, {});
    platform::waitUntilBackgroundIdle();
    const TWNStory twoHundredIn = *controller->story();
    auto& loop = platform::RunLoop::main();
    const std::string key = "Round\u00a7\u00a7\u00a71";

    std::int64_t index = 0;
    int sinceReset = 0;
    for (auto _ : state) {
        controller->remotePlayer->apply(QLMRemoteAction::TappedLink{key, index}, QLMRemoteActionSender::IOS,
                                        [](auto) {});
        loop.runUntilIdle();
        index = 1 - index;
        state.PauseTiming();
        platform::waitUntilBackgroundIdle();
        if (++sinceReset == 64) {
            controller->setStory(twoHundredIn);
            sinceReset = 0;
            index = 0;
        }
        state.ResumeTiming();
    }
    platform::waitUntilBackgroundIdle();
    state.counters["answers"] = static_cast<double>(controller->linksFollowedCount());
}
BENCHMARK(BM_AnswerEndToEnd)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
