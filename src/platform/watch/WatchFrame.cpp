/*
 * Turns WatchFrame values into length-prefixed XML property lists and back, and splits a byte
 * stream into frames. encodeWatchFrame builds the top-level dictionary and prefixes its byte
 * count. decodeWatchFrame checks size, parsing and the tree limits, then each top-level key, then
 * the rules tying kinds to ids. WatchFrameReader::feed keeps unconsumed bytes between calls,
 * passes each complete payload to decodeWatchFrame, and stays broken after the first bad length or
 * frame.
 */
#include "platform/watch/WatchFrame.hpp"

#include "platform/PropertyList.hpp"

namespace platform {

namespace {

constexpr std::string_view kKind = "Kind";
constexpr std::string_view kId = "Id";
constexpr std::string_view kBody = "Body";

// kindName and kindFromName both read this one table, so a kind added to the enum needs an entry
// here to be encoded or decoded.
constexpr std::pair<WatchFrame::Kind, std::string_view> kKinds[] = {
    {WatchFrame::Kind::Message, "Message"},
    {WatchFrame::Kind::Reply, "Reply"},
    {WatchFrame::Kind::Error, "Error"},
    {WatchFrame::Kind::Context, "Context"},
    {WatchFrame::Kind::ComplicationUserInfo, "ComplicationUserInfo"},
};

std::string_view kindName(WatchFrame::Kind kind) {
    for (const auto& [k, name] : kKinds)
        if (k == kind) return name;
    return "";
}

std::optional<WatchFrame::Kind> kindFromName(std::string_view name) {
    for (const auto& [k, text] : kKinds)
        if (text == name) return k;
    return std::nullopt;
}

/// Within the depth and value limits.
bool fits(const PlistValue& value, int depth, std::size_t& count) {
    // The top-level dictionary is depth 0 and the body depth 1, so the body's entries start at
    // depth 2; count is shared through the recursion and so totals every value in the tree.
    if (depth > kWatchFrameMaximumDepth || ++count > kWatchFrameMaximumValues) return false;
    if (const auto* list = value.array()) {
        for (const auto& element : *list)
            if (!fits(element, depth + 1, count)) return false;
    } else if (const auto* dictionary = value.dictionary()) {
        for (const auto& [key, element] : *dictionary)
            if (!fits(element, depth + 1, count)) return false;
    }
    return true;
}

std::optional<WatchFrame> fail(std::string* error, std::string reason) {
    if (error) *error = std::move(reason);
    return std::nullopt;
}

std::string lengthPrefix(std::size_t length) {
    std::string prefix(4, '\0');
    // Writes the length most significant byte first: 300 (0x12C) becomes 00 00 01 2C. Only the low
    // 32 bits are written, and the size check in encodeWatchFrame keeps lengths far below that.
    for (int i = 0; i < 4; ++i) prefix[static_cast<std::size_t>(i)] = static_cast<char>((length >> (24 - 8 * i)) & 0xff);
    return prefix;
}

}  // namespace

std::optional<std::string> encodeWatchFrame(const WatchFrame& frame) {
    PlistDictionary dictionary{{std::string(kKind), std::string(kindName(frame.kind))}, {std::string(kBody), frame.body}};
    // An id of 0 is left out, and decoding leaves frame.id at its default 0, so both sides read a
    // missing Id as 0.
    if (frame.id != 0) dictionary[std::string(kId)] = frame.id;
    const auto xml = propertyListXml(dictionary);
    if (xml.size() > kWatchFrameMaximumBytes) return std::nullopt;
    return lengthPrefix(xml.size()) + xml;
}

std::optional<WatchFrame> decodeWatchFrame(std::string_view payload, std::string* error) {
    if (payload.size() > kWatchFrameMaximumBytes) return fail(error, "frame too long");
    std::string parseError;
    auto value = parsePropertyList(payload, &parseError);
    if (!value) return fail(error, "unreadable frame: " + parseError);
    std::size_t count = 0;
    if (!fits(*value, 0, count)) return fail(error, "frame nested too deep or too large");
    auto* dictionary = value->dictionary();
    if (!dictionary) return fail(error, "frame is not a dictionary");

    WatchFrame frame;
    bool hasKind = false;
    bool hasBody = false;
    for (auto& [key, entry] : *dictionary) {
        if (key == kKind) {
            const auto kind = entry.string() ? kindFromName(*entry.string()) : std::nullopt;
            if (!kind) return fail(error, "unknown frame kind");
            frame.kind = *kind;
            hasKind = true;
        } else if (key == kId) {
            if (!entry.isInteger() || *entry.integer() < 0) return fail(error, "frame id is not a count");
            frame.id = *entry.integer();
        } else if (key == kBody) {
            if (!entry.dictionary()) return fail(error, "frame body is not a dictionary");
            frame.body = std::move(*entry.dictionary());
            hasBody = true;
        } else {
            return fail(error, "unknown frame entry \"" + key + "\"");
        }
    }
    if (!hasKind || !hasBody) return fail(error, "frame lacks its kind or body");
    // Reply and Error must name the message they answer, Context and ComplicationUserInfo must
    // carry no id, and a Message may have either.
    const bool answers = frame.kind == WatchFrame::Kind::Reply || frame.kind == WatchFrame::Kind::Error;
    if (answers && frame.id == 0) return fail(error, "an answer without the id it answers");
    if (!answers && frame.kind != WatchFrame::Kind::Message && frame.id != 0)
        return fail(error, "an id on a frame that takes none");
    return frame;
}

bool WatchFrameReader::feed(std::string_view bytes, std::vector<WatchFrame>& frames, std::string* error) {
    if (broken_) {
        if (error) *error = "stream already broken";
        return false;
    }
    buffer_.append(bytes);
    std::size_t offset = 0;
    // Each pass reads a big-endian length at offset and stops when fewer than 4 bytes or less than
    // the whole payload remain: a prefix announcing 10 followed by only 6 payload bytes stays
    // buffered for the next call.
    while (buffer_.size() - offset >= 4) {
        std::size_t length = 0;
        for (std::size_t i = 0; i < 4; ++i) length = (length << 8) | static_cast<unsigned char>(buffer_[offset + i]);
        // Checked before waiting for the payload, so a huge announced length breaks the stream at
        // once instead of buffering that many bytes.
        if (length > kWatchFrameMaximumBytes) {
            broken_ = true;
            if (error) *error = "frame too long";
            return false;
        }
        if (buffer_.size() - offset - 4 < length) break;
        auto frame = decodeWatchFrame(std::string_view(buffer_).substr(offset + 4, length), error);
        // Frames decoded earlier in this call stay in frames; the decode reason has already gone
        // to error.
        if (!frame) {
            broken_ = true;
            return false;
        }
        frames.push_back(std::move(*frame));
        offset += 4 + length;
    }
    // Consumed bytes are erased once per call, so after a successful call the buffer holds only
    // the start of an incomplete frame.
    buffer_.erase(0, offset);
    return true;
}

}  // namespace platform
