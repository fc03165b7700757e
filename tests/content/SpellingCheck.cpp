#include "content/SpellingCheck.hpp"

#include <cctype>
#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>

#include <hunspell/hunspell.hxx>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace content_check {

namespace {

using Element = TWNPassage::LogicElement;
using outline::trimmed;

// Hunspell's dictionaries spell the apostrophe as ASCII.
std::string withPlainApostrophes(std::string word) {
    for (std::size_t at; (at = word.find("\u2019")) != std::string::npos;) word.replace(at, 3, "'");
    return word;
}

// "Klack", "klack" and "KLACK" are one word to the lists: hunspell knows a
// listed word in its case variants too.
std::string caseFolded(const std::string& word) {
    std::string folded;
    icu::UnicodeString::fromUTF8(word).foldCase().toUTF8String(folded);
    return folded;
}

}  // namespace

std::optional<std::string> entryLanguage(const std::string& entry) {
    if (entry.rfind("DE:", 0) == 0 || entry.rfind("EN:", 0) == 0) return entry.substr(0, 2);
    return std::nullopt;
}

std::vector<std::string> wordsOf(const std::string& text) {
    const auto unicode = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) throw std::runtime_error("no word break iterator");
    breaks->setText(unicode);
    // Each word as its span; a hyphen between two words joins them into one
    // ("E-Mail", "well-known"), as the dictionaries know compounds.
    std::vector<std::pair<std::int32_t, std::int32_t>> spans;
    for (auto start = breaks->first(), end = breaks->next(); end != icu::BreakIterator::DONE;
         start = end, end = breaks->next()) {
        const auto kind = breaks->getRuleStatus();
        // Letters only: numbers, and words with a digit in them, are no words.
        if (kind < UBRK_WORD_LETTER || kind >= UBRK_WORD_KANA_LIMIT) continue;
        bool digit = false;
        for (auto at = start; at < end; ++at) digit = digit || u_isdigit(unicode.charAt(at));
        if (digit) continue;
        if (!spans.empty() && spans.back().second + 1 == start &&
            (unicode.charAt(start - 1) == u'-' || unicode.charAt(start - 1) == u'\u2011')) {
            spans.back().second = end;
        } else {
            spans.emplace_back(start, end);
        }
    }
    std::vector<std::string> words;
    for (const auto& [start, end] : spans) {
        std::string word;
        unicode.tempSubStringBetween(start, end).toUTF8String(word);
        words.push_back(word);
    }
    return words;
}

std::vector<std::string> readableTexts(const TWNPassage& passage) {
    std::vector<std::string> texts;
    for (const auto& element : passage.logicElements) {
        std::visit(
            [&](const auto& e) {
                using E = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<E, Element::Text>) {
                    texts.push_back(e.text);
                } else if constexpr (std::is_same_v<E, Element::Image> || std::is_same_v<E, Element::SoundEffect> ||
                                     std::is_same_v<E, Element::Music>) {
                    texts.push_back(e.subtitle);
                } else if constexpr (std::is_same_v<E, Element::Link>) {
                    if (const auto* caption = std::get_if<TWNLink::Content::Text>(&e.link.content.value()))
                        texts.push_back(caption->text);
                }
            },
            element.value());
    }
    return texts;
}

struct SpellChecker::Dictionary {
    Hunspell hunspell;
    std::set<std::string> listed;
    // Each listed word case-folded, with the entries it was listed by.
    std::map<std::string, std::vector<std::string>> entries;
    // Every word knows() was asked about, case-folded: what the lists are
    // still needed for.
    std::set<std::string> asked;
    Dictionary(const std::string& aff, const std::string& dic) : hunspell(aff.c_str(), dic.c_str()) {}
};

SpellChecker::SpellChecker(const std::string& language, const std::filesystem::path& dictionaryDir,
                           const std::filesystem::path& wordListDir)
    : language_(language) {
    const std::string name = language == "DE" ? "de_DE" : "en_US";
    const auto aff = dictionaryDir / (name + ".aff");
    const auto dic = dictionaryDir / (name + ".dic");
    for (const auto& file : {aff, dic})
        if (!std::filesystem::exists(file))
            throw std::runtime_error("no dictionary " + file.string() + " (scripts/setup.sh installs it)");
    dictionary_ = std::make_unique<Dictionary>(aff.string(), dic.string());

    // One word a line; "#" begins a comment; "DE: " or "EN: " before a word
    // keeps it to that language.
    if (!std::filesystem::is_directory(wordListDir)) return;
    for (const auto& entry : std::filesystem::directory_iterator(wordListDir)) {
        if (entry.path().extension() != ".txt") continue;
        std::ifstream in(entry.path());
        if (!in) throw std::runtime_error("cannot read " + entry.path().string());
        for (std::string line; std::getline(in, line);) {
            auto word = trimmed(line.substr(0, line.find('#')));
            const auto entry = word;
            if (const auto kept = entryLanguage(word)) {
                if (*kept != language) continue;
                word = trimmed(word.substr(3));
            }
            if (word.empty()) continue;
            word = withPlainApostrophes(word);
            // Hunspell adds the word with its case variants; a word the
            // dictionary already holds with other flags ("Ok" beside "OK",
            // German "Kenn" only inside compounds) stays refused there, so
            // the list's words are also known as written.
            dictionary_->hunspell.add(word);
            dictionary_->listed.insert(word);
            dictionary_->entries[caseFolded(word)].push_back(entry);
        }
    }
}

SpellChecker::~SpellChecker() = default;

bool SpellChecker::knows(const std::string& word) const {
    const auto known = [this](const std::string& plain) {
        dictionary_->asked.insert(caseFolded(plain));
        return dictionary_->listed.contains(plain) || dictionary_->hunspell.spell(plain);
    };
    const auto plain = withPlainApostrophes(word);
    if (known(plain)) return true;
    // "Quillmere's", "hab's": a known word with the clitic "'s" (English
    // possessive or "is", German "es").
    return plain.size() > 2 && plain.compare(plain.size() - 2, 2, "'s") == 0 &&
           known(plain.substr(0, plain.size() - 2));
}

std::vector<std::string> SpellChecker::unaskedListEntries() const {
    std::vector<std::string> unasked;
    for (const auto& [folded, entries] : dictionary_->entries)
        if (!dictionary_->asked.contains(folded)) unasked.insert(unasked.end(), entries.begin(), entries.end());
    std::sort(unasked.begin(), unasked.end());
    return unasked;
}

Problems checkSpelling(std::int64_t story, const ExportedStories& exported, const SpellChecker& checker) {
    const auto& passages = exported.story(story);
    if (hasDraftLines(passages)) return {};
    struct Unknown {
        std::string firstKey;
        int count = 0;
    };
    std::map<std::string, Unknown> unknown;
    for (const auto& passage : passages) {
        // The developers' menus and test passages name passages and are
        // never shown to a player.
        const auto name = TWNPassage::splitKey(passage.key).name;
        if (name.size() >= 5 && std::equal(name.begin(), name.begin() + 5, "debug", [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == b;
            }))
            continue;
        for (const auto& text : readableTexts(passage))
            for (const auto& word : wordsOf(text))
                if (!checker.knows(word)) {
                    auto& found = unknown[word];
                    if (found.count++ == 0) found.firstKey = passage.key;
                }
    }
    Problems problems;
    for (const auto& [word, found] : unknown)
        problems.push_back(exported.language + " story " + std::to_string(story) + ": \"" + word + "\" (" +
                           std::to_string(found.count) + "×, first in \"" + found.firstKey + "\")");
    return problems;
}

}  // namespace content_check
