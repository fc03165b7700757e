/*
 * Builds the complication's timeline entries from a passage snapshot, taking the present time from
 * the main run loop's clock.
 */
#include "game/ComplicationEntry.hpp"

#include "platform/RunLoop.hpp"

namespace {

bool isWaiting(TWNConnectionStatus status) {
    return status == TWNConnectionStatus::NoNewMessages || status == TWNConnectionStatus::JustAMoment;
}

platform::Date now() { return platform::RunLoop::main().clock()->now(); }

platform::Date later(double seconds) { return platform::Date{now().secondsSince1970 + seconds}; }

}  // namespace

std::int64_t ComplicationEntry::entryCount(const PassageData& passageData) {
    return isWaiting(passageData.connectionStatus()) ? 2 : 1;
}

ComplicationEntry::ComplicationEntry(const PassageData& passageData, std::int64_t index) {
    const auto current = passageData.connectionStatus();
    // Index 0, or any index of a snapshot that is not waiting, gives the current status at the
    // present time.
    if (index == 0 || !isWaiting(current)) {
        status = current;
        fireDate = now();
    } else if (!passageData.referenceDate) {
        status = TWNConnectionStatus::Unknown;
        // For example, waitMinutes 1 gives now plus 60 seconds, and waitMinutes 3 gives now plus
        // 300 seconds.
        fireDate = later(passageData.waitMinutes <= 1 ? 60.0 : 300.0);
    } else {
        status = TWNConnectionStatus::NewMessages;
        // Falls back to the present time when the snapshot has no fire date.
        fireDate = passageData.fireDate().value_or(now());
    }
}

bool ComplicationEntry::operator==(const ComplicationEntry& other) const {
    if (status != other.status) return false;
    return !isWaiting(status) || fireDate == other.fireDate;
}
