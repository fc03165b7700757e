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

// Copies everything from `from` up to and including `terminator` (or to the
// end when it is missing); returns the position after it.
std::size_t copyThrough(std::string_view source, std::size_t from, std::string_view terminator,
                        std::string& out) {
    const std::size_t end = source.find(terminator, from);
    const std::size_t stop = end == std::string_view::npos ? source.size() : end + terminator.size();
    out.append(source.substr(from, stop - from));
    return stop;
}

// Rewrites one start tag beginning at `at` (the '<'); returns the position
// after the tag. A tag that ends early is copied as far as it goes.
std::size_t copyStartTag(std::string_view source, std::size_t at, std::string& out) {
    std::size_t i = at + 1;
    while (i < source.size() && isNameChar(source[i])) ++i;
    out.append(source.substr(at, i - at));
    for (;;) {
        const std::size_t spaceStart = i;
        while (i < source.size() && isSpace(source[i])) ++i;
        out.append(source.substr(spaceStart, i - spaceStart));
        if (i >= source.size()) return i;
        const char c = source[i];
        if (c == '>') {
            out.push_back('>');
            return i + 1;
        }
        if (c == '/' && i + 1 < source.size() && source[i + 1] == '>') {
            out.append("/>");
            return i + 2;
        }
        if (!isNameStart(c)) {
            // Not an attribute: leave the rest of the tag to the XML reader.
            out.push_back(c);
            ++i;
            continue;
        }
        const std::size_t nameStart = i;
        while (i < source.size() && isNameChar(source[i])) ++i;
        out.append(source.substr(nameStart, i - nameStart));
        std::size_t j = i;
        while (j < source.size() && isSpace(source[j])) ++j;
        if (j < source.size() && source[j] == '=') {
            out.append(source.substr(i, j + 1 - i));
            i = j + 1;
            while (i < source.size() && isSpace(source[i])) out.push_back(source[i++]);
            if (i < source.size() && (source[i] == '"' || source[i] == '\'')) {
                const char quote = source[i];
                const std::size_t close = source.find(quote, i + 1);
                const std::size_t stop = close == std::string_view::npos ? source.size() : close + 1;
                out.append(source.substr(i, stop - i));
                i = stop;
            }
            continue;
        }
        out.append("=\"\"");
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
    std::size_t i = 0;
    while (i < source.size()) {
        const std::size_t lt = source.find('<', i);
        if (lt == std::string_view::npos) {
            out.append(source.substr(i));
            break;
        }
        out.append(source.substr(i, lt - i));
        const std::string_view rest = source.substr(lt);
        if (rest.starts_with("<!--")) {
            i = copyThrough(source, lt, "-->", out);
        } else if (rest.starts_with("<![CDATA[")) {
            i = copyThrough(source, lt, "]]>", out);
        } else if (rest.starts_with("<?")) {
            i = copyThrough(source, lt, "?>", out);
        } else if (rest.starts_with("<!") || rest.starts_with("</")) {
            i = copyThrough(source, lt, ">", out);
        } else if (rest.size() > 1 && isNameStart(rest[1])) {
            i = copyStartTag(source, lt, out);
        } else {
            out.push_back('<');
            i = lt + 1;
        }
    }
}
