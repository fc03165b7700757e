// The story walker: small fixtures that show each kind of fault it finds,
// then the authored content, played from the start and story by story.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "content/ContentChecks.hpp"
#include "content/StoryOutline.hpp"
#include "content/StoryWalker.hpp"

namespace {

namespace fs = std::filesystem;
using namespace content_check;

std::size_t countContaining(const Problems& problems, const std::string& piece) {
    return static_cast<std::size_t>(std::count_if(problems.begin(), problems.end(), [&](const std::string& problem) {
        return problem.find(piece) != std::string::npos;
    }));
}

std::string joined(const Problems& problems) {
    std::string text;
    for (const auto& problem : problems) text += problem + "\n";
    return text;
}

// Story 1: the start sets $x and reads on; "Hidden" stands behind a block
// that $x never opens, "Stuck" offers nothing, "Loop" and "Loop2" only lead
// to each other, "Orphan" has no way in, "Gone" is held by no story. The answer to "Code" stands behind
// a trait value that a setter cannot fix; "Code" waits for the entered code
// and "Count" is left once its counter passes 3. "Last" ends by the game
// flow in "Finish" of story 2.
const char* const fixtureStory1 = R"(
<tw-passagedata pid="1" name="Start" tags="">(set: $x to true)[[readmore->Ask]]</tw-passagedata>
<tw-passagedata pid="2" name="Ask" tags="">Hi
(if: $x is false)[[[Never->Hidden]]]
(if: $x is true)[[[Go->Loop]]]
[[Stop->Stuck]]
[[Lost->Gone]]
(set: $AUTOWitty to 100)(if: $AUTOWitty &lt;= 50)[[[Shy->Code]]]</tw-passagedata>
<tw-passagedata pid="3" name="Hidden" tags="">[[wait:1->Last]]</tw-passagedata>
<tw-passagedata pid="4" name="Stuck" tags="">Nothing more</tw-passagedata>
<tw-passagedata pid="5" name="Loop" tags="">[[Again->Loop2]]</tw-passagedata>
<tw-passagedata pid="6" name="Loop2" tags="">[[Back->Loop]]</tw-passagedata>
<tw-passagedata pid="7" name="Code" tags="">(set: $submittedForwardCode to false)(AUTOSWITCHIF: $submittedForwardCode is true)[[wait:0->Count]]</tw-passagedata>
<tw-passagedata pid="8" name="Count" tags="">(set: $n++)(if: $n &gt; 3)[[[Out->Last]]][[Again->Count]]</tw-passagedata>
<tw-passagedata pid="9" name="Last" tags="">Bye</tw-passagedata>
<tw-passagedata pid="10" name="Orphan" tags="">[[Back->Ask]]</tw-passagedata>
)";

// Story 2: "Enter" goes on by $came, which story 1 never sets; "Open" reads
// on into story 3, "Closed" offers nothing.
const char* const fixtureStory2 = R"(
<tw-passagedata pid="1" name="Finish" tags="">The end</tw-passagedata>
<tw-passagedata pid="2" name="Enter" tags="">(if: $came is true)[[[In->Open]]](if: $came is not true)[[[Out->Closed]]]</tw-passagedata>
<tw-passagedata pid="3" name="Open" tags="">[[readmore->Beyond]]</tw-passagedata>
<tw-passagedata pid="4" name="Closed" tags="">Nothing</tw-passagedata>
)";

const ExportedStories& fixture() {
    static const ExportedStories exported = [] {
        const std::string text = std::string("<tw-storydata><tw-passagedata pid=\"1\" name=\"System\" tags=\"\">x") +
                                 "</tw-passagedata></tw-storydata>\n<tw-storydata>" + fixtureStory1 +
                                 "</tw-storydata>\n<tw-storydata>" + fixtureStory2 +
                                 "</tw-storydata>\n<tw-storydata><tw-passagedata pid=\"1\" name=\"Beyond\" "
                                 "tags=\"\">y</tw-passagedata></tw-storydata>\n";
        auto read = readExport(text, "DE");
        EXPECT_TRUE(read.problems.empty()) << joined(read.problems);
        return read;
    }();
    return exported;
}

