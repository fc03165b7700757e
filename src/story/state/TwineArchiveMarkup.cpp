#include "story/state/TwineArchiveMarkup.hpp"

#include <pugixml.hpp>

#include <array>

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool isNameChar(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The rewritten text is the source with an empty value inserted after each
// attribute name that has none: the source is copied in the stretches
// between those places.
class Rewrite {
public:
    Rewrite(std::string_view source, std::string& out) : source_(source), out_(out) {}
    void insertEmptyValueAt(std::size_t at) {
        out_.append(source_.substr(copied_, at - copied_));
        out_.append("=\"\"");
        copied_ = at;
    }
    void finish() { out_.append(source_.substr(copied_)); }

private:
    std::string_view source_;
    std::string& out_;
    std::size_t copied_ = 0;
};

// The position after `terminator` (the end when it is missing).
std::size_t skipThrough(std::string_view source, std::size_t from, std::string_view terminator) {
    const std::size_t end = source.find(terminator, from);
    return end == std::string_view::npos ? source.size() : end + terminator.size();
}

// Reads one start tag beginning at `at` (the '<'); returns the position
// after the tag. A tag that ends early is taken as far as it goes.
std::size_t rewriteStartTag(std::string_view source, std::size_t at, Rewrite& rewrite) {
    std::size_t i = at + 1;
    while (i < source.size() && isNameChar(source[i])) ++i;
    for (;;) {
        while (i < source.size() && isSpace(source[i])) ++i;
        if (i >= source.size()) return i;
        const char c = source[i];
        if (c == '>') return i + 1;
        if (c == '/' && i + 1 < source.size() && source[i + 1] == '>') return i + 2;
        if (!isNameStart(c)) {
            // Not an attribute: leave the rest of the tag to the XML reader.
            ++i;
            continue;
        }
        while (i < source.size() && isNameChar(source[i])) ++i;
        std::size_t j = i;
        while (j < source.size() && isSpace(source[j])) ++j;
        if (j < source.size() && source[j] == '=') {
            i = j + 1;
            while (i < source.size() && isSpace(source[i])) ++i;
            if (i < source.size() && (source[i] == '"' || source[i] == '\'')) {
                const std::size_t close = source.find(source[i], i + 1);
                i = close == std::string_view::npos ? source.size() : close + 1;
            }
            continue;
        }
        rewrite.insertEmptyValueAt(i);
    }
}

}  // namespace

std::string twineArchiveAsXml(std::string_view source) {
    std::string out;
    appendTwineArchiveAsXml(source, out);
    return out;
}

