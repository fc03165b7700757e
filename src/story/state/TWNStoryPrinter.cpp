// The story source printer: the C++ source of the built-in content, printed
// from a loaded story. Each language version is printed by its own call on
// its own story, German first: the German pass records its passages (and,
// through the source forms of links and delays, its wait minutes and delay
// seconds) for the English pass, which compares against them and fills in
// the values the English version leaves open.

#include <algorithm>
#include <variant>

#include "platform/Console.hpp"
#include "story/state/TWNStory.hpp"
#include "utilities/BKFText.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace {

// Even with fewer stories, at least this many per-story functions are printed per language.
constexpr int minimumStoryFunctionCount = 20;

// Keeps only elements with a nonempty transcription signature, which both the comparison and the
// recording test use; the pointers are valid only while the passage is.
std::vector<const TWNPassage::LogicElement*> filteredElements(const TWNPassage& passage) {
    std::vector<const TWNPassage::LogicElement*> result;
    for (const auto& element : passage.logicElements)
        if (!element.transcriptionSignature().empty()) result.push_back(&element);
    return result;
}

// The readable form of an element in the console report.
std::string describe(const TWNPassage::LogicElement& element) {
    if (const auto* text = std::get_if<TWNPassage::LogicElement::Text>(&element.value()))
        return "text(" + BKFText::codeLiteral(text->text) + ")";
    if (const auto* delay = std::get_if<TWNPassage::LogicElement::DelaySeconds>(&element.value()))
        return "delaySeconds(" + BKFText::codeDouble(delay->seconds) + ")";
    return element.transcriptionSignature();
}

// Waits are recognised by the prefix of their signature.
bool isWaitSignature(const std::string& signature) { return signature.starts_with("wait:"); }

// The German and the English wait of the same link, where the English
// version leaves the minutes to the German one.
bool englishWaitTakesGermanMinutes(const std::string& german, const std::string& english) {
    // A "-1.0" ending on the English wait marks minutes left open; when the German wait has its
    // own value, the two count as matching.
    return isWaitSignature(german) && isWaitSignature(english) && english.ends_with("-1.0") &&
           !german.ends_with("-1.0");
}

void reportDifferences() {
    const auto& german = TWNStory::passagesDE();
    const auto& english = TWNStory::passagesEN();
    // Nothing is compared until an English pass has recorded passages; German passages without an
    // English counterpart are skipped.
    if (!english.empty()) {
        for (const auto& [key, germanPassage] : german) {
            auto match = english.find(key);
            if (match == english.end()) continue;
            const auto germanElements = filteredElements(germanPassage);
            const auto englishElements = filteredElements(match->second);
            for (std::size_t i = 0; i < germanElements.size(); ++i) {
                if (germanElements.size() != englishElements.size()) {
                    platform::console(germanPassage.key + " : Different element count!\n");
                    continue;
                }
                const std::string germanSignature = germanElements[i]->transcriptionSignature();
                const std::string englishSignature = englishElements[i]->transcriptionSignature();
                if (germanSignature == englishSignature ||
                    englishWaitTakesGermanMinutes(germanSignature, englishSignature))
                    continue;
                platform::console(germanPassage.key + " : \n " + describe(*germanElements[i]) + " \n\u2260\n " +
                                  describe(*englishElements[i]) + " \n");
                platform::console("");
            }
        }
    }
    platform::console("");
}

}  // namespace

TWNPassageTable& TWNStory::passagesDE() {
    static TWNPassageTable table;
    return table;
}

TWNPassageTable& TWNStory::passagesEN() {
    static TWNPassageTable table;
    return table;
}

// Every brace counts, also braces inside printed string literals. A line is indented by the
// smaller of the levels before and after it, so a closing line moves out: "}" at level 2 leaves
// level 1 and gets 4 spaces, while "if (x) {" at level 1 also gets 4 spaces and leaves level 2.
int TWNStory::appendCodeLine(const std::string& line, std::vector<std::string>& lines, int level) {
    int after = level;
    for (const char c : line) {
        if (c == '{') ++after;
        else if (c == '}') --after;
    }
    // Unbalanced closing braces in a printed text stop at the outermost level.
    after = std::max(after, 0);
    const int indentation = std::min(level, after);
    lines.push_back(std::string(static_cast<std::size_t>(indentation) * 4, ' ') + line);
    return after;
}

