#pragma once
// The screen reader's side of the view layer. Whether the screen reader
// runs is the process's state, not a stored setting: the desktop program
// follows the desktop's screen reader (or its own switch) and sets it at
// start and whenever that changes. What the program posts to
// the screen reader (a changed screen, a changed layout, an announcement)
// is recorded, and handed to a listener when one is installed.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class View;

enum class AccessibilityNotification { ScreenChanged, LayoutChanged, Announcement };

struct AccessibilityPost {
    AccessibilityNotification kind;
    std::weak_ptr<View> element;  // the element to move to, if any
    std::string text;             // the announcement
};

class Accessibility {
public:
    Accessibility() = delete;

    static bool isVoiceOverRunning();
    /// Tells the running listener when the state changes.
    static void setVoiceOverRunning(bool running);
    static void setRunningListener(std::function<void(bool running)> listener);

    /// Records the notification and tells the listener.
    static void post(AccessibilityNotification kind, const std::shared_ptr<View>& element = nullptr,
                     std::string text = {});
    static void announce(std::string text) { post(AccessibilityNotification::Announcement, nullptr, std::move(text)); }
    /// What was posted since the last clearPosted (at most the last 1000).
    static std::vector<AccessibilityPost> posted();
    static void clearPosted();
    static void setListener(std::function<void(const AccessibilityPost&)> listener);
};

}  // namespace platform
