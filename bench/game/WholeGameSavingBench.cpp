// What one whole game of the built-in story costs the disk: the play-through
// player plays it from the start screen to the booked ending (argument 0 in
// English, 1 in German), and the chat's own settings writes are made as the
// chat makes them while it shows a passage (its key, the followed-link
// count, then the element count once per element shown). Every action and
// every shown element is its own write, as in play, where they come seconds
// apart. Reported per whole game:
//
// - "bytes written": the bytes the process handed to write calls
//   (/proc/self/io's wchar), the settings and the archive files together;
// - "syncs": fsync and fdatasync calls, counted by wrappers below.
//
// The files go to a fresh folder (in memory where the machine has /dev/shm:
// the figures are counts, not times).

#include <benchmark/benchmark.h>

#include <atomic>
#include <fstream>
#include <string>

#include <sys/syscall.h>
#include <unistd.h>

#include "platform/DispatchQueue.hpp"
#include "platform/Files.hpp"
#include "platform/SettingsStore.hpp"
#include "support/TemporaryDirectory.hpp"
#include "support/play/StoryPlayer.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

std::atomic<long> syncCalls{0};

}  // namespace

// Every sync of the program's libraries, linked into this program, comes
// here first.
extern "C" int fsync(int fd) {
    syncCalls.fetch_add(1, std::memory_order_relaxed);
    return static_cast<int>(::syscall(SYS_fsync, fd));
}
extern "C" int fdatasync(int fd) {
    syncCalls.fetch_add(1, std::memory_order_relaxed);
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

namespace {

/// Bytes this process has handed to write calls so far.
double bytesWritten() {
    std::ifstream io("/proc/self/io");
    std::string name;
    double value = 0;
    while (io >> name >> value)
        if (name == "wchar:") return value;
    return 0;
}

/// The chat's writes while it shows a passage, each on its own.
class ChatWrites : public PlayObserver {
public:
    explicit ChatWrites(StoryPlayer& player) : player_(player) {}
    void passageShown(const std::string& key, std::int64_t, const std::vector<TWNOutputElement>& messages) override {
        auto& persistence = GeneralPersistence::shared();
        const auto followedLinks = player_.controller().linksFollowedCount();
        if (persistence.chatDisplayedPassageKey() != key) persistence.setChatDisplayedPassageKey(key);
        if (persistence.chatFollowedLinkCountWhenFirstDisplayed() != followedLinks)
            persistence.setChatFollowedLinkCountWhenFirstDisplayed(followedLinks);
        platform::runPendingBackgroundWork();
        for (std::size_t shown = 1; shown <= messages.size(); ++shown) {
            persistence.setChatDisplayedElementCount(static_cast<std::int64_t>(shown));
            platform::runPendingBackgroundWork();
        }
    }

private:
    StoryPlayer& player_;
};

void BM_WholeGameSaving(benchmark::State& state) {
    // Where the player's folder is put back afterwards: never a person's own.
    static TemporaryDirectory scratch(TemporaryDirectory::Medium::memory);
    platform::Files::setDataDirectoryOverride(scratch.path());
    const auto locale = state.range(0) == 0 ? LocaleIdentifier::EnUS : LocaleIdentifier::DeDE;
    double bytes = 0, syncs = 0;
    for (auto _ : state) {
        StoryPlayer player({Pick::First, 0, {}, 0, false, std::nullopt, 14});
        ChatWrites chat(player);
        player.setObserver(&chat);
        const double bytesBefore = bytesWritten();
        const long syncsBefore = syncCalls.load();
        try {
            player.startNewGame(locale);
            player.playToLast();
            player.endTheGame(Ending::Booked);
        } catch (const PlayStopped& stopped) {
            state.SkipWithError(stopped.what());
            break;
        }
        platform::runPendingBackgroundWork();
        platform::SettingsStore::standard().flush();
        bytes = bytesWritten() - bytesBefore;
        syncs = static_cast<double>(syncCalls.load() - syncsBefore);
        state.counters["answers"] = player.log().answers;
        state.counters["passages"] = static_cast<double>(player.log().keys.size());
    }
    state.counters["bytes written"] = bytes;
    state.counters["syncs"] = syncs;
}
BENCHMARK(BM_WholeGameSaving)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
