/*
 * Checks that stories exported as passages can be played through: the constructor turns each
 * passage's logic elements into steps, resolves link targets, and marks which conditions and
 * variables can change where a play goes. A Walk then goes breadth-first over walk states, each a
 * passage paired with the still-relevant known variable values. It forks where an unknown value
 * decides a block, a setter or an automatic switch, keeping the still-possible candidates as a
 * mask in the state. After the walk it works backwards from endings and reports dead ends, loops,
 * unresolved links and blocks never entered. walkWholeGame walks from the game start and from the
 * debug entries; walkEachStory walks stories 2 to 14 one by one, from their entries, with the
 * values other stories can hand in.
 */
#include "content/StoryWalker.hpp"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <span>
#include <unordered_map>
#include <variant>

namespace content_check {

namespace {

using Element = TWNPassage::LogicElement;
using Setter = TWNVarSetter::SetterOperator;

// Range of story ids the checks go over. The constructor also reads story 0, but entriesOf and
// valuesSetOutside skip setters and links held there, because its id is below firstStory.
constexpr std::int64_t firstStory = 1;
constexpr std::int64_t lastStory = 14;
// Longer read-more chains than this are taken for a loop of read-more links.
constexpr int maximumReadMoreDepth = 64;
// A walk with more states than this is stopped as a failure.
constexpr std::size_t maximumStates = 2'000'000;

// Variables the program or the player may change between two passages: the
// walker forgets what it chose for them whenever a passage is entered, and
// an automatic switch that tests one of them waits until it holds.
const std::set<std::string, BKFText::CanonicalLess>& changingVariables() {
    // Built once on first call. It uses the same CanonicalLess ordering as variableByName, so
    // membership follows the same name matching as the variable table.
    static const std::set<std::string, BKFText::CanonicalLess> names{
        "$AUTOIsNight",                  // the clock, at every passage entry
        "$AUTORunsOnWatch",              // the paired watch, at every passage entry
        "$AUTOaskedForNotifications",    // the settings, until the player was asked
        "$AUTOReferenceDate",            // written by every evaluation
        "$AUTOReferenceDateActivated",   // written by every evaluation
        "$AUTOGameHour",                 // moves with every followed link
        "$submittedForwardCode",         // the player may enter the code at any time
    };
    return names;
}

// The trait values the story state computes from their up and down counters
// after every setter: a setter of the value itself changes nothing, a step of
// a counter makes the value unknown again.
struct Trait {
    // Names of the trait value itself and of the two counters that move it, matched with
    // BKFText::canonicalEquals in the constructor.
    const char* value;
    const char* up;
    const char* down;
};
// The order matters: the constructor pushes these into traitValues in this order and maps a
// counter's setter to traitValues[t] by the same index t.
constexpr Trait traits[] = {
    {"$AUTOWitty", "$wittyUp", "$wittyDown"},
    {"$AUTORisky", "$riskyUp", "$riskyDown"},
    {"$AUTOCurious", "$curiousUp", "$curiousDown"},
};

// With a text shorter than start, compare sees the whole text and only returns 0 on equality, so
// no read goes past the end; an empty start always matches.
bool startsWith(const std::string& text, std::string_view start) {
    return text.compare(0, start.size(), start) == 0;
}

// Prefix of every problem message, for example language "de" and story 3 give "de story 3: ".
std::string storyPrefix(const std::string& language, std::int64_t story) {
    return language + " story " + std::to_string(story) + ": ";
}

}  // namespace

// What the walker reads once from the export.
struct StoryWalker::Data {
    // One logic element of a passage that matters to the walk; conditional starts and ends,
    // setters, answer, wait and read-more links and automatic switches become steps, and every
    // other element is left out.
    struct Step {
        enum class Kind { condition, blockEnd, setter, answer, wait, readMore, autoSwitch } kind;
        // Index of the element in the passage's logicElements; the walk report keys its block
        // results by this index and the passage key.
        std::size_t element = 0;
        int condition = -1;  // conditions of a condition or automatic switch
        // A conditional block whose way changes where a play can go: it holds
        // a link, an automatic switch, a setter of a variable that matters so
        // or such a block. Other blocks only change the wording.
        bool steers = false;
        // Set by findSteering to the index of the matching blockEnd step, or to steps.size() for a
        // block never closed; runSteps skips blocks by counting nesting instead.
        std::size_t blockEnd = 0;  // steps: the end of a conditional block
        int setter = -1;
        // Resolved only after every passage is indexed, since passageIndex looks targets up in
        // passageByKey.
        int target = -1;     // passage of a link; -1 when no story holds it
        // Empty for conditions, block ends and setters; the constructor's target pass skips empty
        // keys.
        std::string targetKey;
    };
    // A passage of one of the stories read, with the steps taken from its logic elements.
    struct Passage {
        const TWNPassage* passage = nullptr;
        std::string name;
        std::vector<Step> steps;
        // Only resolved targets are listed, once for each link, so a target may appear more than
        // once; computeLiveness walks these edges backwards.
        std::vector<int> next;  // passages its links lead to
        // Filled at the end of findSteering from steering conditions, automatic switches and the
        // sources of steering setters only, so wording-only conditions do not keep variables in
        // the walk state.
        std::set<int> tested;   // variables its conditions test or its setters read
    };
    // A condition of a conditional start or automatic switch, with the id of the variable it
    // tests.
    struct Condition {
        const TWNCondition* condition;
        int variable;
    };
    // What the walk needs of a setter: its variable, whether it reads that variable's old value
    // and how it touches the trait values.
    struct SetterInfo {
        const TWNVarSetter* setter;
        int variable;
        int source = -1;  // the variable whose value it assigns, if any
        // True for every operator other than SetTo and SetToLiteral; such a setter reads the
        // variable's current value, so the walk needs it fixed first.
        bool step = false;
        int trait = -1;   // the trait value whose counter it steps
        // A setter of a trait value itself; runSteps passes it by, as the trait values follow from
        // their counters.
        bool setsTraitValue = false;
        // The story of the passage that holds the setter; valuesSetOutside uses it to find values
        // assigned in other stories.
        std::int64_t story = 0;
    };

    std::string language;
    std::vector<Passage> passages;
    // When two passages share a key, both are kept in passages, but lookups by key find the first.
    std::map<std::string, int> passageByKey;
    std::vector<std::string> variableNames;
    // Interns variable names as dense ids from 0; every vector marked "by variable" is indexed by
    // these ids and grows with them.
    std::map<std::string, int, BKFText::CanonicalLess> variableByName;
    std::vector<Condition> conditions;
    std::vector<std::vector<int>> conditionsOn;  // by variable
    std::vector<SetterInfo> setters;
    std::vector<bool> changing;                  // by variable
    // True for names starting with "$AUTO" and for the changing variables; such a variable may
    // start open, with candidates taken from the comparisons made with it.
    std::vector<bool> filledByProgram;           // by variable
    std::vector<int> traitValues;                // variables of the trait values
    // The followed variables are interned before any other, so they hold the lowest ids; their
    // conditions always steer.
    std::vector<int> followed;                   // variables the displays tell
    // Data keeps pointers into the export's passages, conditions and setters, so the export must
    // outlive the walker.
    const ExportedStories* exported = nullptr;

    // Returns a name's id, adding it on first sight. The appends below keep conditionsOn, changing
    // and filledByProgram as long as variableNames; for example, the first name met gets id 0 and
    // one slot in each.
    int variable(const std::string& name) {
        auto [it, added] = variableByName.emplace(name, static_cast<int>(variableNames.size()));
        if (added) {
            variableNames.push_back(name);
            conditionsOn.emplace_back();
            changing.push_back(changingVariables().contains(name));
            filledByProgram.push_back(startsWith(name, "$AUTO") || changing.back());
        }
        return it->second;
    }

    // -1 when the export cannot resolve the key, or when the passage it resolves to is not among
    // the stories read.
    int passageIndex(const std::string& key) const {
        const TWNPassage* found = exported->resolve(key);
        if (!found) return -1;
        const auto it = passageByKey.find(found->key);
        return it == passageByKey.end() ? -1 : it->second;
    }

    std::int64_t storyOf(int passage) const { return passages[passage].passage->storyId; }

    // Which blocks and variables can change where a play goes; the walk
    // follows only those, so that variables that only choose wording do not
    // multiply the walk states.
    std::vector<bool> steering;  // by variable

