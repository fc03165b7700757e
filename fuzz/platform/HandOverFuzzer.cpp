// Any bytes as what another start sends to the running copy's hand-over
// socket: the request is taken, or refused for a reason that fits it; what
// is taken is exactly what a start that sent those arguments would send, and
// never more than a hand-over may hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/desktop/SingleInstance.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using platform::desktop::SingleInstance;
    using Problem = SingleInstance::Request::Problem;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    static constexpr std::string_view kHeader = "QLM-ARGS 1\n";
    const auto request = SingleInstance::parseRequest(bytes);
    if (request.problem != Problem::none && !request.arguments.empty()) __builtin_trap();
    switch (request.problem) {
        case Problem::none: {
            if (request.arguments.size() > SingleInstance::kMaxArguments) __builtin_trap();
            std::string sent(kHeader);
            for (const auto& argument : request.arguments) {
                if (argument.find('\0') != std::string::npos) __builtin_trap();
                sent += argument;
                sent.push_back('\0');
            }
            if (sent != bytes || sent.size() > kHeader.size() + SingleInstance::kMaxBytes) __builtin_trap();
            break;
        }
        case Problem::notAHandOver:
            if (bytes.substr(0, kHeader.size()) == kHeader) __builtin_trap();
            break;
        case Problem::malformed:
            if (bytes.empty() || bytes.back() == '\0') __builtin_trap();
            break;
        case Problem::tooLong: {
            std::size_t zeros = 0;
            for (const char c : bytes) zeros += c == '\0';
            if (bytes.size() <= kHeader.size() + SingleInstance::kMaxBytes && zeros <= SingleInstance::kMaxArguments)
                __builtin_trap();
            break;
        }
    }
    return 0;
}
