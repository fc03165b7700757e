#pragma once
// Reading a Twine archive: the passage elements of its top-level
// "tw-storydata" elements.
//
// Twine tools save archive files whose story elements carry attributes
// without a value (`<tw-storydata ... options hidden>`), which XML does not
// allow. Before the export is parsed as XML, every such attribute inside a
// start tag gets an empty value (`hidden=""`). Nothing else changes: text,
// comments, CDATA sections, processing instructions, declarations, end tags
// and attributes that have a value are copied byte for byte, and letter case
// is kept.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "story/engine/TWNPassage.hpp"

namespace pugi {
class xml_document;
}  // namespace pugi

std::string twineArchiveAsXml(std::string_view source);
/// The same, appended to `out`.
void appendTwineArchiveAsXml(std::string_view source, std::string& out);

/// The "tw-passagedata" children of an archive's top-level "tw-storydata"
/// elements in document order, each with the position of its story element
/// among them (its story number).
class TwineArchive {
public:
    struct Passage {
        std::int64_t storyNumber = 0;
        TWNPassage::ArchiveFields fields;
    };

    /// The archive read in its plain form when it has it, else as XML.
    static TwineArchive read(std::string_view source);
    /// The archive as XML after the rewrite above; the XML parser builds
    /// what it can of a document that is not well-formed and loads no
    /// external entities.
    static TwineArchive readAsXml(std::string_view source);
    /// The plain form Twine saves: story elements holding passage elements,
    /// with comments and text between them, attributes in double quotes and
    /// no character references but the five named in XML. Nothing for any
    /// other archive: `readAsXml` reads it. Where both read an archive, they
    /// find the same passages.
    static std::optional<TwineArchive> readPlain(std::string_view source);

    TwineArchive();
    TwineArchive(TwineArchive&&) noexcept;
    TwineArchive& operator=(TwineArchive&&) noexcept;
    ~TwineArchive();

    /// The fields point into the source or into this archive.
    const std::vector<Passage>& passages() const { return passages_; }

private:
    class PlainReader;

    std::vector<Passage> passages_;
    std::unique_ptr<std::string> xml_;
    std::unique_ptr<pugi::xml_document> document_;
    std::deque<std::string> texts_;
};