    // Runs in three passes: it pairs block starts with their ends and seeds steering from the
    // followed variables and the automatic switches, it spreads steering until nothing changes,
    // and it fills each passage's tested set.
    void findSteering() {
        steering.assign(variableNames.size(), false);
        for (const int v : followed) steering[v] = true;
        for (auto& entry : passages) {
            // Stack of open condition steps: a block end closes the innermost open block, and a
            // block end with nothing open is left unpaired.
            std::vector<std::size_t> open;
            for (std::size_t i = 0; i < entry.steps.size(); ++i) {
                if (entry.steps[i].kind == Step::Kind::condition) open.push_back(i);
                else if (entry.steps[i].kind == Step::Kind::blockEnd && !open.empty()) {
                    entry.steps[open.back()].blockEnd = i;
                    open.pop_back();
                } else if (entry.steps[i].kind == Step::Kind::autoSwitch) {
                    // An automatic switch decides where the play goes, so the variable it tests
                    // always steers.
                    steering[conditions[entry.steps[i].condition].variable] = true;
                }
            }
            for (const auto unclosed : open) entry.steps[unclosed].blockEnd = entry.steps.size();
        }
        // Every rule below only turns false into true, so repeating whole passes until one changes
        // nothing ends.
        for (bool changed = true; changed;) {
            changed = false;
            for (auto& entry : passages) {
                for (auto& step : entry.steps) {
                    // A steering setter that copies another variable makes that source steer too:
                    // if $a steers and a passage sets $a to $b, the value of $b matters as well.
                    if (step.kind == Step::Kind::setter && steering[setters[step.setter].variable] &&
                        setters[step.setter].source >= 0 && !steering[setters[step.setter].source]) {
                        steering[setters[step.setter].source] = true;
                        changed = true;
                    }
                    if (step.kind != Step::Kind::condition || step.steers) continue;
                    // A block on a followed variable steers, since the displays must tell that
                    // variable's value apart.
                    if (std::find(followed.begin(), followed.end(), conditions[step.condition].variable) !=
                        followed.end()) {
                        step.steers = true;
                        changed = true;
                        continue;
                    }
                    // The block's own steps run from the step after the condition to its end,
                    // nested blocks included; the pointer difference gives the condition's index
                    // within the steps.
                    const auto inside = std::span(entry.steps).subspan(0, step.blockEnd);
                    const auto first = static_cast<std::size_t>(&step - entry.steps.data()) + 1;
                    for (std::size_t j = first; j < inside.size() && !step.steers; ++j) {
                        const Step& within = inside[j];
                        // A nested block further on may only be marked later in the same pass;
                        // that change sets changed, so the next pass sees it here.
                        step.steers = within.kind == Step::Kind::answer || within.kind == Step::Kind::wait ||
                                      within.kind == Step::Kind::readMore ||
                                      within.kind == Step::Kind::autoSwitch ||
                                      (within.kind == Step::Kind::setter && steering[setters[within.setter].variable]) ||
                                      (within.kind == Step::Kind::condition && within.steers);
                    }
                    if (step.steers) {
                        // Its variable now steers, which can make setters of it and blocks holding
                        // them steer in the next pass.
                        steering[conditions[step.condition].variable] = true;
                        changed = true;
                    }
                }
            }
        }
        // Sources are added only for steering setters that copy, since only then does the value
        // read change where a play goes.
        for (auto& entry : passages) {
            for (const auto& step : entry.steps) {
                if (step.kind == Step::Kind::condition && step.steers) {
                    entry.tested.insert(conditions[step.condition].variable);
                } else if (step.kind == Step::Kind::autoSwitch) {
                    entry.tested.insert(conditions[step.condition].variable);
                } else if (step.kind == Step::Kind::setter && steering[setters[step.setter].variable] &&
                           setters[step.setter].source >= 0) {
                    entry.tested.insert(setters[step.setter].source);
                }
            }
        }
    }
};

namespace {

using Data = StoryWalker::Data;
using Step = Data::Step;

// The known part of the story variables: variable and value id, sorted by
// variable. Value id 0 is "unset", a negative id the candidates an open
// variable may still take. A variable missing from the list is unset, or,
// when its value is unknown to the walk, open with all its candidates.
using State = std::vector<std::pair<int, int>>;

// Binary search for the variable's slot, which relies on the state staying sorted by variable; the
// template serves both const and mutable states.
template <typename S>
auto slotOf(S& state, int variable) {
    return std::lower_bound(state.begin(), state.end(), variable,
                            [](const auto& slot, int v) { return slot.first < v; });
}

// A slot holding 0 means the variable is known to be unset; possible() then treats it as fixed
// even when the variable could be open.
std::optional<int> valueIn(const State& state, int variable) {
    const auto it = slotOf(state, variable);
    if (it == state.end() || it->first != variable) return std::nullopt;
    return it->second;
}

// Inserts at the lower_bound position, so the state stays sorted and without duplicates.
void setIn(State& state, int variable, int value) {
    const auto it = slotOf(state, variable);
    if (it != state.end() && it->first == variable) it->second = value;
    else state.insert(it, {variable, value});
}

// Removing a slot lets a variable that can be open count as open with all its candidates again;
// runSteps does this for a trait value after its counter steps.
void eraseIn(State& state, int variable) {
    const auto it = slotOf(state, variable);
    if (it != state.end() && it->first == variable) state.erase(it);
}

// A link taken: the passage it leads to, the passage that holds it and its
// target key as written (kept by the walker's data).
struct Way {
    // -1 when no story holds the target; key points into a Step's targetKey or into the setup's
    // game flow, both of which outlive the walk.
    int target;
    int from;
    const std::string* key;
};

struct AutoWay {
    int condition;
    Way way;
};

// One way an entered passage (with its read-more chain) can come out.
struct Outcome {
    State state;
    std::vector<Way> ways;  // answers and waits
    std::vector<AutoWay> autos;
    // The passage entered first, followed by the passages its read-more chain went through.
    std::vector<int> entered;
    bool left = false;      // read on into another story
};

// One walk: the values met, the walk states and what each can lead to.
class Walk {
public:
    // The order of setup matters: the ranges must be known before applied() clamps counters, and
    // gameFlow_ must be filled before computeLiveness, which follows its edges.
    Walk(const Data& data, const WalkSetup& setup) : data_(data), setup_(setup) {
        // Value id 0 is reserved for unset, so valueId(nullopt) returns 0 without touching the
        // table.
        values_.emplace_back();  // id 0: unset
        ranges_.resize(data.variableNames.size());
        for (const auto& condition : data.conditions) {
            const TWNValue compared = condition.condition->comparisonValue.orDefault();
            // Only integer comparisons widen the range: conditions $x == 3 and $x > 7 give lowest
            // 3 and highest 7.
            if (const auto* integer = std::get_if<TWNValue::IntValue>(&compared.value())) {
                auto& range = ranges_[condition.variable];
                range.lowest = range.compared ? std::min(range.lowest, *integer->value) : *integer->value;
                range.highest = range.compared ? std::max(range.highest, *integer->value) : *integer->value;
                range.compared = true;
            }
        }
        for (const auto& setter : data.setters) {
            const auto& op = setter.setter->setterOperator.value();
            // Records in which directions any setter steps the variable; applied() only clamps a
            // counter in a direction that can never come back.
            if (std::holds_alternative<Setter::IncreaseByOne>(op)) ranges_[setter.variable].raised = true;
            if (std::holds_alternative<Setter::DecreaseByOne>(op)) ranges_[setter.variable].lowered = true;
        }
        openCandidates_.resize(data.variableNames.size());
        incoming_.assign(data.variableNames.size(), false);
        // The values an open variable may take, one for each way the
        // conditions on it can come out.
        for (std::size_t v = 0; v < data.variableNames.size(); ++v) {
            const auto& name = data.variableNames[v];
            std::vector<std::optional<TWNValue>> candidates;
            // Incoming values count only for variables the program does not fill; for those the
            // program's own candidates are used instead.
            if (auto it = setup.incoming.find(name); it != setup.incoming.end() && !data.filledByProgram[v]) {
                incoming_[v] = true;
                candidates = it->second;
            } else if (data.filledByProgram[v]) {
                candidates = programCandidates(static_cast<int>(v));
            }
            openCandidates_[v] = distinctCandidates(static_cast<int>(v), candidates);
            // Masks hold one bit per candidate in a 64-bit word, so candidates past the 64th are
            // dropped and the report says so.
            if (openCandidates_[v].size() > 64) {
                report_.problems.push_back(data.language + ": " + name + " is compared in more ways than the walk follows");
                openCandidates_[v].resize(64);
            }
        }
        gameFlow_.resize(data.passages.size());
        for (const auto& step : setup.gameFlow) {
            const auto from = data.passageByKey.find(step.from);
            if (from == data.passageByKey.end()) continue;
            // Game flow steps from a key that names no passage are dropped; a target may be -1,
            // which expand reports as missing when the step is followed.
            for (const auto& to : step.to) gameFlow_[from->second].push_back({data.passageIndex(to), from->second, &to});
        }
        computeLiveness();
        entered_.assign(data.passages.size(), false);
        // Per step of each passage: bit 1 marks a block that was entered and bit 2 one that was
        // passed by.
        blockSeen_.resize(data.passages.size());
        for (std::size_t p = 0; p < data.passages.size(); ++p) {
            blockSeen_[p].assign(data.passages[p].steps.size(), 0);
        }
    }