WalkSetup fixtureGame() {
    WalkSetup setup;
    setup.roots = {"Start§§§1"};
    setup.gameFlow = {{"Last§§§1", {"Finish§§§0"}}};
    setup.endings = {"Finish§§§2"};
    setup.knownUnresolved = {"Gone"};
    return setup;
}

TEST(StoryWalkFixture, FindsUnreachablePassagesDeadEndsAndLoops) {
    const StoryWalker walker(fixture());
    const auto report = walker.walk(fixtureGame());

    for (const auto* key : {"Start§§§1", "Ask§§§1", "Code§§§1", "Count§§§1", "Last§§§1", "Finish§§§2"}) {
        EXPECT_TRUE(report.entered.contains(key)) << key;
    }
    for (const auto* key : {"Hidden§§§1", "Orphan§§§1", "Enter§§§2"}) {
        EXPECT_FALSE(report.entered.contains(key)) << key;
    }
    EXPECT_EQ(countContaining(report.problems, "DE story 1: dead end at 'Stuck'"), 1u) << joined(report.problems);
    EXPECT_EQ(countContaining(report.problems, "DE story 1: no way from 'Loop' to an ending"), 1u);
    EXPECT_EQ(countContaining(report.problems, "DE story 1: no way from 'Loop2' to an ending"), 1u);
    // The switch waiting for the code, the counter loop, the game flow's
    // step out of "Last": no fault of their own.
    EXPECT_EQ(report.problems.size(), 3u) << joined(report.problems);

    // "Hidden"'s block is only ever passed by; the one on $x being true only
    // ever entered.
    const auto block = [&](std::size_t element) { return report.blocks.at({"Ask§§§1", element}); };
    const auto& ask = fixture().resolve("Ask§§§1")->logicElements;
    std::vector<std::size_t> blockStarts;
    for (std::size_t i = 0; i < ask.size(); ++i) {
        if (std::holds_alternative<TWNPassage::LogicElement::ConditionalStart>(ask[i].value())) blockStarts.push_back(i);
    }
    ASSERT_EQ(blockStarts.size(), 3u);
    EXPECT_EQ(block(blockStarts[0]), std::make_pair(false, true));
    EXPECT_EQ(block(blockStarts[1]), std::make_pair(true, false));
    EXPECT_EQ(block(blockStarts[2]), std::make_pair(true, true));
}

TEST(StoryWalkFixture, WithoutTheGameFlowStepTheLastPassageIsADeadEnd) {
    const StoryWalker walker(fixture());
    auto setup = fixtureGame();
    setup.gameFlow.clear();
    const auto report = walker.walk(setup);
    EXPECT_EQ(countContaining(report.problems, "dead end at 'Last'"), 1u) << joined(report.problems);
    EXPECT_FALSE(report.entered.contains("Finish§§§2"));
}

TEST(StoryWalkFixture, ALinkToAPassageNoStoryHoldsIsAProblemUnlessKnown) {
    const StoryWalker walker(fixture());
    auto setup = fixtureGame();
    setup.knownUnresolved.clear();
    const auto report = walker.walk(setup);
    EXPECT_EQ(countContaining(report.problems, "DE story 1: 'Ask' links to \"Gone§§§1\", which no story holds"), 1u)
        << joined(report.problems);
    EXPECT_EQ(report.problems.size(), 4u) << joined(report.problems);
}

