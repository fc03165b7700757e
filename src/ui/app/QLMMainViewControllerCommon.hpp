#pragma once
// What the main screen's source files share: short names for the services
// they call at every turn. Included by the main screen's own .cpp files only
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

inline GeneralPersistence& persistence() { return GeneralPersistence::shared(); }

inline void play(SoundEffect effect, bool allowRepeat = false) {
    SoundManager::shared().playEffect(effect, allowRepeat);
}

inline void stopSpeech() { SpeechManager::shared().stopSpeaking(platform::media::SpeechBoundary::Immediate, true); }

/// Takes the story out of its ending: no end game, end screen, clock or
/// submitted backward code.
inline void leaveEnding(QLMGameFlowController& flow) {
    flow.changeVariable("$submittedBackwardCode", TWNValue::boolValue(false));
    flow.setEndGame(false);
    for (const char* name : {"$endGameFinished", "$endScreen", "$hideClockAgain"})
        flow.changeVariable(name, TWNValue::boolValue(false));
}

}  // namespace mainscreen::common
