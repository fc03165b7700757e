/*
 * Runs an action through its three phases. The action the game flow returns before the interface
 * replaces the given one, and the screens, the watch and the after phase all receive that returned
 * action. Each phase sorts its failures by catch clause and passes over one expected code in
 * silence: wrongSender from the screens, delegateMissing or wrongSender from the watch,
 * notImplemented after the interface. Other failures become debug or console lines. A file-local
 * helper turns whatever exception is in flight into text.
 */
#include "game/QLMRemotePlayer.hpp"

#include "platform/Console.hpp"

#include <exception>
#include <string>

#include "game/ConnectivityManagerErrorCode.hpp"
#include "game/QLMWatchLink.hpp"
#include "utilities/BKFDebugLog.hpp"
#include "utilities/BKFRawEnum.hpp"

namespace {

using ErrorCode = QLMRemoteAction::ErrorCode;
using Phase = QLMRemoteAction::Phase;

// Both error types are named through errorCodeName, so a debug line names a code the same way
// whichever type was thrown.
std::string name(ErrorCode code) { return std::string(errorCodeName(code)); }

std::string name(ConnectivityManagerErrorCode code) { return std::string(errorCodeName(code)); }

/// The text of the exception being handled, for debug lines.
std::string currentErrorText() {
    try {
        // A bare throw rethrows the exception currently being handled, so this helper works only
        // when called from inside a catch handler; called anywhere else it ends the program
        // through std::terminate.
        throw;
    } catch (ErrorCode code) {
        return name(code);
    } catch (ConnectivityManagerErrorCode code) {
        return name(code);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

std::shared_ptr<QLMRemotePlayerDelegate> QLMRemotePlayer::watchDelegate() const {
    // An unset optional means no watch delegate was ever set, so the process-wide link is used. A
    // pointer that was set but is empty or expired locks to null, and apply then skips the watch
    // step.
    if (watchDelegate_) return watchDelegate_->lock();
    return QLMWatchLink::shared();
}

void QLMRemotePlayer::apply(const QLMRemoteAction& action, QLMRemoteAction::Sender sender,
                            const Completion& completion) {
    // Takes completion by reference, which is valid only while apply runs; a null completion turns
    // every report into a no-op.
    const auto complete = [&](std::optional<ErrorCode> error) {
        if (completion) completion(error);
    };

    // 1. Before the interface.
    QLMRemoteAction current = action;
    {
        const auto gameFlow = gameFlowControllerDelegate();
        if (!gameFlow) {
            debugLog({name(ErrorCode::delegateMissing), current.description()});
            complete(ErrorCode::delegateMissing);
            return;
        }
        try {
            // Assigning the result means every later phase sees what the game flow made of the
            // action, not what the caller passed in.
            current = gameFlow->performRemoteAction(current, sender, Phase::BeforeInterface);
        } catch (ErrorCode code) {
            // wrongState on an action from the phone returns without calling the completion and
            // without running any later phase.
            if (code == ErrorCode::wrongState && sender == QLMRemoteAction::Sender::IOS) {
                debugLog({"try to recover from error ", name(code), " sender:", rawString(sender), "\n",
                          current.description()});
                return;
            }
            debugLog({name(code), current.description()});
            complete(code);
            return;
        } catch (...) {
            // Takes the text while still inside the handler, because currentErrorText rethrows the
            // exception in flight.
            const auto text = currentErrorText();
            complete(ErrorCode::unknown);
            debugLog({text, current.description()});
            return;
        }
    }

    // 2. The outcome of the first phase is known.
    complete(std::nullopt);

    // 3. The screens.
    if (const auto screens = iosDelegate()) {
        try {
            screens->performRemoteAction(current, sender, Phase::DuringInterface);
        } catch (ConnectivityManagerErrorCode code) {
            if (code != ConnectivityManagerErrorCode::wrongSender) debugLog({"ios:", name(code)});
        } catch (...) {
            // An ErrorCode thrown by the screens has no clause of its own and lands here, where it
            // is logged by name.
            debugLog({"ios:", currentErrorText()});
        }
    } else {
        debugLog({"WARING: No iOS remote delegate. This is supposed to happen in Background mode."});
    }

    // 4. The watch.
    if (const auto watch = watchDelegate()) {
        try {
            watch->performRemoteAction(current, sender, Phase::DuringInterface);
        } catch (ErrorCode code) {
            // Failures of the watch are logged at most and never stop the after phase.
            if (code != ErrorCode::delegateMissing) debugLog({"watch:", name(code)});
        } catch (ConnectivityManagerErrorCode code) {
            if (code != ConnectivityManagerErrorCode::wrongSender) debugLog({"watch:", name(code)});
        } catch (...) {
            debugLog({"watch:", currentErrorText()});
        }
    }

    // 5. After the interface; its failures change nothing for the caller,
    // but they are said on the console.
    if (const auto gameFlow = gameFlowControllerDelegate()) {
        // The game-flow delegate is looked up again, so one released during the interface phases
        // simply skips this step.
        try {
            gameFlow->performRemoteAction(current, sender, Phase::AfterInterface);
        } catch (ErrorCode code) {
            // Codes other than notImplemented go to the console rather than the debug log; the
            // completion has already been called and hears nothing of them.
            if (code != ErrorCode::notImplemented)
                platform::console("After the interface, " + current.description() + " failed: " + name(code));
        } catch (...) {
            platform::console("After the interface, " + current.description() + " failed: " + currentErrorText());
        }
    }
}
