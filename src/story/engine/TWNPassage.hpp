#pragma once
// A passage of the story graph: the logic elements its markup was parsed
// into, with its key, tags, id and story id; what evaluating it shows
// (output elements); passage keys; the markup parser and the evaluator.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "story/engine/TWNCondition.hpp"
#include "story/engine/TWNLink.hpp"
#include "story/engine/TWNOutputElement.hpp"
#include "story/engine/TWNValue.hpp"
#include "story/engine/TWNVarSetter.hpp"
#include "platform/PlistFwd.hpp"
#include "utilities/BKFSerializableFwd.hpp"

namespace pugi {
class xml_node;
}  // namespace pugi

class TWNPassage {
public:
    /// What the markup says, in reading order.
    class LogicElement {
    public:
        struct Text { std::string text; };
        struct Variable { std::string name; };
        struct ConditionalStart { TWNCondition condition; };
        struct VarSetter { TWNVarSetter setter; };
        struct Link { TWNLink link; };
        struct Image { std::string fileName; std::string subtitle; };
        struct Source { std::string text; };
        struct DelaySeconds { double seconds = 0; };
        struct AutoSwitchIf { TWNCondition condition; TWNLink link; };
        struct Command { std::string name; std::optional<TWNValue> value; };
        struct SoundEffect { std::string fileName; std::string subtitle; };
        struct Music { std::string fileName; std::string subtitle; };
        struct NewLine {};
        struct ConditionalEnd {};
        struct Empty {};
        using Case = std::variant<Text, Variable, ConditionalStart, VarSetter, Link, Image, Source, DelaySeconds,
                                  AutoSwitchIf, Command, SoundEffect, Music, NewLine, ConditionalEnd, Empty>;

        LogicElement() : case_(Empty{}) {}
        explicit LogicElement(Case c) : case_(std::move(c)) {}

        static LogicElement text(std::string t) { return LogicElement(Text{std::move(t)}); }
        static LogicElement variable(std::string n) { return LogicElement(Variable{std::move(n)}); }
        static LogicElement conditionalStart(TWNCondition c) { return LogicElement(ConditionalStart{std::move(c)}); }
        static LogicElement varSetter(TWNVarSetter s) { return LogicElement(VarSetter{std::move(s)}); }
        static LogicElement link(TWNLink l) { return LogicElement(Link{std::move(l)}); }
        static LogicElement image(std::string f, std::string s) { return LogicElement(Image{std::move(f), std::move(s)}); }
        static LogicElement source(std::string t) { return LogicElement(Source{std::move(t)}); }
        static LogicElement delaySeconds(double d) { return LogicElement(DelaySeconds{d}); }
        static LogicElement autoSwitchIf(TWNCondition c, TWNLink l) {
            return LogicElement(AutoSwitchIf{std::move(c), std::move(l)});
        }
        static LogicElement command(std::string n, std::optional<TWNValue> v) {
            return LogicElement(Command{std::move(n), std::move(v)});
        }
        static LogicElement soundEffect(std::string f, std::string s) {
            return LogicElement(SoundEffect{std::move(f), std::move(s)});
        }
        static LogicElement music(std::string f, std::string s) { return LogicElement(Music{std::move(f), std::move(s)}); }
        static LogicElement newLine() { return LogicElement(NewLine{}); }
        static LogicElement conditionalEnd() { return LogicElement(ConditionalEnd{}); }
        static LogicElement empty() { return LogicElement(Empty{}); }

        const Case& value() const { return case_; }

        /// The source form, e.g. TWNPassage::LogicElement::text("Hi"). While
        /// the source printer prints, a delay of -1 in the second language
        /// takes the delay printed for the first.
        std::string asCode() const;
        /// The short form by which the printer pairs the elements of the two
        /// language versions of a passage.
        std::string transcriptionSignature() const;

        /// Equal when their source forms are equal (delays compare by number).
        bool operator==(const LogicElement& other) const;