TEST(StoryWalkFixture, OneStoryIsWalkedForEachIncomingValue) {
    const StoryWalker walker(fixture());
    EXPECT_EQ(walker.testedIn(2), (std::set<std::string>{"$came"}));

    struct Case {
        std::vector<std::optional<TWNValue>> incoming;
        bool closedReached;
    };
    const std::vector<Case> cases{
        {{std::nullopt, TWNValue::boolValue(true)}, true},
        {{TWNValue::boolValue(true)}, false},
    };
    for (const auto& c : cases) {
        WalkSetup setup;
        setup.roots = {"Enter§§§2"};
        setup.story = 2;
        setup.incoming["$came"] = c.incoming;
        const auto report = walker.walk(setup);
        SCOPED_TRACE(c.incoming.size());
        // Reading on into story 3 leaves the story: an exit, not a dead end.
        EXPECT_TRUE(report.entered.contains("Open§§§2"));
        EXPECT_FALSE(report.entered.contains("Beyond§§§3"));
        EXPECT_EQ(report.entered.contains("Closed§§§2"), c.closedReached);
        const Problems expected =
            c.closedReached ? Problems{"DE story 2: dead end at 'Closed'"} : Problems{};
        EXPECT_EQ(report.problems.size(), expected.size()) << joined(report.problems);
        for (const auto& problem : expected) EXPECT_EQ(countContaining(report.problems, problem), 1u);
    }
}

TEST(StoryWalkFixture, ValuesSetOutsideAStoryComeFromTheOtherStories) {
    const StoryWalker walker(fixture());
    const auto values = walker.valuesSetOutside("$x", 2);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0], TWNValue::boolValue(true));
    EXPECT_TRUE(walker.valuesSetOutside("$x", 1).empty());
    // A counter that story 1 only steps comes in at its first step.
    EXPECT_EQ(walker.valuesSetOutside("$n", 2), (std::vector<std::optional<TWNValue>>{TWNValue::intValue(1)}));
}

TEST(StoryWalkFixture, ExceptionsNamingMissingPassagesAreProblems) {
    const auto problems = checkWalkExceptions(fixture());
    for (const auto& exception : walkExceptions()) {
        if (exception.name == "Start") continue;  // the fixture has one
        EXPECT_EQ(countContaining(problems, "'" + exception.name + "'"), 1u) << exception.name;
    }
    EXPECT_EQ(countContaining(problems, "'Start'"), 0u);
    EXPECT_EQ(countContaining(problems, "the game flow moves through \"Drück mich!§§§0\""), 1u);
}

// The authored content.

using Content = AuthoredContent;

const Content& content() {
    static const Content loaded = readAuthoredContent(fs::path(QLM_TEST_DATA_DIR) / ".." / "content");
    return loaded;
}

// Faults the walk of the whole game finds in the content that are still
// open. Every other problem fails the test; an entry no longer found is only
// mentioned, so that fixing the content never waits for this table.
const std::vector<std::string>& knownWholeGameProblems() {
    static const std::vector<std::string> problems{};
    return problems;
}

void expectOnlyKnownProblems(const Problems& problems, const std::string& language,
                             const std::vector<std::string>& knownProblems = {}) {
    for (const auto& problem : problems) {
        if (std::find(knownProblems.begin(), knownProblems.end(), problem) == knownProblems.end()) {
            ADD_FAILURE() << problem;
        }
    }
    for (const auto& known : knownProblems) {
        if (known.starts_with(language + " ") && std::find(problems.begin(), problems.end(), known) == problems.end()) {
            std::cout << "no longer found, drop it from the known problems: " << known << "\n";
        }
    }
}

TEST(StoryWalk, ExceptionsNamePassagesOfTheContent) {
    for (const auto& [language, exported] : content().exports) {
        const auto problems = checkWalkExceptions(exported);
        EXPECT_TRUE(problems.empty()) << joined(problems);
    }
}

TEST(StoryWalk, WholeGameReachesEveryPassageAndEveryPlayAnEnding) {
    for (const auto& [language, exported] : content().exports) {
        expectOnlyKnownProblems(walkWholeGame(exported, content().outlines), language, knownWholeGameProblems());
    }
}

TEST(StoryWalk, EveryStoryLeavesThroughAnExitFromEachEntryAndIncomingState) {
    for (const auto& [language, exported] : content().exports) {
        expectOnlyKnownProblems(walkEachStory(exported, content().outlines), language);
    }
}

}  // namespace
