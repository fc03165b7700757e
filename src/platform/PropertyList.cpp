/*
 * Reads and writes XML property lists, and writes files by replacing them whole. Writing walks a
 * PlistValue recursively and escapes text, replacing characters XML cannot hold and recording the
 * dictionary keys under which that happened, then reports those keys on the console. Reading first
 * rewrites NUL character references, parses with pugixml and converts the single element under
 * <plist> back into a value, stopping at the first error with a reason. Dates pass through a day
 * count and a proleptic Gregorian conversion in both directions, and numbers through to_chars and
 * from_chars.
 */
#include "platform/PropertyList.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <pugixml.hpp>

#include "platform/Console.hpp"
#include "platform/Files.hpp"

namespace platform {
namespace {

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as months of the previous year, so a leap day falls at the end of
    // the counted year; daysFromCivil(1970, 1, 1) works out to 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    // The inverse of daysFromCivil with the same March-based year: z = -1 comes back as
    // 1969-12-31.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    // Moves January and February back into the calendar year they belong to.
    y += m <= 2;
}

std::string realText(double v) {
    // Non-finite values are written as these words, which parseReal reads back.
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "+infinity" : "-infinity";
    char buffer[64];
    // Without a precision, to_chars gives the shortest text that reads back as the same double, so
    // 0.1 is written as 0.1.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

std::optional<double> parseReal(std::string_view text) {
    if (text == "nan") return std::numeric_limits<double>::quiet_NaN();
    if (text == "+infinity" || text == "infinity") return std::numeric_limits<double>::infinity();
    if (text == "-infinity") return -std::numeric_limits<double>::infinity();
    // from_chars does not take a leading '+', so it is dropped here: '+2.5' reads as 2.5.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double v = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), v);
    // Trailing characters and empty text are refused, so '2.5x' and '' give nothing rather than a
    // partial number.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int64_t v = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), v);
    // A number past the 64-bit range sets an error code and gives nothing instead of being
    // clamped.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

// As standard property-list writers write dates: UTC, whole seconds (the
// fraction is dropped), years 0001 to 9999 of the proleptic Gregorian
// calendar. Other readers refuse fractions and year 0000.
std::optional<std::string> dateText(Date date) {
    const double seconds = date.secondsSince1970;
    // Outside this range there is no date text, and Writer::value keeps the date as a real
    // instead.
    if (!std::isfinite(seconds) || seconds < -62135596800.0 || seconds >= 253402300800.0) return std::nullopt;
    // Floor rather than truncation, so -0.5 s is written as 1969-12-31T23:59:59Z, one second
    // before the epoch.
    const auto total = static_cast<std::int64_t>(std::floor(seconds));
    std::int64_t days = total / 86400;
    std::int64_t rest = total % 86400;
    // Integer division truncates toward zero, leaving a negative remainder: total -1 gives days 0
    // and rest -1, corrected here to day -1 and rest 86399.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    std::int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    char buffer[96];
    // Zero-padded fields give the fixed widths parseDate expects; year 1 is written as 0001.
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ", static_cast<long long>(y), m, d,
                  static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
                  static_cast<long long>(rest % 60));
    return std::string(buffer);
}

// The fixed layout puts separators at offsets 4, 7, 10, 13 and 16 and the 'Z' last; anything
// between the seconds and the 'Z' must be a fraction.
std::optional<Date> parseDate(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS[.fraction]Z
    if (text.size() < 20 || text.back() != 'Z') return std::nullopt;
    // Reads `length` digits starting at `at`; a single non-digit makes the whole date unreadable.
    auto number = [&](std::size_t at, std::size_t length) -> std::optional<int> {
        int v = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            v = v * 10 + (text[i] - '0');
        }
        return v;
    };
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') return std::nullopt;
    auto y = number(0, 4), mo = number(5, 2), d = number(8, 2), h = number(11, 2), mi = number(14, 2),
         s = number(17, 2);
    // A seconds field of 60 is accepted and simply counts as 60 seconds.
    if (!y || !mo || !d || !h || !mi || !s || *mo < 1 || *mo > 12 || *d < 1 || *d > 31 || *h > 23 || *mi > 59 ||
        *s > 60)
        return std::nullopt;
    double fraction = 0;
    // The text between the seconds and the trailing 'Z'; for '2000-01-01T00:00:00.5Z' it is '.5'.
    std::string_view rest = text.substr(19, text.size() - 20);
    if (!rest.empty()) {
        if (rest.front() != '.' || rest.size() < 2) return std::nullopt;
        for (char c : rest.substr(1))
            if (c < '0' || c > '9') return std::nullopt;
        // Prefixing '0' turns '.5' into '0.5', which parseReal reads as 0.5; the digit check above
        // keeps signs and exponents out.
        std::string digits = "0" + std::string(rest);
        auto parsed = parseReal(digits);
        if (!parsed) return std::nullopt;
        fraction = *parsed;
    }
    const std::int64_t days = daysFromCivil(*y, static_cast<unsigned>(*mo), static_cast<unsigned>(*d));
    // The whole seconds are summed as integers before the conversion to double, and the fraction
    // is added afterwards.
    const double whole = static_cast<double>(days * 86400 + *h * 3600 + *mi * 60 + *s);
    return Date{whole + fraction};
}

// Characters XML 1.0 cannot hold: the C0 controls but tab, line feed and
// carriage return. A reader refuses them (or, for NUL, cuts the text there),
// so they are written as U+FFFD instead.
bool isForbiddenInXml(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

// The replacement text appended in place of each refused character or sequence.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at the start of `text` of a
// character XML 1.0 can hold; 0 for anything else (a stray or missing
// continuation byte, an overlong form, a surrogate, a code point above
// U+10FFFF, U+FFFE and U+FFFF), which standard readers refuse outright.
std::size_t xmlCharacterLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    // Lead bytes outside C2 to F4, lone continuation bytes 80 to BF among them, reach the last
    // branch and give 0.
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text gives 0, as does a second byte outside its range:
    // E0 80 80 is refused as overlong.
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    // U+FFFE and U+FFFF
    if (length == 3 && lead == 0xEF && byte(1) == 0xBF && byte(2) >= 0xBE) return 0;
    // For example, the two bytes C3 A9 give 2.
    return length;
}

// Returns false when a character had to be replaced.
bool escapeInto(std::string& out, std::string_view text) {
    bool intact = true;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            // A character XML can hold is copied; anything else up to the
            // next byte that can begin one becomes one U+FFFD.
            if (const std::size_t length = xmlCharacterLength(text.substr(i))) {
                out.append(text.substr(i, length));
                i += length;
                continue;
            }
            // The bad byte and the continuation bytes after it become one replacement, so the
            // truncated sequence E2 82 yields a single U+FFFD, not two.
            out += kReplacement;
            intact = false;
            ++i;
            while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
            continue;
        }
        ++i;
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            // A conforming reader turns a raw carriage return into a line feed, so it is written
            // as a character reference to survive a round trip.
            case '\r': out += "&#13;"; break;
            default:
                // For example, 'a', byte 0x01, 'b' becomes 'a', a replacement, 'b', and the call
                // returns false.
                if (isForbiddenInXml(static_cast<unsigned char>(c))) {
                    out += kReplacement;
                    intact = false;
                } else {
                    out += c;
                }
        }
    }
    return intact;
}