    // Seeds one entry per root, expands entries in the order they were found, then judges the
    // graph and fills the report. The report is moved out, so run is called once per Walk.
    WalkReport run() {
        for (const auto& root : setup_.roots) {
            const int p = data_.passageIndex(root);
            // A root that resolves to no passage is reported under the story id read from its key
            // and left out.
            if (p < 0) {
                report_.problems.push_back(storyPrefix(data_.language, TWNPassage::splitKey(root).storyId) +
                                           "the walk begins at \"" + root + "\", which no story holds");
                continue;
            }
            // An empty state leaves every variable that can be open open with all its candidates,
            // and every other variable unset.
            rootEntries_.push_back(entryNode(p, State{}));
        }
        while (!queue_.empty()) {
            // Checked before each expansion; entries still queued when the cap is passed are never
            // expanded.
            if (entries_.size() > maximumStates) {
                report_.problems.push_back(data_.language + ": the walk stopped after " +
                                           std::to_string(entries_.size()) + " states");
                break;
            }
            // Taking from the front expands entries in the order found, so the walk goes
            // breadth-first.
            const int node = queue_.front();
            queue_.pop_front();
            expand(node);
        }
        judge();
        for (std::size_t p = 0; p < blockSeen_.size(); ++p) {
            for (std::size_t s = 0; s < blockSeen_[p].size(); ++s) {
                const auto& step = data_.passages[p].steps[s];
                if (step.kind != Step::Kind::condition) continue;
                // One pair for each conditional block: whether any walk state entered it and
                // whether any passed it by.
                report_.blocks[{data_.passages[p].passage->key, step.element}] = {(blockSeen_[p][s] & 1) != 0,
                                                                                 (blockSeen_[p][s] & 2) != 0};
            }
        }
        for (std::size_t p = 0; p < entered_.size(); ++p) {
            if (entered_[p]) report_.entered.insert(data_.passages[p].passage->key);
        }
        if (setup_.recordPlays) recordDisplays();
        report_.states = entries_.size();
        // Each report field is filled above, so the moved-out report is complete.
        return std::move(report_);
    }

private:
    // A passage entered with a reduced state; entries are deduplicated by entryNode, so each
    // passage and state pair is expanded once.
    struct Entry {
        int passage;
        State state;
        std::vector<int> outcomes;
        // Set by expand to the number of outcomes; judge counts it down as outcomes turn good.
        std::size_t pendingOutcomes = 0;
        bool good = false;
        std::vector<int> reachedFrom;  // outcomes that lead here
    };
    // One way an entry comes out once the unknowns of its automatic switches are chosen; it leads
    // to the entries in next.
    struct OutcomeNode {
        int entry;
        State state;
        std::vector<int> entered;
        std::vector<int> next;  // entries
        // True when the passage is an ending, when its read-more chain left the story, or when a
        // way on leads out of the story.
        bool ending = false;
        bool good = false;
    };

    const Data& data_;
    const WalkSetup& setup_;
    WalkReport report_;
    std::vector<TWNValue> values_;
    std::map<std::string, int> valueByCode_;
    std::vector<std::vector<int>> openCandidates_;  // value ids, by variable
    // Each distinct pair of variable and mask gets an id k, stored in a state slot as -k-1; the
    // first mask made has id 0 and is stored as -1.
    std::map<std::pair<int, std::uint64_t>, int> maskIds_;
    std::vector<std::pair<int, std::uint64_t>> masks_;
    std::vector<bool> incoming_;
    // A bit set per passage of the variables that it or any passage reachable from it tests.
    std::vector<std::vector<std::uint64_t>> live_;
    struct Range {
        bool compared = false;
        std::int64_t lowest = 0;
        std::int64_t highest = 0;
        bool raised = false;
        bool lowered = false;
    };
    std::vector<Range> ranges_;  // of the integer comparisons and counter steps, by variable
    // Cache of condition results keyed by condition index in the upper 32 bits and value id in the
    // lower 32.
    std::unordered_map<std::uint64_t, bool> holds_;
    // Cache of setter results keyed by setter, current value id and source value id.
    std::map<std::tuple<int, int, int>, int> applied_;
    // Maps the byte key of a passage and reduced state to its entry id.
    std::unordered_map<std::string, int> entryByKey_;
    std::vector<Entry> entries_;
    std::vector<OutcomeNode> outcomes_;
    std::deque<int> queue_;
    std::vector<std::vector<std::uint8_t>> blockSeen_;
    std::vector<bool> entered_;  // by passage
    std::vector<std::vector<Way>> gameFlow_;  // the game flow's steps out of each passage
    // Pairs of passage and target key already reported, so that each missing target is reported
    // once for each passage holding it.
    std::set<std::pair<int, std::string>> missingReported_;
    std::set<int> loopsReported_;
    std::vector<int> rootEntries_;

    // Each outcome is a display; it goes on to the outcomes of the entries it
    // leads to.
    void recordDisplays() {
        auto& displays = report_.displays;
        displays.resize(outcomes_.size());
        // The first displays are the outcomes of the root entries, in root order.
        for (const int entry : rootEntries_) {
            for (const int first : entries_[entry].outcomes) report_.firstDisplays.push_back(static_cast<std::size_t>(first));
        }
        for (std::size_t id = 0; id < outcomes_.size(); ++id) {
            for (const int p : outcomes_[id].entered) displays[id].passages.push_back(data_.passages[p].passage->key);
            for (const int entry : outcomes_[id].next) {
                for (const int next : entries_[entry].outcomes) displays[id].next.push_back(static_cast<std::size_t>(next));
            }
            const State& state = entries_[outcomes_[id].entry].state;
            for (const int variable : data_.followed) {
                auto& values = displays[id].followed[data_.variableNames[variable]];
                // An open variable lists every candidate its mask still allows; a known one gives
                // its value, or nullopt when unset.
                if (const auto mask = possible(state, variable)) {
                    const auto& candidates = openCandidates_[variable];
                    for (std::size_t i = 0; i < candidates.size() && i < 64; ++i) {
                        if (*mask >> i & 1) values.push_back(valueOf(candidates[i]));
                    }
                } else {
                    values.push_back(valueOf(currentValue(state, variable)));
                }
            }
        }
    }

    // Turns a value id back into a value, with id 0 as nullopt.
    std::optional<TWNValue> valueOf(int id) const {
        if (id == 0) return std::nullopt;
        return values_[id];
    }

    // Values that give the same asCode text share one id; the first value seen for a code is the
    // one kept.
    int valueId(const std::optional<TWNValue>& value) {
        if (!value) return 0;
        auto [it, added] = valueByCode_.emplace(value->asCode(), static_cast<int>(values_.size()));
        if (added) values_.push_back(*value);
        return it->second;
    }

    // Evaluates the condition with only its own variable in the map, or with an empty map when the
    // value is unset, and caches the result.
    bool holds(int condition, int value) {
        const std::uint64_t key = (static_cast<std::uint64_t>(condition) << 32) | static_cast<std::uint32_t>(value);
        if (auto it = holds_.find(key); it != holds_.end()) return it->second;
        const auto& c = *data_.conditions[condition].condition;
        TWNVariables variables;
        if (value != 0) variables.emplace(c.variableKey, values_[value]);
        const bool result = c.evaluate(variables);
        holds_.emplace(key, result);
        return result;
    }

