/*
 * Pure helpers for the menu: which interface states its navigation buttons lead to, and how a
 * stored fraction becomes a slider percentage.
 */
#include "ui/sheets/QLMMenuEntries.hpp"

#include <cmath>

namespace menuentries {

std::vector<QLMUIState> navigationTargets(bool endGameFinished, bool debugMode) {
    using S = QLMUIState;
    if (endGameFinished) {
        if (debugMode) return {S::archive, S::credits, S::cancelTrip, S::end};
        return {S::archive, S::credits};
    }
    if (debugMode) return {S::chat, S::archive, S::cancelTrip, S::credits, S::end};
    return {S::chat, S::archive, S::cancelTrip, S::credits};
}

int volumePercentage(double fraction) {
    // Example: 0.5 gives 50 and −0.004 gives 0; infinity also reads 0.
    const double percent = std::trunc(fraction * 100);
    if (!std::isfinite(percent)) return 0;
    // Fractions above 1 do not come from the sliders; keep them printable.
    if (percent > 1e6) return 1000000;
    if (percent < -1e6) return -1000000;
    return static_cast<int>(percent);
}

}  // namespace menuentries
