// The outline of one story (content/outline/storyNN.txt): the structure the
// two Twine exports must have, whatever their wording. The format is
// described in content/README.md.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace outline {

// A malformed outline line; the message names the file and line.
class OutlineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline const std::vector<std::string>& languages() {
    static const std::vector<std::string> all{"DE", "EN"};
    return all;
}

struct Element {
    enum class Kind {
        text,          // "text"
        variable,      // "var $name"
        newLine,       // "nl"
        condition,     // "if <condition>"
        conditionEnd,  // "end"
        setter,        // "set <setter>"
        answerLink,    // "link -> Target"
        waitLink,      // "wait 20 -> Target"
        readMoreLink,  // "more -> Target"
        autoSwitch,    // "auto <condition> -> Target"
        delay,         // "delay 2.5"
        image,         // "image file.png"
        sound,         // "sound file"
        music,         // "music file"
        command,       // "cmd Name [value]"
    };

    Kind kind = Kind::text;
    // "DE" or "EN" when the line stands in that language's export only.
    std::optional<std::string> onlyIn;
    // The variable name, the condition or setter markup, the link target's
    // passage name, the file name or the command name.
    std::string argument;
    // The condition of an automatic switch; the value markup of a command
    // (empty: the command has no value).
    std::string detail;
    // Wait minutes or delay seconds.
    double number = 0;
    int line = 0;

    bool standsIn(const std::string& language) const { return !onlyIn || *onlyIn == language; }
};

// The outline word of an element kind ("text", "var", "nl", …), as census
// lines name them.
std::string word(Element::Kind kind);

struct Passage {
    std::string name;
    std::optional<std::string> onlyIn;
    std::map<std::string, std::int64_t> pidByLanguage;  // "DE" and "EN"
    std::vector<Element> elements;
    int line = 0;

    bool standsIn(const std::string& language) const { return !onlyIn || *onlyIn == language; }
    std::vector<Element> elementsIn(const std::string& language) const;
};

// The words of a census line that state the size of the texts rather than a
// count of elements: the totals of all texts in UTF-8 bytes and in
// characters (code points), and the shortest and longest text in each unit.
const std::vector<std::string>& textSizeWords();

struct Census {
    std::string language;
    std::map<std::string, std::int64_t> totals;  // element word or "passages" -> total
    std::map<std::string, std::int64_t> sizes;   // a text size word -> its value
    int line = 0;
};

struct StoryOutline {
    std::filesystem::path file;
    std::int64_t story = -1;
    std::vector<Census> census;
    std::vector<Passage> passages;
    // Link targets the story's description leaves without a passage.
    std::vector<std::string> unresolved;

    std::vector<const Passage*> passagesIn(const std::string& language) const;
};

// The text without the blanks, tabs and carriage returns around it.
std::string trimmed(const std::string& s);

// Reads an outline from its text; `file` only names it in error messages.
StoryOutline parseOutline(const std::string& text, const std::filesystem::path& file);
StoryOutline readOutline(const std::filesystem::path& file);

// Every content/outline/storyNN.txt below `outlineDir`, by story number.
std::vector<std::filesystem::path> outlineFiles(const std::filesystem::path& outlineDir);

}  // namespace outline