// Builds the XML text in `out`; one Writer serves one document or one array element, and finish()
// hands the text over.
struct Writer {
    std::string out;
    // The dictionary keys under which a text had characters replaced.
    std::set<std::string> replacedUnder;

    void text(std::string_view value, const std::string& key) {
        // The key passed is that of the nearest enclosing dictionary entry, or empty at the top
        // level, so the console can say where text was altered.
        if (!escapeInto(out, value)) replacedUnder.insert(key);
    }

    void value(const PlistValue& value, int depth, const std::string& key) {
        // One tab per nesting level; propertyListArrayElementXml starts at depth 1 so that its
        // elements line up inside the shared <array> opening.
        std::string indent(static_cast<std::size_t>(depth), '\t');
        out += indent;
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    out += "<string>";
                    text(v, key);
                    out += "</string>";
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    out += "<integer>" + std::to_string(v) + "</integer>";
                } else if constexpr (std::is_same_v<T, double>) {
                    out += "<real>" + realText(v) + "</real>";
                } else if constexpr (std::is_same_v<T, bool>) {
                    out += v ? "<true/>" : "<false/>";
                } else if constexpr (std::is_same_v<T, Date>) {
                    // Dates beyond any calendar text are kept as their seconds.
                    auto dateString = dateText(v);
                    out += dateString ? "<date>" + *dateString + "</date>"
                                      : "<real>" + realText(v.secondsSince1970) + "</real>";
                } else if constexpr (std::is_same_v<T, PlistArray>) {
                    // Empty containers use the self-closing form, with no inner lines.
                    if (v.empty()) {
                        out += "<array/>";
                    } else {
                        out += "<array>\n";
                        // Elements inherit the enclosing key, so a replaced string inside an array
                        // is reported under the key that holds the array.
                        for (const auto& element : v) this->value(element, depth + 1, key);
                        out += indent + "</array>";
                    }
                } else {
                    if (v.empty()) {
                        out += "<dict/>";
                    } else {
                        out += "<dict>\n";
                        // std::map iterates in sorted key order, so equal dictionaries always
                        // produce the same text.
                        for (const auto& [entryKey, element] : v) {
                            out += indent + "\t<key>";
                            // A key is escaped too and, if altered, is recorded under its own
                            // name.
                            text(entryKey, entryKey);
                            out += "</key>\n";
                            this->value(element, depth + 1, entryKey);
                        }
                        out += indent + "</dict>";
                    }
                }
            },
            value.storage());
        // Every value ends its own line, so callers only need to add closing tags.
        out += '\n';
    }

    std::string finish() {
        // Each key is reported once, in sorted order, however many texts under it were altered.
        for (const auto& key : replacedUnder) {
            std::string name;
            // The key itself is escaped for the message, so bytes that could not be written are
            // not printed raw either.
            escapeInto(name, key);
            console("CAUTION: characters a property list cannot hold were written as U+FFFD under the key \"" +
                    (key.empty() ? std::string("(top level)") : name) + "\"");
        }
        return std::move(out);
    }
};

