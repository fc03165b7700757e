#pragma once
// Hyphenation dictionaries: loading by need, one per locale for the life of
// the process, and the compact prepared form the build writes.
//
// The pattern files of the hyphenation library (/usr/share/hyphen/hyph_*.dic)
// take the library seconds to turn into its state machine (German: about
// five). The build does that once and writes the finished state machine as
// a prepared file (hyphenation/hyph_<locale>.qhd among the resources); read
// back, it is the very same machine, so every word breaks exactly as with
// the pattern file, and it loads in milliseconds. A locale without a
// prepared file loads its pattern file as before.

#include <filesystem>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct _HyphenDict;

namespace hyphenation {

using Dictionary = std::shared_ptr<_HyphenDict>;

/// The library's state machine of the pattern file; nothing when it cannot
/// be read.
Dictionary loadPatternFile(const std::filesystem::path& file);
/// Writes the dictionary's state machine (every level) in the prepared form.
bool writePrepared(const _HyphenDict& dictionary, std::ostream& out);
/// The dictionary of a prepared file; nothing when the file is missing,
/// truncated or not in the prepared form.
Dictionary loadPrepared(const std::filesystem::path& file);

/// "de-DE" and "de_DE" alike give "de_DE"; names with anything but letters
/// and "_" (after that) give "".
std::string dictionaryName(const std::string& locale);

/// The loaded dictionaries by locale. Each locale is loaded at most once,
/// when it is first asked for; the other locales stay unloaded. Any thread.
class Dictionaries {
public:
    /// Looks for prepared files in `preparedDirectories` (in order), then for
    /// pattern files in `patternDirectory`.
    Dictionaries(std::vector<std::filesystem::path> preparedDirectories, std::filesystem::path patternDirectory);

    /// The text with U+00AD SOFT HYPHEN at the locale's hyphenation points;
    /// the text unchanged without a dictionary for it.
    std::string hyphenate(const std::string& text, const std::string& locale);
    /// Loads the locale's dictionary now if it is not loaded yet.
    void load(const std::string& locale);
    /// The dictionary names loaded so far, once for each load, in order.
    std::vector<std::string> loads() const;

    /// The program's dictionaries: prepared files among the resources, then
    /// the system's pattern files.
    static Dictionaries& shared();

private:
    _HyphenDict* dictionary(const std::string& locale);

    std::vector<std::filesystem::path> preparedDirectories_;
    std::filesystem::path patternDirectory_;
    mutable std::mutex mutex_;
    std::map<std::string, Dictionary> loaded_;
    std::vector<std::string> loads_;
    // Recent results by (locale, text), at most kRecentTexts of them.
    static constexpr std::size_t kRecentTexts = 256;
    std::map<std::pair<std::string, std::string>, std::string> recent_;
};

/// Loads the current locale's dictionary on a background queue (the other
/// locale loads when a text of it is first hyphenated).
void preloadForCurrentLocale(Dictionaries& dictionaries = Dictionaries::shared());

}  // namespace hyphenation
