#pragma once
// The whole desktop program, built from its parts: the program as its
// window shows it (QLMProgram, on the shared services) and what the desktop
// adds around it — the window's title and bringing it forward, the
// desktop's notification service, the hand-over of later starts, the screen
// reader's state with the game's own voice for it, the window's life
// events and the layout pass before each frame.
//
// Each desktop part comes in through a seam of its own (the classes below):
// the program's main hands it the real ones (app/DesktopParts.hpp), the
// tests that play through the program hand it fakes
// (tests/support/ComposedProgram.hpp). A part that is missing leaves its
// share out: no title, no desktop notifications, no hand-overs, a screen
// reader that never runs.
//
// What the parts report comes back on the main run loop; nothing reaches
// the program once it is gone.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/WindowEvent.hpp"
#include "ui/app/QLMDesktopNotifications.hpp"
#include "ui/app/QLMProgram.hpp"

namespace platform::media {
class SpeechEngine;
}
class QLMScreenReaderSpeech;

class QLMDesktopProgram {
public:
    /// The window the program shows in.
    class Window {
    public:
        virtual ~Window() = default;
        virtual void setTitle(const std::string& title) = 0;
        /// Restores, raises and focuses the window (as far as the window
        /// system lets it).
        virtual void bringToFront() = 0;
    };

    /// The desktop's notification service.
    class Notifier {
    public:
        /// One notification: pairs of action key and label ("default" is
        /// the click on the notification itself).
        struct Notice {
            std::string summary;
            std::string body;
            QLMDesktopNotifications::Actions actions;
        };
        virtual ~Notifier() = default;
        virtual void show(const Notice& notice) = 0;
        /// Set by the program: the player chose `action` on a notice.
        std::function<void(const std::string& action)> actionChosen;
        /// Set by the program: there is no service; `why` is one line.
        std::function<void(const std::string& why)> unavailable;
    };

    /// Later starts on the same data folder, handing over their arguments.
    class HandOver {
    public:
        virtual ~HandOver() = default;
        /// Starts taking hand-overs; each arrives with the other start's
        /// arguments.
        virtual void listen(std::function<void(std::vector<std::string>)> handedOver) = 0;
        /// Takes no more.
        virtual void stopListening() = 0;
    };

    /// Whether the screen reader mode is on: the program's own switch or
    /// the desktop's screen reader.
    class ScreenReader {
    public:
        virtual ~ScreenReader() = default;
        /// The mode before the desktop has answered.
        virtual bool isOnAtStart() const = 0;
        /// Follows the mode: `changed` gets it when the desktop answers and
        /// whenever it changes after that.
        virtual void follow(std::function<void(bool on)> changed) = 0;
    };

    struct Parts {
        /// The shared services (see QLMServices). When their local
        /// notifications are the desktop's centre (QLMDesktopNotifications),
        /// it is connected to the delegate, to the window's title (the
        /// badge) and to `notifier`.
        std::unique_ptr<QLMServices> services;
        std::shared_ptr<QLMDesktopServices> desktop;
        /// The command line: a link in it is read when the program becomes
        /// active; the notification centre takes the program's path and a
        /// notification it was opened from.
        int argc = 0;
        char** argv = nullptr;
        std::shared_ptr<Window> window;
        std::shared_ptr<Notifier> notifier;
        std::shared_ptr<HandOver> handOver;
        std::shared_ptr<ScreenReader> screenReader;
        /// The voice the screen reader mode speaks with; none: silent.
        std::shared_ptr<platform::media::SpeechEngine> speechEngine;
    };

    /// The window's title without a badge.
    static constexpr const char* kTitle = "Quillmere";

    /// Builds the program (composeProgram) and connects every part to it.
    explicit QLMDesktopProgram(Parts parts);
    ~QLMDesktopProgram();
    QLMDesktopProgram(const QLMDesktopProgram&) = delete;
    QLMDesktopProgram& operator=(const QLMDesktopProgram&) = delete;

    /// What the window's event means for the program's life.
    void windowEvent(platform::WindowEvent event);
    /// The layout pass before a frame, inside the failure boundary the
    /// window's events have: a sheet's layout that throws prints one
    /// console line and the frame is drawn as the views stand.
    void layout();
    /// The program is on its way out: no hand-over reaches it any more.
    void stopTakingHandOvers();

    QLMProgram& program() { return program_; }
    const std::shared_ptr<platform::Window>& window() const { return program_.window; }

private:
    QLMProgram compose();
    void screenReaderChanged(bool on);
    void handedOver(const std::vector<std::string>& arguments);
    void showBadge(std::int64_t badge);

    /// What the parts call back through: gone with the program, before
    /// anything else of it.
    std::shared_ptr<QLMDesktopProgram*> self_;
    Parts parts_;
    std::shared_ptr<QLMDesktopNotifications> notifications_;
    QLMProgram program_;
    std::shared_ptr<QLMScreenReaderSpeech> screenReaderSpeech_;
    std::string title_ = kTitle;
};
