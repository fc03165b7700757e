#include "platform/Console.hpp"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace platform {
namespace {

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
        captures().back()->lines_.emplace_back(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

ConsoleCapture::ConsoleCapture() {
    std::lock_guard lock(consoleMutex());
    captures().push_back(this);
}

ConsoleCapture::~ConsoleCapture() {
    std::lock_guard lock(consoleMutex());
    auto& stack = captures();
    stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
}

std::vector<std::string> ConsoleCapture::lines() const {
    std::lock_guard lock(consoleMutex());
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
