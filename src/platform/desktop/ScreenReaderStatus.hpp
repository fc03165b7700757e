#pragma once
// Whether the player's screen reader runs: the desktop's accessibility bus
// says so in the property ScreenReaderEnabled of org.a11y.Status (on the
// session bus, object /org/a11y/bus of org.a11y.Bus), which this reads at
// start and then follows through its change signals; QLM_SCREEN_READER=1
// turns the screen reader mode on whatever the desktop says.
//
// The bus is served on the program's GLib thread (GLibLoop); the states go
// to the main run loop. Without a session bus or an accessibility bus the
// desktop counts as having no screen reader.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class RunLoop;
}

namespace platform::desktop {

class GLibLoop;

class ScreenReaderStatus {
public:
    /// The program's own switch: true for "1", false for "0", nothing when
    /// unset or anything else.
    static std::optional<bool> fromEnvironment(const char* value);
    static std::optional<bool> fromEnvironment();
    /// The mode: on when the switch says 1 or the desktop's reader runs.
    static bool modeFor(std::optional<bool> environment, bool desktop) { return environment.value_or(false) || desktop; }

    /// Follows the desktop's screen reader; `changed` runs on the main run
    /// loop with the state read at start and with every change after it
    /// (never after the watcher is gone).
    static std::unique_ptr<ScreenReaderStatus> follow(std::function<void(bool)> changed);
    /// The same on a given GLib thread and run loop (both outlive the watcher).
    static std::unique_ptr<ScreenReaderStatus> follow(GLibLoop& glib, RunLoop& loop, std::function<void(bool)> changed);
    ~ScreenReaderStatus();
    ScreenReaderStatus(const ScreenReaderStatus&) = delete;
    ScreenReaderStatus& operator=(const ScreenReaderStatus&) = delete;

    struct State;

private:
    ScreenReaderStatus() = default;
    std::shared_ptr<State> state_;
};

}  // namespace platform::desktop