std::string TWNStory::prebuiltStoryCode(const std::vector<std::string>& languages, bool storyFunctionsOnly) const {
    auto& persistence = GeneralPersistence::shared();
    std::vector<std::string> lines;
    int level = 0;
    auto print = [&](const std::string& line) { level = appendCodeLine(line, lines, level); };

    // The story count is the largest storyId plus one: ids 0 to 3 give 4, and an empty table gives
    // 1.
    std::int64_t storyCount = 1;
    if (!passages.empty()) {
        std::int64_t largest = std::numeric_limits<std::int64_t>::min();
        for (const auto& [key, passage] : passages) largest = std::max(largest, passage.storyId);
        storyCount = largest + 1;
    }
    // Example: 4 stories still print 20 functions per language, but the printed dispatch switch
    // reaches only cases 0 to 3.
    const std::int64_t functionCount = std::max<std::int64_t>(storyCount, minimumStoryFunctionCount);
    const std::string count = std::to_string(storyCount);
    const std::string optionalPassage = "static std::optional<TWNPassage> ";

    // The enclosing struct and the dispatch functions are printed only for the full source;
    // storyFunctionsOnly keeps just the marked per-language blocks.
    if (!storyFunctionsOnly) {
        print("#include \"story/state/TWNPrebuiltStory.hpp\"");
        print("");
        print("struct TWNPrebuiltStory {");
        print("");
        print("private: static std::int64_t storyCount() {return " + count + ";}");
        print("");
        print("public: " + optionalPassage +
              "passageForKeyInAnyStory(const std::string& key, std::int64_t storyId, "
              "const std::string& language = \"EN\") {");
        // The printed lookup tries the given story first, then the later ones, then the earlier
        // ones.
        print("if (auto passage = passageForKey(key, storyId, language)) {return passage;}");
        print("if (storyId < storyCount() - 1) {");
        print("for (std::int64_t i = storyId + 1; i < storyCount(); ++i) {");
        print("if (auto passage = passageForKey(key, i, language)) {return passage;}");
        print("}");
        print("}");
        print("for (std::int64_t i = 0; i < storyId; ++i) {");
        print("if (auto passage = passageForKey(key, i, language)) {return passage;}");
        print("}");
        print("return std::nullopt;");
        print("}");
        print("private: " + optionalPassage +
              "passageForKey(const std::string& key, std::int64_t storyId, "
              "const std::string& language = \"EN\") {");
        print("{");
        for (const auto& code : languages)
            print("if (language == " + BKFText::codeLiteral(code) + ") {return passageForLanguage" + code +
                  "ForKey(key, storyId);}");
        print("return std::nullopt;");
        print("}");
        print("}");
        for (const auto& code : languages) {
            print(optionalPassage + "passageForLanguage" + code +
                  "ForKey(const std::string& key, std::int64_t storyId) {");
            print("switch (storyId) {");
            for (std::int64_t n = 0; n < storyCount; ++n)
                print("case " + std::to_string(n) + ": return passageForKeyInStory" + std::to_string(n) +
                      "WithLanguage" + code + "(key);");
            print("default: return std::nullopt;");
            print("}");
            print("}");
        }
    }

    // Each passage's story number, from its key, worked out once.
    std::vector<std::pair<const TWNPassage*, std::int64_t>> byStory;
    byStory.reserve(passages.size());
    for (const auto& [key, passage] : passages)
        byStory.emplace_back(&passage, TWNPassage::splitKey(passage.key).storyId);

    for (const auto& code : languages) {
        // The shared persistence is told which language is being printed before any passage is
        // turned into code.
        persistence.parsingLanguage = code;
        print("//§§§START_" + code + "§§§" + count + "§§§");
        const bool onlyEnglish = code == "EN" && languages.size() == 1;
        // The German pass always records. The English record is refreshed only when English is the
        // only language printed, so a German pass compares against the passages of an earlier
        // English-only pass.
        if (code == "DE") passagesDE().clear();
        if (onlyEnglish) passagesEN().clear();
        if (code == "DE" || onlyEnglish) {
            auto& recorded = code == "DE" ? passagesDE() : passagesEN();
            for (const auto& [key, passage] : passages)
                if (!filteredElements(passage).empty()) recorded.insert_or_assign(key, passage);
        }
        // Runs on every language pass, so a console report follows each recording.
        reportDifferences();

        // Only the first language gets passage bodies; the other languages' functions are printed
        // returning nothing.
        const bool printsPassages = code == languages.front();
        for (std::int64_t n = 0; n < functionCount; ++n) {
            const std::string number = std::to_string(n);
            print(optionalPassage + "passageForKeyInStory" + number + "WithLanguage" + code +
                  "([[maybe_unused]] const std::string& key) {");
            if (printsPassages) {
                // The first printed branch tests the probe against a fixed marker and gives no
                // passage; the passage branches follow it as an else-if chain.
                print("if (const TWNPassageKeyProbe probe(key + \"§§§" + number + "\"); probe == \"---\") "
                      "{return std::nullopt;}");
                for (const auto& [passage, storyNumber] : byStory) {
                    persistence.parsingCurrentPassageKey = passage->key;
                    if (storyNumber != n) continue;
                    // Passages are matched by their table key, the composed form, so canonically
                    // equivalent keys find the same printed passage as in the table.
                    print("else if (probe == " + BKFText::codeLiteral(tableKey(passage->key)) + ") { return " +
                          passage->asCode() + ";}");
                }
            }
            print("return std::nullopt;");
            print("}");
        }
        print("//§§§END_" + code + "§§§");
    }

    if (!storyFunctionsOnly) {
        print("");
        print("public: static TWNStory story() {");
        print("");
        // The printed story carries only the first passage key, with an empty current key, table
        // and variables and zero links followed.
        print("return TWNStory(" + BKFText::codeLiteral(firstPassageKey) +
              ", \"\", TWNPassageTable(), TWNVariables(), {}, 0);");
        print("}");
        print("};");
    }

    std::string text;
    // Lines are joined with newlines, with no newline after the last one.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text.push_back('\n');
        text += lines[i];
    }
    return text;
}

// Prints English only, so this pass also refreshes the recorded English passages.
std::string TWNStory::asCode() const { return prebuiltStoryCode({"EN"}, false); }