    // The value of the setter's variable after the setter, by the engine's
    // own rule.
    int applied(int setter, int current, int source) {
        const auto key = std::make_tuple(setter, current, source);
        if (auto it = applied_.find(key); it != applied_.end()) return it->second;
        const auto& info = data_.setters[setter];
        TWNVariables variables;
        if (current != 0) variables.emplace(info.setter->key, values_[current]);
        if (info.source >= 0 && source != 0) variables.emplace(data_.variableNames[info.source], values_[source]);
        variables = info.setter->apply(std::move(variables));
        const auto found = variables.find(info.setter->key);
        int result = 0;
        if (found != variables.end()) {
            TWNValue value = found->second;
            // A counter beyond every comparison made with it, that only ever
            // moves further away, behaves the same from there on: one value
            // stands for all, so that a loop that raises it ends the walk.
            const auto& range = ranges_[info.variable];
            // Example: a counter compared with 3 and 7 that is never lowered; raising 8 gives 9,
            // which is stored as 8, so a loop that keeps raising it meets a state it has seen and
            // stops.
            if (const auto* integer = std::get_if<TWNValue::IntValue>(&value.value());
                integer && integer->value && range.compared) {
                constexpr auto most = std::numeric_limits<std::int64_t>::max();
                constexpr auto least = std::numeric_limits<std::int64_t>::min();
                // The checks against the int64 limits keep the +1 and -1 from overflowing.
                if (!range.lowered && range.highest < most && *integer->value > range.highest + 1) {
                    value = TWNValue::intValue(range.highest + 1);
                }
                if (!range.raised && range.lowest > least && *integer->value < range.lowest - 1) {
                    value = TWNValue::intValue(range.lowest - 1);
                }
            }
            result = valueId(value);
        }
        applied_.emplace(key, result);
        return result;
    }

    // The values worth trying for a variable the program fills: each side of
    // every comparison made with it.
    std::vector<std::optional<TWNValue>> programCandidates(int variable) const {
        std::vector<std::optional<TWNValue>> candidates;
        const bool isTrait = std::find(data_.traitValues.begin(), data_.traitValues.end(), variable) !=
                             data_.traitValues.end();
        for (const int c : data_.conditionsOn[variable]) {
            const TWNValue compared = data_.conditions[c].condition->comparisonValue.orDefault();
            const auto& value = compared.value();
            if (const auto* integer = std::get_if<TWNValue::IntValue>(&value)) {
                for (const std::int64_t step : {-1, 0, 1}) {
                    std::int64_t n = 0;
                    if (__builtin_add_overflow(*integer->value, step, &n)) continue;
                    if (!isTrait || (n >= 0 && n <= 100)) candidates.emplace_back(TWNValue::intValue(n));
                }
            } else if (std::holds_alternative<TWNValue::BoolValue>(value)) {
                candidates.emplace_back(TWNValue::boolValue(true));
                candidates.emplace_back(TWNValue::boolValue(false));
            } else if (const auto* text = std::get_if<TWNValue::StringValue>(&value)) {
                candidates.emplace_back(TWNValue::stringValue(*text->value));
                candidates.emplace_back(TWNValue::stringValue(std::string()));
            }
        }
        return candidates;
    }

    // One candidate for each way the conditions on the variable can come out.
    std::vector<int> distinctCandidates(int variable, const std::vector<std::optional<TWNValue>>& candidates) {
        std::vector<int> result;
        std::set<std::vector<bool>> seen;
        for (const auto& candidate : candidates) {
            const int id = valueId(candidate);
            std::vector<bool> signature;
            for (const int c : data_.conditionsOn[variable]) signature.push_back(holds(c, id));
            if (seen.insert(signature).second) result.push_back(id);
        }
        return result;
    }
    // An open variable's slot holds the candidates still possible (a mask
    // over its candidate values, stored as a negative number); a variable
    // missing from the state that may be open still has all of them.
    bool opens(int variable) const { return incoming_[variable] || data_.filledByProgram[variable]; }

    // Nullopt when the variable has a fixed value, an explicit unset included, or cannot be open;
    // otherwise its mask, where a missing open variable with 3 candidates gives 0b111.
    std::optional<std::uint64_t> possible(const State& state, int variable) const {
        const auto slot = valueIn(state, variable);
        if (slot && *slot >= 0) return std::nullopt;
        if (slot) return masks_[-*slot - 1].second;
        if (!opens(variable)) return std::nullopt;
        const auto count = openCandidates_[variable].size();
        return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
    }

    // Returns the negative slot value of the mask's id, interning the pair of variable and mask on
    // first use.
    int maskSlot(int variable, std::uint64_t mask) {
        auto [it, added] = maskIds_.emplace(std::make_pair(variable, mask), static_cast<int>(masks_.size()));
        if (added) masks_.emplace_back(variable, mask);
        return -it->second - 1;
    }

    // The candidates of the mask on which the condition holds.
    std::uint64_t holding(int condition, int variable, std::uint64_t mask) {
        std::uint64_t result = 0;
        const auto& candidates = openCandidates_[variable];
        for (std::size_t i = 0; i < candidates.size() && i < 64; ++i) {
            if ((mask >> i & 1) && holds(condition, candidates[i])) result |= std::uint64_t{1} << i;
        }
        return result;
    }

    // Only meaningful for a variable that is not open; missing variables read as unset.
    int currentValue(const State& state, int variable) const { return valueIn(state, variable).value_or(0); }

    // Drops the variables that may change between passages, so a passage never reads a stale
    // choice for them.
    void forgetChanging(State& state) const {
        std::erase_if(state, [&](const auto& slot) { return data_.changing[slot.first]; });
    }

    // At a passage entry the walker also forgets the trait values: keeping
    // them from passage to passage would multiply the walk states by every
    // combination of the three, while a passage tests them again anyway.
    void forgetAtEntry(State& state) const {
        std::erase_if(state, [&](const auto& slot) {
            return data_.changing[slot.first] || std::find(data_.traitValues.begin(), data_.traitValues.end(),
                                                           slot.first) != data_.traitValues.end();
        });
    }

    // Which variables some passage reachable from each passage tests.
    void computeLiveness() {
        // Rounds up, so 65 variables take two 64-bit words.
        const std::size_t words = (data_.variableNames.size() + 63) / 64;
        live_.assign(data_.passages.size(), std::vector<std::uint64_t>(words, 0));
        std::vector<std::vector<int>> next(data_.passages.size());
        for (std::size_t p = 0; p < data_.passages.size(); ++p) {
            for (const int v : data_.passages[p].tested) live_[p][v / 64] |= std::uint64_t{1} << (v % 64);
            next[p] = data_.passages[p].next;
            for (const auto& way : gameFlow_[p]) {
                if (way.target >= 0) next[p].push_back(way.target);
            }
        }
        // What a passage's successors test flows back to it, until nothing
        // changes.
        std::vector<std::vector<int>> before(data_.passages.size());
        for (std::size_t p = 0; p < next.size(); ++p) {
            for (const int t : next[p]) before[t].push_back(static_cast<int>(p));
        }
        std::deque<int> work;
        // Every passage starts in the work list, and a passage goes back in whenever its set
        // grows, so the loop stops only when no set changes.
        for (std::size_t p = 0; p < data_.passages.size(); ++p) work.push_back(static_cast<int>(p));
        while (!work.empty()) {
            const int t = work.front();
            work.pop_front();
            for (const int p : before[t]) {
                bool changed = false;
                for (std::size_t w = 0; w < words; ++w) {
                    const auto merged = live_[p][w] | live_[t][w];
                    changed = changed || merged != live_[p][w];
                    live_[p][w] = merged;
                }
                if (changed) work.push_back(p);
            }
        }
    }

    bool liveAt(int passage, int variable) const {
        return (live_[passage][variable / 64] >> (variable % 64)) & 1;
    }

    // Removes the changing variables, the trait values and every variable no reachable passage
    // tests, then looks the rest up by a byte key. States that differ only in such dropped
    // variables share one entry; a new entry is queued.
    int entryNode(int passage, State state) {
        forgetAtEntry(state);
        std::erase_if(state, [&](const auto& slot) { return !liveAt(passage, slot.first); });
        // The key is the raw bytes of the passage id followed by each variable and value pair; as
        // states are sorted, equal states give equal keys.
        std::string key(reinterpret_cast<const char*>(&passage), sizeof passage);
        for (const auto& [variable, value] : state) {
            key.append(reinterpret_cast<const char*>(&variable), sizeof variable);
            key.append(reinterpret_cast<const char*>(&value), sizeof value);
        }
        auto [it, added] = entryByKey_.emplace(std::move(key), static_cast<int>(entries_.size()));
        if (added) {
            entries_.push_back(Entry{passage, std::move(state), {}, 0, false, {}});
            queue_.push_back(it->second);
        }
        return it->second;
    }

