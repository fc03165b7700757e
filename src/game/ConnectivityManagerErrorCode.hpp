#pragma once
// The errors of the watch link. The link itself lives in a later layer; the
// remote player needs to tell these apart, so they are declared here and the
// link uses this type as its own error code.

#include <string_view>

#include "platform/ThrownErrors.hpp"

enum class ConnectivityManagerErrorCode { notReachable, noSession, watchNotActive, wrongSender };

/// The error's name ("wrongSender"), for replies and debug lines.
constexpr std::string_view errorCodeName(ConnectivityManagerErrorCode code) {
    switch (code) {
        case ConnectivityManagerErrorCode::notReachable: return "notReachable";
        case ConnectivityManagerErrorCode::noSession: return "noSession";
        case ConnectivityManagerErrorCode::watchNotActive: return "watchNotActive";
        case ConnectivityManagerErrorCode::wrongSender: return "wrongSender";
    }
    return "unknown";
}

/// A task, a timer or an action that throws one of these names it on the
/// console.
inline const bool kConnectivityManagerErrorCodesNamed = platform::nameThrownErrorCodes<ConnectivityManagerErrorCode>(
    "ConnectivityManagerErrorCode", [](ConnectivityManagerErrorCode code) { return errorCodeName(code); });
