#include "story/state/TwineArchiveMarkup.hpp"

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