    // Only a walk of a single story has leaving passages; in a whole-game walk it is always false.
    bool leavesStory(int passage) const { return setup_.story && data_.storyOf(passage) != *setup_.story; }

    // Entering a passage: its elements in order, then its read-more targets.
    void enter(int passage, State state, int depth, const std::function<void(Outcome)>& sink) {
        forgetChanging(state);
        Outcome start;
        start.state = std::move(state);
        start.entered.push_back(passage);
        runSteps(passage, 0, 0, std::move(start), {}, depth, sink);
    }

    // Runs the steps from index from, with skip counting the blocks still to pass by. At a fork it
    // recurses for one branch and goes on with the other; when the steps are done it continues
    // with the read-more targets.
    void runSteps(int passage, std::size_t from, int skip, Outcome acc, std::vector<int> more, int depth,
                  const std::function<void(Outcome)>& sink) {
        const auto& steps = data_.passages[passage].steps;
        for (std::size_t i = from; i < steps.size(); ++i) {
            const Step& step = steps[i];
            // Counts nested blocks until the matching end; the end that brings skip to 0 is passed
            // by as well. With skip 1, a condition makes it 2, then two ends make it 0, and the
            // step after runs.
            if (skip > 0) {
                if (step.kind == Step::Kind::condition) ++skip;
                else if (step.kind == Step::Kind::blockEnd) --skip;
                continue;
            }
            switch (step.kind) {
                case Step::Kind::condition: {
                    if (!step.steers) {
                        // Only the wording depends on it: the walk passes it by.
                        skip = 1;
                        break;
                    }
                    const int variable = data_.conditions[step.condition].variable;
                    if (const auto mask = possible(acc.state, variable)) {
                        // Both ways when the candidates still possible differ.
                        const std::uint64_t yes = holding(step.condition, variable, *mask);
                        const std::uint64_t no = *mask & ~yes;
                        // The no branch goes on after the condition with skip 1, so it passes the
                        // block; this call then enters the block with the yes mask, and both bits
                        // get set.
                        if (yes != 0 && no != 0) {
                            Outcome other = acc;
                            setIn(other.state, variable, maskSlot(variable, no));
                            blockSeen_[passage][i] |= 2;
                            runSteps(passage, i + 1, 1, std::move(other), more, depth, sink);
                            setIn(acc.state, variable, maskSlot(variable, yes));
                        }
                        blockSeen_[passage][i] |= yes != 0 ? 1 : 2;
                        if (yes == 0) skip = 1;
                        break;
                    }
                    // With a fixed value the condition is decided directly, which takes no fork.
                    const bool entered = holds(step.condition, currentValue(acc.state, variable));
                    blockSeen_[passage][i] |= entered ? 1 : 2;
                    if (!entered) skip = 1;
                    break;
                }
                case Step::Kind::blockEnd:
                    break;
                case Step::Kind::setter: {
                    const auto& info = data_.setters[step.setter];
                    // A trait value is left to the state's own rule, and a setter of a variable
                    // that steers nothing cannot change where a play goes.
                    if (info.setsTraitValue || !data_.steering[info.variable]) break;
                    // A step reads its own value and a copy reads its source, so whichever is open
                    // must be fixed first. When both are open, the own value forks here and the
                    // rerun of the same step forks on the source.
                    const bool needsOwn = info.step && possible(acc.state, info.variable);
                    const bool needsSource = info.source >= 0 && possible(acc.state, info.source);
                    if (needsOwn || needsSource) {
                        forkOn(needsOwn ? info.variable : info.source, acc, [&](Outcome chosen) {
                            runSteps(passage, i, skip, std::move(chosen), more, depth, sink);
                        });
                        // Each forked branch reruns step i with a fixed value and finishes the
                        // passage itself, so this call ends here.
                        return;
                    }
                    // An assignment does not read the value it replaces.
                    const int current = info.step ? currentValue(acc.state, info.variable) : 0;
                    const int value =
                        applied(step.setter, current, info.source >= 0 ? currentValue(acc.state, info.source) : 0);
                    setIn(acc.state, info.variable, value);
                    // A counter step makes the trait value unknown again; removing the slot lets
                    // it become open with all its candidates.
                    if (info.trait >= 0) eraseIn(acc.state, info.trait);
                    break;
                }
                case Step::Kind::answer:
                case Step::Kind::wait:
                    // Collected in order with targets still unchecked; expand reports missing
                    // targets and follows the rest.
                    acc.ways.push_back({step.target, passage, &step.targetKey});
                    break;
                case Step::Kind::readMore:
                    // Read-more targets are entered only after all the passage's steps, in the
                    // order found.
                    more.push_back(static_cast<int>(i));
                    break;
                case Step::Kind::autoSwitch:
                    // Automatic switches are judged after the passage in chooseAuto, which needs
                    // the full list in order.
                    acc.autos.push_back({step.condition, {step.target, passage, &step.targetKey}});
                    break;
            }
        }
        readOn(passage, more, 0, acc, acc.state, std::nullopt, depth, sink);
    }

    // One outcome for each candidate still possible, with that value.
    template <typename Next>
    void forkOn(int variable, const Outcome& acc, Next next) {
        const std::uint64_t mask = *possible(acc.state, variable);
        const auto& candidates = openCandidates_[variable];
        for (std::size_t i = 0; i < candidates.size() && i < 64; ++i) {
            if (!(mask >> i & 1)) continue;
            Outcome chosen = acc;
            setIn(chosen.state, variable, candidates[i]);
            next(std::move(chosen));
        }
    }

    // The read-more targets in order, each entered with the variables the one
    // before left; the last one found gives the rest of the output.
    void readOn(int passage, const std::vector<int>& more, std::size_t index, const Outcome& own, State variables,
                std::optional<Outcome> kept, int depth, const std::function<void(Outcome)>& sink) {
        if (index == more.size()) {
            Outcome result;
            result.state = std::move(variables);
            result.ways = own.ways;
            result.autos = own.autos;
            result.entered = own.entered;
            if (kept) {
                result.ways.insert(result.ways.end(), kept->ways.begin(), kept->ways.end());
                result.autos.insert(result.autos.end(), kept->autos.begin(), kept->autos.end());
                result.entered.insert(result.entered.end(), kept->entered.begin(), kept->entered.end());
                result.left = kept->left;
            }
            sink(std::move(result));
            return;
        }
        const Step& step = data_.passages[passage].steps[more[index]];
        // An unresolved target is reported and skipped, and the next target starts with the same
        // variables.
        if (step.target < 0) {
            noteMissing(passage, step.targetKey);
            readOn(passage, more, index + 1, own, std::move(variables), std::move(kept), depth, sink);
            return;
        }
        // Leaving the story ends the chain at once: later read-more targets are ignored, and the
        // result is marked left.
        if (leavesStory(step.target)) {
            Outcome exit;
            exit.state = variables;
            exit.left = true;
            readOn(passage, {}, 0, own, std::move(variables), std::move(exit), depth, sink);
            return;
        }
        // Past the depth cap the loop is reported once for each passage and this path produces no
        // outcome.
        if (depth >= maximumReadMoreDepth) {
            if (loopsReported_.insert(passage).second) {
                report_.problems.push_back(storyPrefix(data_.language, data_.storyOf(passage)) +
                                           "read-more links loop through '" + data_.passages[passage].name + "'");
            }
            return;
        }
        // The lambda runs while enter is still running, so the references it captures stay valid;
        // each outcome of the target continues the chain at the current depth.
        enter(step.target, std::move(variables), depth + 1, [&](Outcome found) {
            State after = found.state;
            readOn(passage, more, index + 1, own, std::move(after), std::move(found), depth, sink);
        });
    }

    // Names listed in knownUnresolved are silent; any other key is reported once for each pair of
    // passage and key.
    void noteMissing(int passage, const std::string& targetKey) {
        const auto name = TWNPassage::splitKey(targetKey).name;
        if (setup_.knownUnresolved.contains(name)) return;
        if (missingReported_.insert({passage, targetKey}).second) {
            report_.problems.push_back(storyPrefix(data_.language, data_.storyOf(passage)) + "'" +
                                       data_.passages[passage].name + "' links to \"" + targetKey +
                                       "\", which no story holds");
        }
    }

