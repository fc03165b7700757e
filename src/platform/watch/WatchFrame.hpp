#pragma once
// The frames the watch link's socket carries: a 4-byte big-endian length,
// then that many bytes of an XML property list holding one dictionary:
//
//   { "Kind": "Message", "Id": 7, "Body": { ...the payload... } }
//
// Kinds: "Message" (an "Id" above 0 asks for a reply), "Reply" and "Error"
// (answer the message with that "Id"; an error's body is {"Error": text}),
// "Context" (the latest application context) and "ComplicationUserInfo".
//
// Frames come from another process, so a reader takes nothing on trust: a
// frame longer than 1 MiB, a body nested too deep or holding too many values,
// an unknown kind or top-level key, or a mistyped entry breaks the stream.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PlistValue.hpp"

namespace platform {

struct WatchFrame {
    enum class Kind { Message, Reply, Error, Context, ComplicationUserInfo };
    Kind kind = Kind::Message;
    std::int64_t id = 0;
    PlistDictionary body;
    bool operator==(const WatchFrame&) const = default;
};

inline constexpr std::size_t kWatchFrameMaximumBytes = 1024 * 1024;
inline constexpr int kWatchFrameMaximumDepth = 24;
inline constexpr std::size_t kWatchFrameMaximumValues = 100'000;

/// The length prefix and the property list; nothing when the frame would
/// exceed the length limit.
std::optional<std::string> encodeWatchFrame(const WatchFrame& frame);

/// One frame from the bytes after its length prefix; nothing (and a reason)
/// when they do not make a sound frame.
std::optional<WatchFrame> decodeWatchFrame(std::string_view payload, std::string* error = nullptr);

/// Splits a byte stream into frames.
class WatchFrameReader {
public:
    /// Appends the bytes and moves every complete frame to `frames`. False
    /// (with a reason) once the stream is broken; the reader then stays broken.
    bool feed(std::string_view bytes, std::vector<WatchFrame>& frames, std::string* error = nullptr);
    /// Bytes of an incomplete frame are waiting.
    bool hasPartialFrame() const { return !buffer_.empty(); }
    bool broken() const { return broken_; }

private:
    std::string buffer_;
    bool broken_ = false;
};

}  // namespace platform
