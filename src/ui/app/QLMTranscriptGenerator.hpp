#pragma once
// Plays the whole story in one go, choosing answers at random without
// waiting, and writes the played route: simulated days and clock times,
// answers, messages, warnings about dead ends and answers that end with a
// full stop, then the story variables, the character traits and the
// history. Every step follows a link through the game flow, so the story is
// saved as in real play.

#include <ostream>
#include <random>

class QLMGameFlowController;

namespace transcript {

inline constexpr int stepLimit = 5000;

/// Returns the number of steps taken.
int generate(QLMGameFlowController& gameFlow, std::ostream& out, std::mt19937& random);

}  // namespace transcript