    // The automatic switches after the passage: the first whose condition
    // holds is taken; one on a value that may still change waits for it, so
    // the later ones stay possible meanwhile.
    void chooseAuto(const std::vector<AutoWay>& autos, std::size_t index, State state,
                    const std::function<void(State, const AutoWay*)>& take) {
        for (std::size_t i = index; i < autos.size(); ++i) {
            const int variable = data_.conditions[autos[i].condition].variable;
            // Changing variables were forgotten before this call, so the switch is judged over all
            // the variable's candidates.
            if (data_.changing[variable]) {
                const auto& candidates = openCandidates_[variable];
                if (std::any_of(candidates.begin(), candidates.end(),
                                [&](int value) { return holds(autos[i].condition, value); })) {
                    take(state, &autos[i]);
                }
                continue;
            }
            if (const auto mask = possible(state, variable)) {
                const std::uint64_t yes = holding(autos[i].condition, variable, *mask);
                const std::uint64_t no = *mask & ~yes;
                if (yes != 0 && no != 0) {
                    State other = state;
                    setIn(other, variable, maskSlot(variable, no));
                    chooseAuto(autos, i + 1, std::move(other), take);
                    setIn(state, variable, maskSlot(variable, yes));
                }
                if (yes != 0) {
                    take(std::move(state), &autos[i]);
                    return;
                }
                continue;
            }
            if (holds(autos[i].condition, currentValue(state, variable))) {
                take(std::move(state), &autos[i]);
                return;
            }
        }
        take(std::move(state), nullptr);
    }

    // Runs the passage once from the entry's state and turns each outcome into one or more outcome
    // nodes, one for each way the automatic switches' fixed unknowns go, each linked to the
    // entries its ways on lead to.
    void expand(int node) {
        const int passage = entries_[node].passage;
        std::vector<Outcome> found;
        enter(passage, entries_[node].state, 0, [&](Outcome outcome) { found.push_back(std::move(outcome)); });
        const bool ending = setup_.endings.contains(data_.passages[passage].passage->key);
        for (auto& outcome : found) {
            for (const int p : outcome.entered) entered_[p] = true;
            State afterwards = outcome.state;
            // Changing variables are dropped before the switches are judged, so each switch on
            // them counts as possible rather than decided by a stale value.
            forgetChanging(afterwards);
            // Each way the fixed unknowns of the switches go is its own outcome;
            // the switches waiting for a changing value are ways on in each.
            std::vector<std::pair<State, std::vector<const AutoWay*>>> branches;
            // chooseAuto calls take several times for one branch, once for each waiting switch and
            // once at its end; consecutive calls with an equal state are merged into one branch.
            std::function<void(State, const AutoWay*)> collect = [&](State state, const AutoWay* way) {
                if (branches.empty() || branches.back().first != state) branches.push_back({std::move(state), {}});
                if (way) branches.back().second.push_back(way);
            };
            if (outcome.autos.empty()) branches.push_back({afterwards, {}});
            else chooseAuto(outcome.autos, 0, afterwards, collect);
            for (auto& [state, autos] : branches) {
                const int id = static_cast<int>(outcomes_.size());
                // The node keeps the state after the switch choices, and id stays valid for follow
                // below while it pushes more nodes.
                outcomes_.push_back(OutcomeNode{node, state, outcome.entered, {}, ending || outcome.left, false});
                entries_[node].outcomes.push_back(id);
                auto follow = [&](const Way& way, const State& from) {
                    const int target = way.target;
                    if (target < 0) {
                        noteMissing(way.from, *way.key);
                        return;
                    }
                    // A way out of the story being walked counts as reaching its goal.
                    if (leavesStory(target)) {
                        outcomes_[id].ending = true;
                        return;
                    }
                    // May add and queue a new entry; indices stay valid even when entries_ grows.
                    const int next = entryNode(target, from);
                    outcomes_[id].next.push_back(next);
                    entries_[next].reachedFrom.push_back(id);
                };
                for (const auto& way : outcome.ways) follow(way, state);
                for (const AutoWay* automatic : autos) follow(automatic->way, state);
                // Game flow steps are used only when the passage offers no link and no automatic
                // switch.
                if (outcome.ways.empty() && outcome.autos.empty()) {
                    for (const auto& way : gameFlow_[passage]) follow(way, state);
                }
            }
        }
        // Set only after all outcomes are added, as judge counts down from this number.
        entries_[node].pendingOutcomes = entries_[node].outcomes.size();
    }

    // Gives "unset", the value's text, or for a mask slot the candidates it still allows joined by
    // "|", such as "1|3".
    std::string valueText(int variable, int slot) const {
        if (slot == 0) return "unset";
        if (slot > 0) return values_[slot].asString();
        std::string text;
        const auto mask = masks_[-slot - 1].second;
        const auto& candidates = openCandidates_[variable];
        for (std::size_t i = 0; i < candidates.size() && i < 64; ++i) {
            if (mask >> i & 1) text += (text.empty() ? "" : "|") + valueText(variable, candidates[i]);
        }
        return text;
    }

    // The known values of the variables the entered passages test.
    std::string describe(const State& state, const std::vector<int>& entered) const {
        std::set<int> tested;
        for (const int p : entered) tested.insert(data_.passages[p].tested.begin(), data_.passages[p].tested.end());
        std::string text;
        for (const auto& [variable, value] : state) {
            if (!tested.contains(variable)) continue;
            text += (text.empty() ? " with " : ", ") + data_.variableNames[variable] + "=" + valueText(variable, value);
        }
        return text;
    }

