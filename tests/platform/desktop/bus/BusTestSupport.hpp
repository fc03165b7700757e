#pragma once
// What the desktop bus tests share: whether run_with_notification_daemon.sh
// started the mocks, and a run loop served until a condition holds.
#include <cstdlib>
#include <string>

#include "support/PumpUntil.hpp"

namespace qlmtest {

/// True in the script's second run, with the mock services on the bus.
inline bool busMocksRun() {
    const char* mode = std::getenv("QLM_NOTIFICATION_DAEMON");
    return mode && std::string(mode) == "mock";
}

}  // namespace qlmtest
