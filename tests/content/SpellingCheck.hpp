// The spelling of the stories: every word of every message, answer caption
// and picture or sound subtitle looked up with hunspell in the language's
// dictionary, plus the word lists of our own in content/wordlist/ (the
// names and words of the stories). A story is looked at in a language once
// none of its messages there is a "DRAFT: " line any more.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/ContentChecks.hpp"

namespace content_check {

// The words of a text as a reader sees them: letters with the apostrophes
// and joiners inside a word; numbers, emoji, punctuation and blanks are no
// words.
std::vector<std::string> wordsOf(const std::string& text);

// Everything of a passage a reader reads: texts, answer captions, subtitles.
std::vector<std::string> readableTexts(const TWNPassage& passage);

// The language a word-list entry is kept to ("DE" for "DE: Klack"), or
// nothing for an entry meant for both languages.
std::optional<std::string> entryLanguage(const std::string& entry);

class SpellChecker {
public:
    // The dictionary of the language ("DE" or "EN") from `dictionaryDir`
    // (de_DE or en_US .aff/.dic), with every word of the lists in
    // `wordListDir` that is meant for that language added. Throws
    // std::runtime_error when a dictionary is missing or a list unreadable.
    SpellChecker(const std::string& language, const std::filesystem::path& dictionaryDir,
                 const std::filesystem::path& wordListDir);
    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    bool knows(const std::string& word) const;
    const std::string& language() const { return language_; }

    // The entries of our lists meant for this language (as written there:
    // "DE: Klack", "Quillmere") whose word no call of knows() has asked for,
    // in any case; sorted. After every story is checked: the words that
    // nothing needs any more.
    std::vector<std::string> unaskedListEntries() const;

private:
    struct Dictionary;
    std::string language_;
    std::unique_ptr<Dictionary> dictionary_;
};

// Every unknown word of the story, once each, with the passage it first
// stands in and how often it occurs. Nothing while the story still holds a
// draft line in this language. Passages named "Debug…" or "DEBUG…" (the
// developers' menus) are left out.
Problems checkSpelling(std::int64_t story, const ExportedStories& exported, const SpellChecker& checker);

}  // namespace content_check