    // Which walk states can still reach an ending: an outcome when one of its
    // ways on can, a passage entry when every way its unknowns go can.
    void judge() {
        std::deque<int> work;
        for (std::size_t o = 0; o < outcomes_.size(); ++o) {
            if (outcomes_[o].ending) {
                outcomes_[o].good = true;
                work.push_back(static_cast<int>(o));
            }
        }
        while (!work.empty()) {
            const int o = work.front();
            work.pop_front();
            Entry& entry = entries_[outcomes_[o].entry];
            // Each outcome is queued at most once, since it is marked good before being pushed, so
            // each decrement stands for a different outcome.
            if (entry.good || --entry.pendingOutcomes > 0) continue;
            entry.good = true;
            for (const int from : entry.reachedFrom) {
                if (!outcomes_[from].good) {
                    outcomes_[from].good = true;
                    work.push_back(from);
                }
            }
        }

        // Dead ends, and the places from which every way on only loops.
        std::vector<bool> towardsDeadEnd(outcomes_.size(), false);
        std::vector<std::vector<int>> outcomesInto(entries_.size());
        for (std::size_t o = 0; o < outcomes_.size(); ++o) {
            for (const int next : outcomes_[o].next) outcomesInto[next].push_back(static_cast<int>(o));
        }
        std::map<int, std::pair<std::string, int>> deadEnds;  // passage -> example, count
        for (std::size_t o = 0; o < outcomes_.size(); ++o) {
            const auto& outcome = outcomes_[o];
            if (outcome.good || !outcome.next.empty()) continue;
            towardsDeadEnd[o] = true;
            work.push_back(static_cast<int>(o));
            const int passage = entries_[outcome.entry].passage;
            auto& entry = deadEnds[passage];
            // The first dead-end outcome of a passage gives the example text; later ones only
            // raise the count.
            if (entry.second++ == 0) entry.first = describe(outcome.state, outcome.entered);
        }
        while (!work.empty()) {
            const int o = work.front();
            work.pop_front();
            for (const int from : outcomesInto[outcomes_[o].entry]) {
                if (!outcomes_[from].good && !towardsDeadEnd[from]) {
                    towardsDeadEnd[from] = true;
                    work.push_back(from);
                }
            }
        }
        std::map<int, int> loops;
        for (std::size_t o = 0; o < outcomes_.size(); ++o) {
            if (!outcomes_[o].good && !towardsDeadEnd[o]) ++loops[entries_[outcomes_[o].entry].passage];
        }
        const std::string goal = setup_.story ? "an exit of the story" : "an ending";
        // A count of 3 adds " (and 2 more states)" to the example.
        for (const auto& [passage, example] : deadEnds) {
            report_.problems.push_back(storyPrefix(data_.language, data_.storyOf(passage)) + "dead end at '" +
                                       data_.passages[passage].name + "'" + example.first +
                                       (example.second > 1 ? " (and " + std::to_string(example.second - 1) +
                                                                 " more states)"
                                                           : ""));
        }
        for (const auto& [passage, count] : loops) {
            report_.problems.push_back(storyPrefix(data_.language, data_.storyOf(passage)) + "no way from '" +
                                       data_.passages[passage].name + "' to " + goal + ": every way on loops (" +
                                       std::to_string(count) + " states)");
        }
    }
};

}  // namespace

// Followed variables are interned first and the trait values next, then passages of stories 0 to
// lastStory; targets are resolved only once every passage is indexed, and findSteering runs last
// over the finished steps.
StoryWalker::StoryWalker(const ExportedStories& exported, const std::set<std::string>& followed) {
    auto data = std::make_unique<Data>();
    for (const auto& name : followed) data->followed.push_back(data->variable(name));
    data->language = exported.language;
    data->exported = &exported;
    for (const auto& trait : traits) data->traitValues.push_back(data->variable(trait.value));

    for (std::int64_t story = 0; story <= lastStory; ++story) {
        for (const auto& passage : exported.story(story)) {
            // The index is taken before the push, so it is the new passage's position.
            data->passageByKey.emplace(passage.key, static_cast<int>(data->passages.size()));
            Data::Passage entry;
            entry.passage = &passage;
            entry.name = TWNPassage::splitKey(passage.key).name;
            data->passages.push_back(std::move(entry));
        }
    }
    // Registers the condition under its variable and returns its index for the step.
    auto addCondition = [&](const TWNCondition& condition) {
        const int variable = data->variable(condition.variableKey);
        data->conditions.push_back({&condition, variable});
        data->conditionsOn[variable].push_back(static_cast<int>(data->conditions.size()) - 1);
        return static_cast<int>(data->conditions.size()) - 1;
    };
    for (auto& entry : data->passages) {
        const auto& elements = entry.passage->logicElements;
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const auto& value = elements[i].value();
            Step step;
            step.element = i;
            if (const auto* c = std::get_if<Element::ConditionalStart>(&value)) {
                step.kind = Step::Kind::condition;
                step.condition = addCondition(c->condition);
            } else if (std::holds_alternative<Element::ConditionalEnd>(value)) {
                step.kind = Step::Kind::blockEnd;
            } else if (const auto* s = std::get_if<Element::VarSetter>(&value)) {
                step.kind = Step::Kind::setter;
                Data::SetterInfo info{&s->setter, data->variable(s->setter.key)};
                info.story = entry.passage->storyId;
                const auto& op = s->setter.setterOperator.value();
                const TWNValue* assigned = nullptr;
                if (const auto* set = std::get_if<Setter::SetTo>(&op)) assigned = &set->value;
                else if (const auto* literal = std::get_if<Setter::SetToLiteral>(&op)) assigned = &literal->value;
                else info.step = true;
                if (assigned) {
                    // A value that names a variable makes that variable the setter's source, read
                    // when the setter runs.
                    if (const auto* key = std::get_if<TWNValue::VariableKeyValue>(&assigned->value());
                        key && key->value) {
                        info.source = data->variable(*key->value);
                    }
                }
                for (std::size_t t = 0; t < std::size(traits); ++t) {
                    if (BKFText::canonicalEquals(s->setter.key, traits[t].value)) info.setsTraitValue = true;
                    if (BKFText::canonicalEquals(s->setter.key, traits[t].up) ||
                        BKFText::canonicalEquals(s->setter.key, traits[t].down)) {
                        info.trait = data->traitValues[t];
                    }
                }
                data->setters.push_back(info);
                step.setter = static_cast<int>(data->setters.size()) - 1;
            } else if (const auto* l = std::get_if<Element::Link>(&value)) {
                const auto& content = l->link.content.value();
                if (std::holds_alternative<TWNLink::Content::Text>(content)) step.kind = Step::Kind::answer;
                else if (std::holds_alternative<TWNLink::Content::WaitMinutes>(content)) step.kind = Step::Kind::wait;
                else if (std::holds_alternative<TWNLink::Content::ReadMore>(content)) step.kind = Step::Kind::readMore;
                else continue;
                step.targetKey = l->link.linkedPassageKey;
            } else if (const auto* a = std::get_if<Element::AutoSwitchIf>(&value)) {
                step.kind = Step::Kind::autoSwitch;
                step.condition = addCondition(a->condition);
                step.targetKey = a->link.linkedPassageKey;
            } else {
                // Every other element kind makes no step, so element indices can skip numbers.
                continue;
            }
            entry.steps.push_back(std::move(step));
        }
    }
    for (auto& entry : data->passages) {
        for (auto& step : entry.steps) {
            // Only link and automatic switch steps have a target key.
            if (step.targetKey.empty()) continue;
            step.target = data->passageIndex(step.targetKey);
            if (step.target >= 0) entry.next.push_back(step.target);
        }
    }
    data->findSteering();
    data_ = std::move(data);
}

StoryWalker::~StoryWalker() = default;

// Each call builds a fresh Walk over the shared data, so walks do not affect one another.
WalkReport StoryWalker::walk(const WalkSetup& setup) const {
    Walk walk(*data_, setup);
    return walk.run();
}

// Passages of the story that links, read-more links and automatic switches in other stories lead
// to; stories below firstStory are not counted as sources.
std::set<std::string> StoryWalker::entriesOf(std::int64_t story) const {
    std::set<std::string> keys;
    for (const auto& passage : data_->passages) {
        const auto from = passage.passage->storyId;
        if (from == story || from < firstStory) continue;
        for (const auto& step : passage.steps) {
            if (step.target >= 0 && data_->storyOf(step.target) == story) {
                keys.insert(data_->passages[step.target].passage->key);
            }
        }
    }
    return keys;
}

// Covers every condition and automatic switch of the story, not only the steering ones.
std::set<std::string> StoryWalker::testedIn(std::int64_t story) const {
    std::set<std::string> names;
    for (const auto& passage : data_->passages) {
        if (passage.passage->storyId != story) continue;
        for (const auto& step : passage.steps) {
            if (step.condition >= 0) names.insert(data_->variableNames[data_->conditions[step.condition].variable]);
        }
    }
    return names;
}

// Each distinct value, by asCode, that setters in other stories from firstStory on assign to the
// variable.
std::vector<std::optional<TWNValue>> StoryWalker::valuesSetOutside(const std::string& variable,
                                                                   std::int64_t story) const {
    std::vector<std::optional<TWNValue>> values;
    std::set<std::string> seen;
    bool raised = false;
    bool lowered = false;
    auto add = [&](const TWNValue& value) {
        if (seen.insert(value.asCode()).second) values.emplace_back(value);
    };
    for (const auto& info : data_->setters) {
        if (info.story == story || info.story < firstStory ||
            !BKFText::canonicalEquals(data_->variableNames[info.variable], variable)) {
            continue;
        }
        const auto& op = info.setter->setterOperator.value();
        if (const auto* set = std::get_if<Setter::SetTo>(&op)) add(set->value);
        else if (const auto* literal = std::get_if<Setter::SetToLiteral>(&op)) add(literal->value);
        else if (std::holds_alternative<Setter::IncreaseByOne>(op)) raised = true;
        else lowered = true;
    }
    // A counter that other stories only step: the value of its first step.
    if (values.empty()) {
        if (raised) add(TWNValue::intValue(1));
        if (lowered) add(TWNValue::intValue(-1));
    }
    return values;
}