// "&#0;" and its hexadecimal forms stand for NUL, which no text here can
// hold (the parser would end the text there): read them as U+FFFD. Nothing
// when the text has none, so that it need not be copied.
std::optional<std::string> withoutNulReferences(std::string_view xml) {
    // 'a&#x00;b' becomes 'a&#xFFFD;b', while '&#10;' and '&#;' are left alone because a nonzero
    // digit or no digit follows '&#'.
    std::string result;
    std::size_t copied = 0;
    for (std::size_t at = xml.find("&#"); at != std::string_view::npos; at = xml.find("&#", at + 2)) {
        std::size_t i = at + 2;
        const bool hex = i < xml.size() && (xml[i] == 'x' || xml[i] == 'X');
        if (hex) ++i;
        const std::size_t digits = i;
        while (i < xml.size() && xml[i] == '0') ++i;
        // Only one or more zeros followed directly by ';' count as a NUL reference; anything else
        // is left for the parser to judge.
        if (i == digits || i >= xml.size() || xml[i] != ';') continue;
        result.append(xml.substr(copied, at - copied));
        result += "&#xFFFD;";
        copied = i + 1;
    }
    // If no reference was replaced, nothing was appended, and the caller parses the original text.
    if (copied == 0) return std::nullopt;
    result.append(xml.substr(copied));
    return result;
}

std::string textOf(const pugi::xml_node& node) {
    std::string text;
    // Joins the text and CDATA children in order, so split text such as 'a<![CDATA[<]]>b' reads as
    // 'a<b'.
    for (auto child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    }
    return text;
}

bool hasElementChildren(const pugi::xml_node& node) {
    for (auto child : node.children())
        if (child.type() == pugi::node_element) return true;
    return false;
}

