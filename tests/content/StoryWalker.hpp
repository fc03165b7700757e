// The story walker: plays one export the way the game moves through it and
// finds the passages no play reaches, the points where a play stops without
// a way on, and the places from which no way leads to an ending.
//
// A walk state is a passage and what is known of the story variables there.
// Entering a passage runs its logic elements in order (setters change the
// variables, a conditional block is entered when its condition holds, a
// read-more target is entered at once); the ways on are the answers and
// waits of the entered passages and the automatic switches whose condition
// can hold afterwards. Conditions and setters are worked out by the engine's
// own TWNCondition and TWNVarSetter. A variable whose value the walker does
// not know (what the program or the player fills, and in a walk of one story
// the variables that come in from other stories) stands for every value
// that makes a difference to the conditions on it; a test of it splits the
// walk into the values for which the condition holds and the others. The
// trait values are known again only within one passage entry (the walk does
// not follow their counters). Blocks that only choose wording are passed by,
// and a variable is dropped from a state once no passage reachable from
// there tests it; the states that remain are remembered.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "content/ContentChecks.hpp"
#include "content/StoryOutline.hpp"

namespace content_check {

// A step of the game flow: when a play enters `from` (a passage key) and its
// output offers no way on, the game flow moves the story to each of `to`
// (passage keys as the program writes them).
struct GameFlowStep {
    std::string from;
    std::vector<std::string> to;
};

struct WalkSetup {
    // Passage keys a play may begin at.
    std::vector<std::string> roots;
    // Walk only this story: a way into another story leaves it through an
    // exit, which counts as an ending of the walk.
    std::optional<std::int64_t> story;
    // Variables that come in from elsewhere with any of the given values
    // (nothing: unset); each takes its values when it is first tested.
    std::map<std::string, std::vector<std::optional<TWNValue>>> incoming;
    std::vector<GameFlowStep> gameFlow;
    // Passage keys at which a play ends.
    std::set<std::string> endings;
    // Link targets (passage names) that no story holds on purpose; a link to
    // one leads nowhere and is no fault.
    std::set<std::string> knownUnresolved;
    // Keep the plays in the report as the displays a player sees.
    bool recordPlays = false;
};

// One display of a play: a passage entered with its read-more chain (the
// passage keys in the order they show) and the displays a play can go on
// to from there (indexes into WalkReport::displays).
struct Display {
    std::vector<std::string> passages;
    std::vector<std::size_t> next;
    // The values each followed variable (see StoryWalker) may have as the
    // display opens, before the setters of its passages; nothing stands for
    // unset.
    std::map<std::string, std::vector<std::optional<TWNValue>>, BKFText::CanonicalLess> followed;
};

struct WalkReport {
    // Keys of the passages some play enters (read-more targets included).
    std::set<std::string> entered;
    // Dead ends, places with no way to an ending, links to missing passages.
    Problems problems;
    // The conditional blocks that change where a play can go (they hold a
    // link, a switch or a setter that matters), by passage key and element
    // index: whether some play entered it (first) and whether some play
    // passed it by (second).
    std::map<std::pair<std::string, std::size_t>, std::pair<bool, bool>> blocks;
    std::size_t states = 0;
    // With WalkSetup::recordPlays: every display some play shows, and those
    // a play begins with.
    std::vector<Display> displays;
    std::vector<std::size_t> firstDisplays;
};

class StoryWalker {
public:
    // Reads the passages of the export, which must outlive the walker. The
    // followed variables are kept in the walk states even where they only
    // choose wording, so that the recorded displays tell their values.
    explicit StoryWalker(const ExportedStories& exported, const std::set<std::string>& followed = {});
    ~StoryWalker();
    StoryWalker(const StoryWalker&) = delete;
    StoryWalker& operator=(const StoryWalker&) = delete;

    WalkReport walk(const WalkSetup& setup) const;

    // The keys of the passages of the story that links and switches of the
    // other stories 1 to 14 lead to.
    std::set<std::string> entriesOf(std::int64_t story) const;
    // The variables some condition of the story tests.
    std::set<std::string> testedIn(std::int64_t story) const;
    // The values that setters of the other stories 1 to 14 give the
    // variable, without repeats; for a counter that they only step, the
    // value of its first step.
    std::vector<std::optional<TWNValue>> valuesSetOutside(const std::string& variable, std::int64_t story) const;

    // What the walker reads from the export once (defined with the walk).
    struct Data;

private:
    std::unique_ptr<const Data> data_;
};

// The exceptions of the content walk: passages that no link reaches on
// purpose, and where a play begins and ends.
struct WalkException {
    std::int64_t story;
    std::string name;
    bool prefix;  // every passage of the story whose name begins with `name`
    enum class Kind {
        gameFlowEntry,  // where a new game begins
        debugEntry,     // where a debug jump begins; walked as a root of its own
        debugPassage,   // reached from the debug entries only
        ending,         // where the game flow ends the game
        neverEntered,   // the content leaves it without a way in that a play takes
    } kind;
    const char* why;
};
const std::vector<WalkException>& walkExceptions();
// The steps by which the game flow moves the story where no link leads.
const std::vector<GameFlowStep>& gameFlowSteps();

// Each exception names a passage (or a name beginning) the export holds.
Problems checkWalkExceptions(const ExportedStories& exported);

// The whole game from "Start§§§1" with the variables carried from story to
// story: every passage of stories 1 to 14 but the exceptions reached, every
// play able to reach an ending, no dead end; the debug entries walked the
// same way and every debug passage reached from them.
Problems walkWholeGame(const ExportedStories& exported, const std::vector<outline::StoryOutline>& outlines,
                       std::size_t* states = nullptr);

// The walk of the whole game from "Start§§§1" with the game flow's steps and
// endings, as walkWholeGame plays it.
WalkSetup wholeGameSetup(const std::vector<outline::StoryOutline>& outlines);

// Each story 2 to 14 from each of its entries (the passages that links of
// other stories lead to, and its debug entries), for every incoming value of
// the variables it tests that other stories set: every play leaves the
// story through an exit or ends the game, and never stops on the way.
Problems walkEachStory(const ExportedStories& exported, const std::vector<outline::StoryOutline>& outlines,
                       std::size_t* states = nullptr);

}  // namespace content_check
