// Any bytes as what a watch peer sends down the socket: the frame reader
// takes them in two chunks (split where the first byte says), refuses them or
// yields frames, and every frame it yields is written and read back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Console.hpp"
#include "platform/watch/WatchFrame.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static platform::ConsoleCapture* quiet = new platform::ConsoleCapture();
    quiet->clear();
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t split = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);

    platform::WatchFrameReader reader;
    std::vector<platform::WatchFrame> frames;
    if (reader.feed(bytes.substr(0, split), frames)) reader.feed(bytes.substr(split), frames);

    // The whole stream at once gives the same frames as the two chunks, up
    // to where the stream breaks.
    platform::WatchFrameReader whole;
    std::vector<platform::WatchFrame> wholeFrames;
    whole.feed(bytes, wholeFrames);
    if (!reader.broken() && !whole.broken() && wholeFrames.size() != frames.size()) __builtin_trap();

    for (const auto& frame : frames) {
        const auto encoded = platform::encodeWatchFrame(frame);
        if (!encoded) continue;  // writing may escape characters past the limit
        const auto again = platform::decodeWatchFrame(std::string_view(*encoded).substr(4));
        if (!again || again->kind != frame.kind || again->id != frame.id) __builtin_trap();
        // After the first write (which may replace characters XML cannot
        // hold) nothing changes any more.
        const auto second = platform::encodeWatchFrame(*again);
        if (!second) __builtin_trap();
        const auto third = platform::decodeWatchFrame(std::string_view(*second).substr(4));
        if (!third || platform::encodeWatchFrame(*third) != second) __builtin_trap();
    }
    return 0;
}