void appendTwineArchiveAsXml(std::string_view source, std::string& out) {
    out.reserve(out.size() + source.size() + 64);
    Rewrite rewrite(source, out);
    std::size_t i = 0;
    while (i < source.size()) {
        const std::size_t lt = source.find('<', i);
        if (lt == std::string_view::npos) break;
        const std::string_view rest = source.substr(lt);
        if (rest.starts_with("<!--")) {
            i = skipThrough(source, lt, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            i = skipThrough(source, lt, "]]>");
        } else if (rest.starts_with("<?")) {
            i = skipThrough(source, lt, "?>");
        } else if (rest.starts_with("<!") || rest.starts_with("</")) {
            i = skipThrough(source, lt, ">");
        } else if (rest.size() > 1 && isNameStart(rest[1])) {
            i = rewriteStartTag(source, lt, rewrite);
        } else {
            i = lt + 1;
        }
    }
    rewrite.finish();
}

// The plain form, read in one pass over the source. Whatever falls outside
// it declines the whole archive, before any passage is used.
class TwineArchive::PlainReader {
public:
    PlainReader(std::string_view source, TwineArchive& archive) : source_(source), archive_(archive) {}

    bool read() {
        // The XML parser ends its texts at a NUL byte and turns carriage
        // returns into line breaks: such archives are its own.
        if (source_.find('\0') != npos || source_.find('\r') != npos) return false;
        std::int64_t storyNumber = 0;
        std::size_t at = 0;
        for (;;) {
            const std::size_t lt = source_.find('<', at);
            if (lt == npos) return true;
            if (isComment(lt)) {
                if (!skipComment(lt, at)) return false;
                continue;
            }
            if (!startTag(lt, kStory, at, nullptr) || !storyContents(at, storyNumber)) return false;
            ++storyNumber;
        }
    }

private:
    static constexpr std::size_t npos = std::string_view::npos;
    static constexpr std::string_view kStory = "tw-storydata";
    static constexpr std::string_view kStoryEnd = "</tw-storydata>";
    static constexpr std::string_view kPassage = "tw-passagedata";
    static constexpr std::string_view kPassageEnd = "</tw-passagedata>";

    // What a byte can be in a start tag.
    enum Class : unsigned char { kBlank = 1, kNameStart = 2, kNameChar = 4, kSpecialInValue = 8 };
    static constexpr auto kClasses = [] {
        std::array<unsigned char, 256> table{};
        for (int c = 0; c < 256; ++c) {
            const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
            if (letter) table[c] |= kNameStart | kNameChar;
            if ((c >= '0' && c <= '9') || c == '-' || c == '.') table[c] |= kNameChar;
        }
        for (unsigned char c : {' ', '\t', '\n'}) table[c] |= kBlank;
        // A reference, or what the XML parser reads otherwise in an attribute
        // value: it turns blanks other than spaces into spaces.
        for (unsigned char c : {'<', '\t', '\n', '&'}) table[c] |= kSpecialInValue;
        return table;
    }();
    static bool is(char c, Class kind) { return (kClasses[static_cast<unsigned char>(c)] & kind) != 0; }
    static bool isBlank(char c) { return is(c, kBlank); }

    // The passages of one story element, up to its end tag.
    bool storyContents(std::size_t& at, std::int64_t storyNumber) {
        for (;;) {
            const std::size_t lt = source_.find('<', at);
            if (lt == npos) return false;
            if (source_.compare(lt, kStoryEnd.size(), kStoryEnd) == 0) {
                at = lt + kStoryEnd.size();
                return true;
            }
            if (isComment(lt)) {
                if (!skipComment(lt, at)) return false;
                continue;
            }
            Passage passage{storyNumber, {}};
            if (!startTag(lt, kPassage, at, &passage.fields)) return false;
            const std::size_t end = source_.find('<', at);
            if (end == npos || source_.compare(end, kPassageEnd.size(), kPassageEnd) != 0) return false;
            if (!text(source_.substr(at, end - at), passage.fields.text)) return false;
            archive_.passages_.push_back(passage);
            at = end + kPassageEnd.size();
        }
    }

    bool isComment(std::size_t lt) const { return source_.compare(lt, 4, "<!--") == 0; }

    // A comment runs to the first "-->" after its "<!--". One whose end
    // overlaps its start ("<!-->") is left to the XML parser.
    bool skipComment(std::size_t lt, std::size_t& at) const {
        const std::size_t close = source_.find("-->", lt + 4);
        if (close == npos || source_.find("-->", lt) != close) return false;
        at = close + 3;
        return true;
    }

    // "<name", attributes set apart by blanks, ">". The first "name",
    // "tags" and "pid" go into `fields`; an attribute without a value has
    // an empty one, as the rewrite gives it.
    bool startTag(std::size_t lt, std::string_view name, std::size_t& at, TWNPassage::ArchiveFields* fields) {
        std::size_t i = lt + 1;
        if (source_.compare(i, name.size(), name) != 0) return false;
        i += name.size();
        for (;;) {
            const std::size_t blanks = i;
            while (i < source_.size() && isBlank(source_[i])) ++i;
            if (i >= source_.size()) return false;
            if (source_[i] == '>') {
                at = i + 1;
                return true;
            }
            if (i == blanks || !is(source_[i], kNameStart)) return false;
            const std::size_t nameStart = i;
            while (i < source_.size() && is(source_[i], kNameChar)) ++i;
            const std::string_view attribute = source_.substr(nameStart, i - nameStart);
            std::string_view value;
            std::size_t j = i;
            while (j < source_.size() && isBlank(source_[j])) ++j;
            if (j < source_.size() && source_[j] == '=') {
                ++j;
                while (j < source_.size() && isBlank(source_[j])) ++j;
                if (j >= source_.size() || source_[j] != '"') return false;
                // The value runs to the closing quote; a reference in it is
                // decoded.
                std::size_t close = j + 1;
                bool references = false;
                for (; close < source_.size() && source_[close] != '"'; ++close) {
                    if (!is(source_[close], kSpecialInValue)) continue;
                    if (source_[close] != '&') return false;
                    references = true;
                }
                if (close == source_.size()) return false;
                value = source_.substr(j + 1, close - j - 1);
                if (references && !decoded(value, value)) return false;
                i = close + 1;
            }
            if (fields) {
                auto* field = attribute == "name"   ? &fields->name
                              : attribute == "tags" ? &fields->tags
                              : attribute == "pid"  ? &fields->pid
                                                    : nullptr;
                if (field && !*field) *field = value;
            }
        }
    }

    // A passage's text; the XML parser keeps no text that is all blanks.
    bool text(std::string_view raw, std::string_view& value) {
        bool blank = true;
        for (const char c : raw)
            if (!isBlank(c)) {
                blank = false;
                break;
            }
        if (blank) {
            value = std::string_view();
            return true;
        }
        return decoded(raw, value);
    }

    // The five named references decoded; any other "&" declines.
    bool decoded(std::string_view raw, std::string_view& value) {
        std::size_t amp = raw.find('&');
        if (amp == npos) {
            value = raw;
            return true;
        }
        std::string out(raw.substr(0, amp));
        while (amp != npos) {
            static constexpr std::pair<std::string_view, char> kNamed[] = {
                {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
            bool known = false;
            for (const auto& [reference, character] : kNamed) {
                if (raw.compare(amp, reference.size(), reference) == 0) {
                    out += character;
                    amp += reference.size();
                    known = true;
                    break;
                }
            }
            if (!known) return false;
            const std::size_t next = raw.find('&', amp);
            out.append(raw.substr(amp, (next == npos ? raw.size() : next) - amp));
            amp = next;
        }
        value = archive_.texts_.emplace_back(std::move(out));
        return true;
    }

    std::string_view source_;
    TwineArchive& archive_;
};

TwineArchive::TwineArchive() = default;
TwineArchive::TwineArchive(TwineArchive&&) noexcept = default;
TwineArchive& TwineArchive::operator=(TwineArchive&&) noexcept = default;
TwineArchive::~TwineArchive() = default;

TwineArchive TwineArchive::read(std::string_view source) {
    if (auto plain = readPlain(source)) return std::move(*plain);
    return readAsXml(source);
}

std::optional<TwineArchive> TwineArchive::readPlain(std::string_view source) {
    TwineArchive archive;
    if (!PlainReader(source, archive).read()) return std::nullopt;
    return archive;
}

TwineArchive TwineArchive::readAsXml(std::string_view source) {
    TwineArchive archive;
    // Wrapping the source gives a sequence of story elements one root.
    archive.xml_ = std::make_unique<std::string>();
    std::string& xml = *archive.xml_;
    xml.reserve(source.size() + 128);
    xml = "<things>";
    appendTwineArchiveAsXml(source, xml);
    xml += "</things>";
    archive.document_ = std::make_unique<pugi::xml_document>();
    // Parsed where it lies: the document's texts point into `xml_`, which
    // stays where it is when the archive moves.
    archive.document_->load_buffer_inplace(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
    for (const pugi::xml_node things : archive.document_->children("things")) {
        std::int64_t storyNumber = 0;
        for (const pugi::xml_node story : things.children("tw-storydata")) {
            for (const pugi::xml_node passage : story.children("tw-passagedata"))
                archive.passages_.push_back({storyNumber, TWNPassage::xmlFields(passage, archive.texts_.emplace_back())});
            ++storyNumber;
        }
    }
    return archive;
}
