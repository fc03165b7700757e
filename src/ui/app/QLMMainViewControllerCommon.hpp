#pragma once
// What the main screen's source files share: short names and the step out
// of an ending. Included by the main screen's own .cpp files only
// (QLMMainViewController*.cpp and its parts, QLMMainScreen*.cpp).

#include <functional>
#include <utility>

#include "audio/SoundManager.hpp"
#include "audio/SpeechManager.hpp"
#include "game/QLMGameFlowController.hpp"
#include "ui/app/QLMMainViewController.hpp"
#include "utilities/GeneralPersistence.hpp"

namespace mainscreen::common {

using Identifier = QLMSheet::Identifier;
using Sender = QLMRemoteAction::Sender;
using M = QLMMainViewController;

/// Takes the story out of its ending: no end game, end screen, clock or
/// submitted backward code.
inline void leaveEnding(QLMGameFlowController& flow) {
    flow.changeVariable("$submittedBackwardCode", TWNValue::boolValue(false));
    flow.setEndGame(false);
    for (const char* name : {"$endGameFinished", "$endScreen", "$hideClockAgain"})
        flow.changeVariable(name, TWNValue::boolValue(false));
}

}  // namespace mainscreen::common
