// qlm_story_printer: prints the built-in stories as C++.
//
//   qlm_story_printer --german export-DE.html --english export-EN.html --output DIR
//
// Reads both Twine exports, prints the German story first and the English
// one after it (the English version takes the wait minutes and delay
// seconds it leaves open from the German one, and differences between the
// two are reported), and writes one source per story and language,
// DIR/passageForKeyInStory<n>WithLanguage<L>.cpp for the stories 0 to 14.
// A file whose text is unchanged is not written again.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/SettingsStore.hpp"
#include "story/state/TWNStory.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int builtInStoryCount = 15;

std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool writeIfChanged(const fs::path& path, const std::string& text) {
    if (readFile(path) == text) return true;
    const fs::path temporary = fs::path(path) += ".partial";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
        if (!file) return false;
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    return !error;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

std::string_view withoutIndentation(const std::string& line) {
    std::string_view view(line);
    view.remove_prefix(std::min(view.find_first_not_of(' '), view.size()));
    return view;
}

// The printed block of one language, cut into its story functions by story
// number, with its start and end marker lines.
struct LanguageBlock {
    std::string startMarker;
    std::string endMarker;
    std::map<int, std::string> functions;
};

LanguageBlock cutBlock(const std::string& printed) {
    const std::string functionStart = "static std::optional<TWNPassage> passageForKeyInStory";
    LanguageBlock block;
    int current = -1;
    for (const auto& line : splitLines(printed)) {
        const std::string_view bare = withoutIndentation(line);
        if (bare.starts_with("//§§§START_")) {
            block.startMarker = line;
            continue;
        }
        if (bare.starts_with("//§§§END_")) {
            block.endMarker = line;
            current = -1;
            continue;
        }
        if (bare.starts_with(functionStart)) current = std::atoi(std::string(bare.substr(functionStart.size())).c_str());
        if (current >= 0) block.functions[current] += line + "\n";
    }
    return block;
}

std::string contentSource(const LanguageBlock& block, int story, const std::string& language,
                          const std::string& exportName) {
    const std::string function = "passageForKeyInStory" + std::to_string(story) + "WithLanguage" + language;
    auto found = block.functions.find(story);
    std::string text;
    text += "// Printed by qlm_story_printer from " + exportName + ". Do not edit.\n";
    text += "#include \"story/content/TWNPrebuiltStoryContent.hpp\"\n\n";
    text += "namespace {\n\n";
    text += block.startMarker + "\n";
    text += found != block.functions.end() ? found->second : std::string();
    text += block.endMarker + "\n\n";
    text += "}  // namespace\n\n";
    text += "std::optional<TWNPassage> TWNPrebuiltStoryContent::" + function + "(const std::string& key) {\n";
    text += "    return ::" + function + "(key);\n";
    text += "}\n";
    return text;
}

int usage() {
    std::fputs("usage: qlm_story_printer --german <export> --english <export> --output <folder>\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options;
    for (int i = 1; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
    if (argc != 7 || !options.count("--german") || !options.count("--english") || !options.count("--output"))
        return usage();

    const std::vector<std::pair<std::string, fs::path>> exports{{"DE", options["--german"]},
                                                                 {"EN", options["--english"]}};
    const fs::path output = options["--output"];
    std::error_code error;
    fs::create_directories(output, error);
    if (error) {
        std::fprintf(stderr, "qlm_story_printer: cannot create %s: %s\n", output.c_str(), error.message().c_str());
        return 1;
    }

    // The printing state (what the German pass leaves for the English one)
    // lives in the settings service; the printer's own is kept in memory.
    platform::SettingsStore settings;
    GeneralPersistence::install(GeneralPersistence::create(settings));

    // German first: the English pass takes values from it.
    for (const auto& [language, path] : exports) {
        const auto source = readFile(path);
        if (!source) {
            std::fprintf(stderr, "qlm_story_printer: cannot read %s\n", path.c_str());
            return 1;
        }
        const TWNStory story = TWNStory::fromSource(*source, language);
        const LanguageBlock block = cutBlock(story.prebuiltStoryCode({language}, true));
        for (int n = 0; n < builtInStoryCount; ++n) {
            const fs::path file = output / ("passageForKeyInStory" + std::to_string(n) + "WithLanguage" + language + ".cpp");
            if (!writeIfChanged(file, contentSource(block, n, language, path.filename().string()))) {
                std::fprintf(stderr, "qlm_story_printer: cannot write %s\n", file.c_str());
                return 1;
            }
        }
    }
    return 0;
}