std::optional<PlistValue> readValue(const pugi::xml_node& node, std::string& error, int depth) {
    // The cap bounds this recursion: an element at depth 513 fails with 'nested too deeply'.
    if (depth > 512) {
        error = "nested too deeply";
        return std::nullopt;
    }
    const std::string_view name = node.name();
    // Scalars may hold only text, which is returned unparsed for the caller to convert.
    auto scalarText = [&]() -> std::optional<std::string> {
        if (hasElementChildren(node)) {
            error = "<" + std::string(name) + "> holds elements";
            return std::nullopt;
        }
        return textOf(node);
    };
    if (name == "string") {
        auto text = scalarText();
        if (!text) return std::nullopt;
        return PlistValue(std::move(*text));
    }
    // A scalar element read with its parser; what it cannot read is an error.
    auto parsedScalar = [&](auto parse, const char* what) -> std::optional<PlistValue> {
        auto text = scalarText();
        if (!text) return std::nullopt;
        auto v = parse(*text);
        if (!v) {
            error = std::string("not ") + what + ": " + *text;
            return std::nullopt;
        }
        return PlistValue(*v);
    };
    if (name == "integer") return parsedScalar(parseInteger, "an integer");
    if (name == "real") return parsedScalar(parseReal, "a real number");
    // <true/> and <false/> ignore any text they hold; only child elements are refused.
    if (name == "true" || name == "false") {
        if (hasElementChildren(node)) {
            error = "<" + std::string(name) + "/> holds elements";
            return std::nullopt;
        }
        return PlistValue(name == "true");
    }
    if (name == "date") return parsedScalar(parseDate, "a date");
    if (name == "array") {
        PlistArray array;
        for (auto child : node.children()) {
            // Text between elements, such as indentation, is skipped, as are all other non-element
            // nodes.
            if (child.type() != pugi::node_element) continue;
            auto element = readValue(child, error, depth + 1);
            if (!element) return std::nullopt;
            array.push_back(std::move(*element));
        }
        return PlistValue(std::move(array));
    }
    if (name == "dict") {
        PlistDictionary dictionary;
        // Holds a key that was read and still waits for its value; entries must alternate key and
        // value.
        std::optional<std::string> key;
        for (auto child : node.children()) {
            if (child.type() != pugi::node_element) continue;
            if (!key) {
                // A <key> that holds elements, or any other element in key position, stops the
                // read.
                if (std::string_view(child.name()) != "key" || hasElementChildren(child)) {
                    error = "a dict entry without its <key>";
                    return std::nullopt;
                }
                key = textOf(child);
                continue;
            }
            auto element = readValue(child, error, depth + 1);
            if (!element) return std::nullopt;
            // A repeated key keeps the later value, because the map assignment overwrites.
            dictionary[*key] = std::move(*element);
            key.reset();
        }
        // A trailing <key> with no value fails instead of being dropped.
        if (key) {
            error = "the key \"" + *key + "\" has no value";
            return std::nullopt;
        }
        return PlistValue(std::move(dictionary));
    }
    error = "unsupported element <" + std::string(name) + ">";
    return std::nullopt;
}

}  // namespace

// Every failure returns nothing and, when error is not null, stores a reason; readValue's reason
// waits in `reason` until then.
std::optional<PlistValue> parsePropertyList(std::string_view xml, std::string* error) {
    std::string reason;
    auto fail = [&](std::string why) -> std::optional<PlistValue> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    pugi::xml_document document;
    const std::optional<std::string> repaired = withoutNulReferences(xml);
    // source views the repaired copy when there is one, so that copy must live until the parse is
    // done.
    const std::string_view source = repaired ? std::string_view(*repaired) : xml;
    // Whitespace-only text is kept: a string of blanks is a value.
    auto parsed = document.load_buffer(source.data(), source.size(), pugi::parse_default | pugi::parse_ws_pcdata,
                                       pugi::encoding_utf8);
    if (!parsed) return fail(std::string("not XML: ") + parsed.description());
    pugi::xml_node root = document.document_element();
    // The document element must be <plist>; its attributes, such as version, are not checked.
    if (std::string_view(root.name()) != "plist") return fail("no <plist> element");
    pugi::xml_node content;
    for (auto child : root.children()) {
        if (child.type() != pugi::node_element) continue;
        // Exactly one element child is allowed; text and other nodes beside it are ignored.
        if (content) return fail("<plist> holds more than one value");
        content = child;
    }
    if (!content) return fail("<plist> holds no value");
    auto value = readValue(content, reason, 0);
    if (!value) return fail(reason);
    return value;
}

