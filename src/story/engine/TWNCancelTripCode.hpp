#pragma once
// The five-letter cancel-trip code: letters from an eight-letter pool joined
// by an en dash. The code-entry screen keeps one that syncs with the
// settings store ("EnteredCode"); the automatic variables draw the story's
// code with one that does not. An object with identity: not copied.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TWNCancelTripCode {
public:
    explicit TWNCancelTripCode(bool syncWithUserDefaults);
    TWNCancelTripCode(const TWNCancelTripCode&) = delete;
    TWNCancelTripCode& operator=(const TWNCancelTripCode&) = delete;

    /// "–", U+2013, written between the letters.
    const std::string concatenator = "\u2013";
    /// The code as last set; nothing until first read or written.
    std::optional<std::string> internalCode;
    /// Keep the code in the settings store.
    bool syncWithUserDefaults;
    /// The letters of the code wheels, in wheel order.
    const std::vector<std::string> letterPool = {"A", "B", "C", "D", "E", "F", "G", "H"};
    /// The number of letters of a complete code.
    const int completeCodeLetterCount = 5;
    /// The random source of generateRandomCode: a uniformly random number
    /// below the bound. Seeded by the system unless replaced.
    std::function<std::uint32_t(std::uint32_t)> randomUniform;

    /// The code: the last one read or written; at first the stored one
    /// (syncing) or the default code.
    std::string code();
    /// Sets the code; a syncing object stores it at once.
    void setCode(const std::string& code);

    /// The code split at the concatenator; empty for the empty code and for
    /// a code that begins with the concatenator.
    std::vector<std::string> letters();
    /// The letters that are neither empty nor a single blank.
    int enteredLetterCount();
    /// The code with its first and last letters swapped.
    std::string permutedCode();
    /// The letters in reverse order.
    std::string codeBackwards();
    /// Replaces the letter at an index 0 to 4 (other indexes change nothing);
    /// a code of four letters or fewer first becomes the default code.
    void setLetter(const std::string& letter, int index);
    /// Appends a letter, unless the code already has more than five.
    void appendLetter(const std::string& letter);
    /// Draws five pool letters until the code differs from its backwards and
    /// permuted forms (first and last letters differ), and sets it.
    void generateRandomCode();

    /// The default code of the settings store: five copies of one pool
    /// letter.
    static std::string defaultCode();
    /// A random source seeded by the system.
    static std::uint32_t systemRandomUniform(std::uint32_t bound);
};