// Passages the walk treats specially: story, name, whether the name is a prefix, kind and the
// reason; built once on first call.
const std::vector<WalkException>& walkExceptions() {
    using Kind = WalkException::Kind;
    static const std::vector<WalkException> table{
        {1, "Start", false, Kind::gameFlowEntry, "the first passage of every new game"},
        {1, "DebugStart", false, Kind::debugEntry,
         "the root of the chapter selection; only the debug menu of the main screen switches to it"},
        {1, "Debug", true, Kind::debugPassage, "the chapter selection below \"DebugStart\""},
        {4, "DEBUGSchacht", false, Kind::debugEntry,
         "resets the chapter's variables and starts it; entered only by switching the story to its key"},
        {6, "DEBUG", true, Kind::debugPassage,
         "the chapter's debug entry (\"DEBUGStadt\", reached from the chapter selection) and the passages that "
         "set the variables for it"},
        {9, "DEBUGExhibition", false, Kind::debugPassage, "reached from the chapter selection only"},
        {10, "DEBUGArchive", false, Kind::debugPassage, "reached from the chapter selection only"},
        {11, "DEBUGFlucht", false, Kind::debugEntry, "sets the chapter's variables; no link leads to it"},
        {14, "EndBooked", false, Kind::ending, "the game flow switches here when the trip stays booked"},
        {14, "EndCanceled", false, Kind::ending, "the game flow switches here when the player cancelled the trip"},
        {10, "Erklär es mir noch mal", false, Kind::neverEntered,
         "the only answer to it stands in a block on \"$didExplainHowItWorks\" not being true, and the one passage "
         "before it sets that variable to true first"},
    };
    return table;
}

// Moves between passages made by the program rather than by links; expand follows them only from
// outcomes with no link or switch.
const std::vector<GameFlowStep>& gameFlowSteps() {
    static const std::vector<GameFlowStep> steps{
        // "InitialVariableValues" ends with a command the program does not
        // run; the chat begins when the player leaves the start sequence.
        {"Start§§§1", {"Drück mich!§§§0"}},
        // The last passage offers no link: the end of the game switches to
        // one of the two end passages.
        {"Last§§§14", {"EndBooked§§§0", "EndCanceled§§§0"}},
    };
    return steps;
}

namespace {

std::string nameOf(const TWNPassage& passage) {
    return TWNPassage::splitKey(passage.key).name;
}

// A prefix entry matches every passage of its story whose name starts with it.
bool matches(const WalkException& exception, const TWNPassage& passage) {
    if (passage.storyId != exception.story) return false;
    const auto name = nameOf(passage);
    return exception.prefix ? startsWith(name, exception.name) : name == exception.name;
}

// The exception a passage falls under, if any.
const WalkException* exceptionFor(const TWNPassage& passage) {
    const WalkException* found = nullptr;
    for (const auto& exception : walkExceptions()) {
        // An exact entry replaces any earlier match, while a prefix entry counts only when nothing
        // matched before it.
        if (matches(exception, passage) && (!found || !exception.prefix)) found = &exception;
    }
    return found;
}

std::vector<std::string> keysOf(WalkException::Kind kind) {
    std::vector<std::string> keys;
    for (const auto& exception : walkExceptions()) {
        // Prefix entries name no single passage, so they give no key.
        if (exception.kind == kind && !exception.prefix) {
            keys.push_back(TWNPassage::composeKey(exception.name, exception.story));
        }
    }
    return keys;
}

// Union of the unresolved names of all outlines, which noteMissing leaves unreported.
std::set<std::string> knownUnresolved(const std::vector<outline::StoryOutline>& outlines) {
    std::set<std::string> names;
    for (const auto& outline : outlines) names.insert(outline.unresolved.begin(), outline.unresolved.end());
    return names;
}

WalkSetup baseSetup(const std::vector<outline::StoryOutline>& outlines) {
    WalkSetup setup;
    setup.gameFlow = gameFlowSteps();
    const auto endings = keysOf(WalkException::Kind::ending);
    setup.endings.insert(endings.begin(), endings.end());
    setup.knownUnresolved = knownUnresolved(outlines);
    return setup;
}

void append(Problems& problems, const Problems& more) {
    problems.insert(problems.end(), more.begin(), more.end());
}

}  // namespace

// Reports exception entries whose story holds no passage they match, and game flow keys, both the
// from and to keys, that resolve to no passage.
Problems checkWalkExceptions(const ExportedStories& exported) {
    Problems problems;
    for (const auto& exception : walkExceptions()) {
        const auto& passages = exported.story(exception.story);
        if (std::none_of(passages.begin(), passages.end(),
                         [&](const TWNPassage& passage) { return matches(exception, passage); })) {
            problems.push_back(storyPrefix(exported.language, exception.story) + "the walk's exception names " +
                               (exception.prefix ? "passages beginning '" : "the passage '") + exception.name +
                               "', which the story does not hold");
        }
    }
    for (const auto& step : gameFlowSteps()) {
        for (const auto& key : [&] {
                 auto keys = step.to;
                 keys.push_back(step.from);
                 return keys;
             }()) {
            if (!exported.resolve(key)) {
                problems.push_back(exported.language + ": the game flow moves through \"" + key +
                                   "\", which no story holds");
            }
        }
    }
    return problems;
}

WalkSetup wholeGameSetup(const std::vector<outline::StoryOutline>& outlines) {
    WalkSetup game = baseSetup(outlines);
    game.roots = keysOf(WalkException::Kind::gameFlowEntry);
    return game;
}

// Walks once from the game start and once from the debug entries, then reports every passage of
// stories 1 to 14 the game walk never entered. Debug passages are reported only when the debug
// walk missed them too, and passages marked as never entered are not reported.
Problems walkWholeGame(const ExportedStories& exported, const std::vector<outline::StoryOutline>& outlines,
                       std::size_t* states) {
    // No followed variables: only links, switches and the variables they need steer the walk.
    const StoryWalker walker(exported);
    Problems problems;

    const WalkSetup game = wholeGameSetup(outlines);
    const auto played = walker.walk(game);
    append(problems, played.problems);

    WalkSetup debug = baseSetup(outlines);
    debug.roots = keysOf(WalkException::Kind::debugEntry);
    const auto debugged = walker.walk(debug);
    append(problems, debugged.problems);
    if (states) *states = played.states + debugged.states;

    for (std::int64_t story = firstStory; story <= lastStory; ++story) {
        for (const auto& passage : exported.story(story)) {
            if (played.entered.contains(passage.key)) continue;
            const auto* exception = exceptionFor(passage);
            // The endings and the start are reached from the start too.
            if (!exception || exception->kind == WalkException::Kind::ending ||
                exception->kind == WalkException::Kind::gameFlowEntry) {
                problems.push_back(storyPrefix(exported.language, story) + "passage '" + nameOf(passage) +
                                   "' is reached by no play from \"Start§§§1\"");
            } else if ((exception->kind == WalkException::Kind::debugEntry ||
                        exception->kind == WalkException::Kind::debugPassage) &&
                       !debugged.entered.contains(passage.key)) {
                problems.push_back(storyPrefix(exported.language, story) + "passage '" + nameOf(passage) +
                                   "' is reached neither from \"Start§§§1\" nor from the debug entries");
            }
        }
    }
    return problems;
}

// Walks each of stories 2 to 14 on its own, ending where a way leaves it. Variables the story
// tests start with the values other stories assign, so each story is checked against what it can
// be handed.
Problems walkEachStory(const ExportedStories& exported, const std::vector<outline::StoryOutline>& outlines,
                       std::size_t* states) {
    const StoryWalker walker(exported);
    Problems problems;
    if (states) *states = 0;
    for (std::int64_t story = 2; story <= lastStory; ++story) {
        WalkSetup setup = baseSetup(outlines);
        // With story set, leavesStory makes each way out of the story count as reaching its goal.
        setup.story = story;
        // Its entries: what links of other stories and the game flow lead to,
        // and its debug entries.
        std::set<std::string> entries = walker.entriesOf(story);
        for (const auto& step : gameFlowSteps()) {
            for (const auto& to : step.to) {
                if (const auto* target = exported.resolve(to); target && target->storyId == story) {
                    entries.insert(target->key);
                }
            }
        }
        for (const auto& key : keysOf(WalkException::Kind::debugEntry)) {
            if (TWNPassage::splitKey(key).storyId == story) entries.insert(key);
        }
        // A story nothing leads into is reported and not walked.
        if (entries.empty()) {
            problems.push_back(storyPrefix(exported.language, story) + "no other story leads into it");
            continue;
        }
        setup.roots.assign(entries.begin(), entries.end());
        for (const auto& variable : walker.testedIn(story)) {
            auto values = walker.valuesSetOutside(variable, story);
            if (values.empty()) continue;
            // Unset goes first: if other stories set $x to 1 or 2, the candidates are unset, 1 and
            // 2, before distinctCandidates merges those the conditions cannot tell apart.
            values.insert(values.begin(), std::nullopt);
            setup.incoming.emplace(variable, std::move(values));
        }
        const auto report = walker.walk(setup);
        append(problems, report.problems);
        if (states) *states += report.states;
    }
    return problems;
}

}  // namespace content_check
