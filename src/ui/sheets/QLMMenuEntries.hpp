#pragma once
// What the menu offers, apart from its views: the navigation entries by the
// state of the game and the percentages its sliders show.

#include <vector>

#include "utilities/QLMUIState.hpp"

namespace menuentries {

/// The interface states the navigation buttons switch to, in button order:
/// after the end game only the archive and the credits (with the code wheels
/// and the end screen behind them in debug mode); before it the chat, the
/// archive, the code wheels and the credits, and in debug mode the end
/// screen.
std::vector<QLMUIState> navigationTargets(bool endGameFinished, bool debugMode);

/// A stored fraction as the whole percentage the sliders show: truncated
/// toward zero, never rounded (a stored 0.7 reads 69 as a 32-bit float). A
/// value that is not a number reads 0.
int volumePercentage(double fraction);

}  // namespace menuentries
