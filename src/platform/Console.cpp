/*
 * Implements console output, line throttling and capture. One mutex guards both the writes and the
 * stack of live captures. A line therefore goes either to standard output or to the newest
 * capture, never to both. ThrottledConsole keeps its own lock for its timing and calls console
 * only after releasing it. printable turns arbitrary bytes into a printable line by writing
 * control bytes and malformed UTF-8 as \xNN.
 */
#include "platform/Console.hpp"
#include "platform/ThrottledConsole.hpp"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>

namespace platform {
namespace {

// A function-local static is built on first use, so console works even during static
// initialization.
std::mutex& consoleMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<ConsoleCapture*>& captures() {
    static std::vector<ConsoleCapture*> stack;
    return stack;
}

}  // namespace

void console(std::string_view line) {
    std::lock_guard lock(consoleMutex());
    if (!captures().empty()) {
        // Only the back of the stack receives the line; outer captures get nothing while an inner
        // one lives.
        captures().back()->lines_.emplace_back(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    // Each line is flushed so that it appears at once, even when standard output is a buffered
    // pipe.
    std::fflush(stdout);
}

std::string printable(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    const auto escape = [&](unsigned char byte) {
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    };
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            // Bytes below 0x20 and DEL are escaped, so a newline becomes \x0A and the result stays
            // one line.
            if (lead < 0x20 || lead == 0x7F) escape(lead);
            else out += static_cast<char>(lead);
            ++i;
            continue;
        }
        // The length and the range of the second byte of a valid sequence
        // (no overlong forms, no surrogates, nothing past U+10FFFF).
        std::size_t length = 0;
        // Leads 0x80 to 0xC1 and 0xF5 to 0xFF keep length 0, so they are always escaped.
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        }
        // The length check comes before bytes[i + 1] is read, so a sequence cut off at the end of
        // the text is never read past its end.
        bool valid = length > 0 && i + length <= text.size() && bytes[i + 1] >= low && bytes[i + 1] <= high;
        for (std::size_t k = 2; valid && k < length; ++k) valid = bytes[i + k] >= 0x80 && bytes[i + k] <= 0xBF;
        // C1 controls (U+0080 to U+009F) are escaped as well.
        if (valid && lead == 0xC2 && bytes[i + 1] < 0xA0) valid = false;
        if (!valid) {
            // Only the lead byte is escaped. Each continuation byte after it is then met as a lead
            // in the 0x80 to 0xBF range and escaped on its own.
            escape(lead);
            ++i;
            continue;
        }
        out.append(text.data() + i, length);
        i += length;
    }
    return out;
}

bool ThrottledConsole::line(const std::string& text, Clock::time_point now) {
    std::size_t heldBack = 0;
    {
        std::lock_guard lock(mutex_);
        // The first line always goes out; any later line within interval_ of the last one written
        // is only counted. With a 1 s interval and lines at 0, 0.3, 0.6 and 1.2 s, the first and
        // the last are written, and the last adds "(and 2 more…)".
        if (written_ && now - last_ < interval_) {
            ++heldBack_;
            return false;
        }
        written_ = true;
        last_ = now;
        heldBack = std::exchange(heldBack_, 0);
    }
    // console is called outside mutex_, so this lock is never held while waiting for the console
    // lock.
    console(heldBack == 0 ? text
                          : text + " (and " + std::to_string(heldBack) + " more like it not shown since the last line)");
    return true;
}

ConsoleCapture::ConsoleCapture() {
    std::lock_guard lock(consoleMutex());
    captures().push_back(this);
}

// The capture is removed by identity wherever it sits, so captures destroyed out of order leave
// the others in place.
ConsoleCapture::~ConsoleCapture() {
    std::lock_guard lock(consoleMutex());
    auto& stack = captures();
    stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
}

std::vector<std::string> ConsoleCapture::lines() const {
    std::lock_guard lock(consoleMutex());
    // Returns a copy made under the lock, so other threads can keep appending while the caller
    // reads it.
    return lines_;
}

bool ConsoleCapture::contains(std::string_view fragment) const {
    std::lock_guard lock(consoleMutex());
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
}

void ConsoleCapture::clear() {
    std::lock_guard lock(consoleMutex());
    lines_.clear();
}

}  // namespace platform