    private:
        Case case_;
    };

    /// What evaluation produces for the chat.
    using OutputElement = TWNOutputElement;

    /// The result of an evaluation: what to show, and the story variables
    /// after the passage.
    struct OutputData {
        std::vector<OutputElement> outputElements;
        TWNVariables dict;

        /// This output followed by the output of the passage entered next
        /// (read-more): this output's read-more links are dropped and the
        /// next passage's variables are kept. Nothing next: unchanged.
        OutputData appending(const std::optional<OutputData>& other) const;
    };

    enum class SourceLineType {
        text, conditional, varSetter, link, image, delaySeconds, newLine, conditionalStart, conditionalEnd,
        autoSwitchIf, command, music, soundEffect,
    };

    /// A piece of passage text and what kind of markup it is.
    struct SourceLine {
        std::string source;
        SourceLineType type = SourceLineType::text;
        bool operator==(const SourceLine&) const = default;
    };

    enum class ParseError { passageKeyIsMissing, invalidXML };

    struct SplitKey {
        std::string name;
        std::int64_t storyId = 0;
    };
    /// A split key whose name lies in the key it was split from.
    struct SplitKeyView {
        std::string_view name;
        std::int64_t storyId = 0;
    };

    /// Conditional blocks nested deeper than this are kept as a start and an
    /// end without their contents.
    static constexpr int maximumBlockDepth = 32;

    std::vector<LogicElement> logicElements;
    std::string key;
    std::vector<std::string> tags;
    std::int64_t id = 0;
    std::int64_t storyId = 0;

    TWNPassage() = default;
    TWNPassage(std::vector<LogicElement> logicElements, std::string key, std::vector<std::string> tags,
               std::int64_t id, std::int64_t storyId)
        : logicElements(std::move(logicElements)), key(std::move(key)), tags(std::move(tags)), id(id), storyId(storyId) {}

    // Passage keys: the name, "§§§" and the story id in decimal.
    static std::string composeKey(std::string_view name, std::int64_t storyId);
    static SplitKey splitKey(const std::string& key);
    static SplitKeyView splitKeyView(std::string_view key);

    /// Reads one passage element of a story export ("name", "tags", "pid"
    /// and the markup as its text). Throws ParseError::passageKeyIsMissing.
    static TWNPassage parse(const pugi::xml_node& xmlElement, std::int64_t storyId);
    /// As `parse`, giving nothing instead of throwing.
    static std::optional<TWNPassage> fromXmlElement(const pugi::xml_node& xmlElement, std::int64_t storyId);

    /// The whole markup parser: passage text to logic elements.
    static std::vector<LogicElement> parseText(const std::string& text, std::int64_t storyId);
    /// The cutting step: the text as source lines, in text order.
    static std::vector<SourceLine> sourceLines(const std::string& text);
    /// The source lines of one conditional block: its start, its contents,
    /// its end.
    static std::vector<SourceLine> conditionalBlockLines(const std::string& block);
    /// The text and variable elements of one run of text.
    static std::vector<LogicElement> textElements(std::string_view text);
    static std::vector<LogicElement> conditionalStartElements(std::string_view text);
    static std::vector<LogicElement> autoSwitchIfElements(std::string_view line, std::int64_t storyId);
    static std::vector<LogicElement> commandElements(std::string_view line);

    /// The passage's logic elements against the story variables, for one
    /// language ("DE" or "EN"): what the chat shows, and the variables after
    /// the passage's setters.
    OutputData evaluate(const TWNVariables& values, const std::string& language) const;
    /// The text with its inline variables filled in.
    static std::string resolvingVariables(const std::string& text, const TWNVariables& values,
                                          const std::string& language);

    /// The source form, e.g. TWNPassage({...}, "Start§§§1", {}, 1, 1).
    std::string asCode() const;

    bool operator==(const TWNPassage& other) const;
};
