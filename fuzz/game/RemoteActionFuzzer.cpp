/*
 * Reads any bytes as a property-list dictionary and hands it to the remote-action receiver. A
 * refused message must carry no action, and an accepted action, written back out and received
 * again, must come back equal and without error.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/QLMRemoteAction.hpp"
#include "platform/PropertyList.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto value = platform::parsePropertyList(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!value || !value->isDictionary()) return 0;
    const auto received = QLMRemoteAction::receiveMessage(*value->dictionary());
    if (received.error) {
        if (received.action.identifier() != QLMRemoteAction::Identifier::none) std::abort();
        return 0;
    }
    const auto again = QLMRemoteAction::receiveMessage(received.action.dictionary("en-US"));
    if (again.error || !(again.action == received.action)) std::abort();
    return 0;
}
