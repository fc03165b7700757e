// The program's own memory after one whole game of the built-in story: the
// play-through player plays it from the start screen to the booked ending
// (argument 0 in English, 1 in German) while every text message the chat
// shows is hyphenated for the language in use, as the chat's bubbles do.
//
// Each language plays in a fresh process (this program started again with
// --whole-game-child=<argument>), so that one language's dictionary and
// heap never count for the other. The child reports, in megabytes:
//
// - "rss_mb", "anon_mb": VmRSS and RssAnon of /proc/self/status after the
//   ending; "peak_rss_mb": VmHWM;
// - "heap_in_use_mb": the allocator's bytes in use then (mallinfo2; only
//   with the C library's malloc, as mimalloc does not count them);
// - "start_anon_mb": RssAnon when the first passage of the chat is shown;
//   "dictionary_anon_mb" and "dictionary_heap_mb": RssAnon and the heap in
//   use right after the language's dictionary was loaded, as the program
//   loads it after its first frame; "anon_mb" and "heap_in_use_mb" minus
//   these are what the whole game added;
// - "trimmed_rss_mb": VmRSS after the allocator gave back what it could
//   (malloc_trim, or mi_collect with mimalloc), the part of "rss_mb" that
//   was freed memory the allocator had kept.
//
// Not in these figures: the window, its renderer and textures, the fonts
// and their caches, the images and the sound (the real program's share of
// those is measured by app_bench's BM_ResidentMemoryAfterAMinuteOfPlay).

#include <benchmark/benchmark.h>

#if QLM_MIMALLOC
#include <mimalloc.h>
#else
#include <malloc.h>
#endif
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/DispatchQueue.hpp"
#include "platform/Files.hpp"
#include "support/TemporaryDirectory.hpp"
#include "support/play/StoryPlayer.hpp"
#include "utilities/BKFString.hpp"
#include "utilities/Hyphenation.hpp"

extern char** environ;

namespace {

constexpr const char* kChildOption = "--whole-game-child=";

/// A line of /proc/self/status ("VmRSS") in megabytes; -1 without it.
double statusMegabytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) != 0) continue;
        std::istringstream value(line.substr(field.size() + 1));
        double kilobytes = -1;
        value >> kilobytes;
        return kilobytes / 1024;
    }
    return -1;
}

/// The allocator's bytes in use, its own mappings included; none where the
/// allocator does not count them.
std::optional<double> heapInUseMegabytes() {
#if QLM_MIMALLOC
    return std::nullopt;
#else
    const auto info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024 * 1024);
#endif
}

/// Gives the freed memory the allocator keeps back to the system.
void trimHeap() {
#if QLM_MIMALLOC
    mi_collect(true);
#else
    malloc_trim(0);
#endif
}

/// The chat's hyphenation of every text it shows. The player's record of
/// the screens' actions is the harness's, not the program's: it is emptied
/// at every passage.
class HyphenatingChat : public PlayObserver {
public:
    explicit HyphenatingChat(StoryPlayer& player) : player_(player) {}
    void passageShown(const std::string&, std::int64_t, const std::vector<TWNOutputElement>& messages) override {
        player_.screens().seen.clear();
        for (const auto& element : messages) {
            if (const auto* text = std::get_if<TWNOutputElement::Text>(&element.value())) {
                auto shown = softHyphenatedForCurrentLocale(text->text);
                benchmark::DoNotOptimize(shown);
                ++texts;
            }
        }
    }
    int texts = 0;

private:
    StoryPlayer& player_;
};

/// Plays one whole game and prints "name value" lines; 0 when it played.
int playWholeGame(int language) {
    static TemporaryDirectory scratch(TemporaryDirectory::Medium::memory);
    platform::Files::setDataDirectoryOverride(scratch.path());
    const auto locale = language == 0 ? LocaleIdentifier::EnUS : LocaleIdentifier::DeDE;
    std::map<std::string, double> figures;
    try {
        StoryPlayer player({Pick::First, 0, {}, 0, false, std::nullopt, 14});
        HyphenatingChat chat(player);
        player.setObserver(&chat);
        player.startNewGame(locale);
        figures["start_anon_mb"] = statusMegabytes("RssAnon");
        // The program loads the language's dictionary after its first frame.
        benchmark::DoNotOptimize(softHyphenatedForCurrentLocale("Anfang"));
        figures["dictionary_anon_mb"] = statusMegabytes("RssAnon");
        if (const auto heap = heapInUseMegabytes()) figures["dictionary_heap_mb"] = *heap;
        player.playToLast();
        player.endTheGame(Ending::Booked);
        platform::runPendingBackgroundWork();
        player.screens().seen = {};
        figures["texts"] = chat.texts;
        figures["passages"] = static_cast<double>(player.log().keys.size());
        figures["rss_mb"] = statusMegabytes("VmRSS");
        figures["anon_mb"] = statusMegabytes("RssAnon");
        figures["peak_rss_mb"] = statusMegabytes("VmHWM");
        if (const auto heap = heapInUseMegabytes()) figures["heap_in_use_mb"] = *heap;
        trimHeap();
        figures["trimmed_rss_mb"] = statusMegabytes("VmRSS");
        // The language's own dictionary, and only it, was in use.
        const auto loads = hyphenation::Dictionaries::shared().loads();
        const std::string expected = language == 0 ? "en" : "de";
        if (loads.size() != 1 || loads[0].rfind(expected, 0) != 0) {
            std::fprintf(stderr, "dictionaries loaded: %zu, not the %s one alone\n", loads.size(),
                         expected.c_str());
            return 1;
        }
    } catch (const PlayStopped& stopped) {
        std::fprintf(stderr, "%s\n", stopped.what());
        return 1;
    }
    for (const auto& [name, value] : figures) std::printf("%s %.2f\n", name.c_str(), value);
    return 0;
}

/// This program again, as a child that plays one game; its figures, empty
/// when it failed.
std::map<std::string, double> figuresOfAChild(int language) {
    int pipe[2];
    if (::pipe(pipe) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe[0]);
    std::string self = "/proc/self/exe";
    std::string option = std::string(kChildOption) + std::to_string(language);
    std::vector<char*> args{self.data(), option.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    std::string output;
    char buffer[512];
    for (ssize_t n; spawned == 0 && (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
    ::close(pipe[0]);
    if (spawned != 0) return {};
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    std::map<std::string, double> figures;
    std::istringstream lines(output);
    std::string name;
    double value = 0;
    while (lines >> name >> value) figures[name] = value;
    return figures;
}

void BM_ResidentMemoryAfterAWholeGame(benchmark::State& state) {
    std::map<std::string, double> figures;
    for (auto _ : state) {
        figures = figuresOfAChild(static_cast<int>(state.range(0)));
        if (figures.empty()) {
            state.SkipWithError("the whole game did not play (see its error above)");
            return;
        }
    }
    for (const auto& [name, value] : figures) state.counters[name] = value;
}
BENCHMARK(BM_ResidentMemoryAfterAWholeGame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], kChildOption, std::strlen(kChildOption)) == 0)
            return playWholeGame(std::atoi(argv[i] + std::strlen(kChildOption)));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
