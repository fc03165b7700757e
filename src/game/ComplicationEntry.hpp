#pragma once
// One entry of the watch complication's timeline: a connection status and
// the moment from which it holds, derived from a passage snapshot. A waiting
// passage gives two entries: the status now and the status once the wait
// is over.

#include <cstdint>

#include "game/PassageData.hpp"
#include "platform/PlistValue.hpp"
#include "story/engine/TWNConnectionStatus.hpp"

class ComplicationEntry {
public:
    TWNConnectionStatus status = TWNConnectionStatus::Unknown;
    platform::Date fireDate;

    ComplicationEntry() = default;
    ComplicationEntry(TWNConnectionStatus status, platform::Date fireDate) : status(status), fireDate(fireDate) {}

    /// 2 for a waiting snapshot (NoNewMessages or JustAMoment), else 1.
    static std::int64_t entryCount(const PassageData& passageData);
    /// Entry 0 is the status now; entry 1 of a waiting snapshot is
    /// NewMessages at its fire date, or, without a reference date, Unknown
    /// one minute (a wait of at most a minute) or five minutes from now.
    /// "Now" is the main loop's clock.
    ComplicationEntry(const PassageData& passageData, std::int64_t index);

    /// Same status; the dates count only for NoNewMessages and JustAMoment.
    bool operator==(const ComplicationEntry& other) const;
};
