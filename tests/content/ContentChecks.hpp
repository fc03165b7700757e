// The checks that hold the two Twine exports to the story outlines: each
// export read with the engine's own passage parser, compared with the
// outline, counted against the census lines, its links resolved, the two
// languages compared, and the interface strings looked at. Each check gives
// a list of problems, empty when the content is right.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "content/StoryOutline.hpp"
#include "story/engine/TWNPassage.hpp"

namespace content_check {

using Problems = std::vector<std::string>;

// One export, its passages by story number in document order.
struct ExportedStories {
    std::string language;
    std::map<std::int64_t, std::vector<TWNPassage>> byStory;
    Problems problems;  // passage elements the parser rejected, unreadable XML

    const std::vector<TWNPassage>& story(std::int64_t number) const;
    // Whether every story 0 to 14 holds passages.
    bool allStoriesWritten() const;
    // The passage a link key leads to: the key's own story first, then the
    // higher story numbers up to 14, then 0 up to the key's story.
    const TWNPassage* resolve(const std::string& key) const;
};

ExportedStories readExport(const std::string& text, const std::string& language);
ExportedStories readExportFile(const std::filesystem::path& file, const std::string& language);

// The authored content as a whole: every outline of the content folder and
// its export in each language.
struct AuthoredContent {
    std::vector<outline::StoryOutline> outlines;
    std::map<std::string, ExportedStories> exports;
};
AuthoredContent readAuthoredContent(const std::filesystem::path& contentDir);

// The link of a link element or of an automatic switch; nullptr for any
// other element.
const TWNLink* linkOf(const TWNPassage::LogicElement& element);

// Passage names, ids and every logic element in order, as the outline has
// them for the language.
Problems compareWithOutline(const outline::StoryOutline& outline, const ExportedStories& exported);

// The census lines of the export's language.
Problems checkCensus(const outline::StoryOutline& outline, const ExportedStories& exported);

// The size facts of the census lines (textbytes, textchars: totals within
// 10 %; textmin, textmax, textcharsmin, textcharsmax: exactly), for a story
// whose texts in the export's language hold no "DRAFT: " line any more.
Problems checkTextSizes(const outline::StoryOutline& outline, const ExportedStories& exported);

// Whether some text element of the passages is still a "DRAFT: " line
// (blanks before it aside).
bool hasDraftLines(const std::vector<TWNPassage>& passages);

// Every link and automatic switch of the story leads to a passage that the
// built-in search order finds, or to a name the outline lists as unresolved.
// While a story of the export holds no passages yet, a target found nowhere
// may still come with it: such targets go to `pending` instead.
Problems checkLinkTargets(const outline::StoryOutline& outline, const ExportedStories& exported,
                          Problems* pending = nullptr);

// The two exports of the story hold the same structure but where the
// outline lets them differ: language-only passages and lines. Wording
// (texts, answer captions, image and sound subtitles) is free.
Problems compareLanguages(const outline::StoryOutline& outline, const ExportedStories& german,
                          const ExportedStories& english);

// An inline variable shows between the texts around it as they are: the
// blank on each side of a reference belongs to the reference, so a word
// written right up to a variable, or right after it, is glued to its value
// unless the markup doubles the blank. Reports every such place.
Problems checkInlineVariableSpacing(const outline::StoryOutline& outline, const ExportedStories& exported);

// The interface strings: the texts of "LocalizedStrings§§§0" by upper-cased
// variable name, as the localisation service builds its table.
std::map<std::string, std::string> interfaceStrings(const TWNPassage& passage, Problems& problems);

// The upper-cased variable name the localisation service looks a text key
// up under ("DevelopedBy" -> "$LOCALIZEDDEVELOPEDBY", "$x" -> "$X").
std::string interfaceStringName(const std::string& textKey);

}  // namespace content_check