std::optional<PlistValue> readPropertyListFile(const std::filesystem::path& path, std::string* error) {
    std::string reason;
    // A read failure carries the reason Files::readFile gave, passed on unchanged.
    auto text = Files::readFile(path, reason);
    if (!text) {
        if (error) *error = std::move(reason);
        return std::nullopt;
    }
    return parsePropertyList(*text, error);
}

namespace {
constexpr std::string_view kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\">\n";
constexpr std::string_view kArrayOpening = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                           "<plist version=\"1.0\">\n<array>\n";
constexpr std::string_view kArrayClosing = "</array>\n</plist>\n";
}  // namespace

std::string propertyListXml(const PlistValue& value) {
    Writer writer;
    writer.out = kHead;
    writer.value(value, 0, "");
    writer.out += "</plist>\n";
    return writer.finish();
}

// Writes one element at depth 1 with no head or closing, to be appended between
// propertyListArrayOpening() and propertyListArrayClosing(); each call reports its own replaced
// characters.
std::string propertyListArrayElementXml(const PlistValue& element) {
    Writer writer;
    writer.value(element, 1, "");
    return writer.finish();
}

std::string_view propertyListArrayOpening() { return kArrayOpening; }
std::string_view propertyListArrayClosing() { return kArrayClosing; }

std::string propertyListArrayXml(std::string_view elementsXml) {
    // No elements gives the self-closing form, the same text propertyListXml writes for an empty
    // array.
    if (elementsXml.empty()) return std::string(kHead) + "<array/>\n</plist>\n";
    std::string out;
    out.reserve(kArrayOpening.size() + elementsXml.size() + kArrayClosing.size());
    out += kArrayOpening;
    out += elementsXml;
    out += kArrayClosing;
    return out;
}

bool writePropertyListFile(const std::filesystem::path& path, const PlistValue& value, std::string* error) {
    return writeFileAtomically(path, propertyListXml(value), error);
}

// Writes to a sibling '.tmp' file, flushes and closes it, then renames it over the target, so
// readers see either the old file or the whole new one.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
    auto fail = [&](const std::string& step) {
        // errno must still hold the failing call's code when this runs; the steps below save and
        // restore it around their cleanup.
        if (error) *error = step + " " + path.string() + ": " + std::strerror(errno);
        return false;
    };
    std::error_code ec;
    const auto directory = path.parent_path();
    if (!directory.empty()) {
        std::filesystem::create_directories(directory, ec);
        if (ec) {
            if (error) *error = "cannot create the folder of " + path.string() + ": " + ec.message();
            return false;
        }
    }
    // A name beside the target keeps the rename on the same file system, where it replaces the
    // target in one step.
    const std::filesystem::path temporary = path.string() + ".tmp";
    // Mode 0600 applies only when the file is created; O_TRUNC drops any content a temporary file
    // of that name already had.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return fail("cannot create the temporary file for");
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            // A write interrupted by a signal before it wrote anything is retried, and a short
            // write continues from `written`.
            if (errno == EINTR) continue;
            const int saved = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            errno = saved;
            return fail("cannot write");
        }
        written += static_cast<std::size_t>(n);
    }
    // The data must be on disk before the rename, or a crash could leave the new name pointing at
    // incomplete content.
    if (::fsync(fd) != 0) {
        const int saved = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        errno = saved;
        return fail("cannot flush");
    }
    if (::close(fd) != 0) {
        const int saved = errno;
        ::unlink(temporary.c_str());
        errno = saved;
        return fail("cannot close");
    }
    // rename replaces an existing target in one step.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int saved = errno;
        ::unlink(temporary.c_str());
        errno = saved;
        return fail("cannot replace");
    }
    // The rename itself reaches the disk with the folder's entry.
    const int dirFd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace platform
