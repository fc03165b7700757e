#pragma once
// The keyboard's side of the window: which control has the keyboard focus,
// the order Tab walks through the controls, and pressing the focused one.
//
// Focusable are the enabled controls and the views with a tap recogniser
// that a finger could reach right now: not hidden, not transparent, with
// user interaction on along their ancestors, and not covered by another
// view at their visible centre. A control scrolled out of its scroll view
// counts while the scroll view itself is reachable; focusing it scrolls it
// into view. The order is the reading order: in every container its
// children go row by row from the top (views whose vertical centres lie
// within half a height count as one row), left to right within a row.
//
// Enter and Space press the focused control: key down is a finger going
// down on it (TouchDown, highlighted), key up lifting inside it
// (TouchUpInside). Auto-repeated key downs are ignored, so a held key
// presses once. The focus ring shows only after the keyboard was used and
// hides again when a finger (the mouse) touches the window.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Geometry.hpp"

namespace platform {

class View;
class Window;

enum class Key {
    Tab, Enter, Space, Escape, Left, Right, Up, Down, PageUp, PageDown, Home, End,
    Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, Digit0,
    Other
};

struct KeyPress {
    Key key = Key::Other;
    bool shift = false;
    /// An auto-repeated key down of a key held down.
    bool repeat = false;
};

/// Whether a finger could press the view right now (see above), in the
/// tree the view belongs to.
bool canTakeKeyboardFocus(const View& view);
/// A whole press by a key (down and up at once) of a view that can take
/// the focus; false (and nothing happens) when it cannot.
bool pressWithKeyboard(View& view);

class KeyboardFocus {
public:
    explicit KeyboardFocus(Window& window) : window_(window) {}

    /// The focusable views in reading order.
    std::vector<std::shared_ptr<View>> focusableViews() const;
    bool isFocusable(const View& view) const;

    /// The focused view while it is still focusable; otherwise nothing.
    std::shared_ptr<View> focused() const;
    /// Moves the focus (nothing clears it); a view that cannot take it
    /// leaves the focus as it was. Returns whether the view has it now.
    bool setFocused(const std::shared_ptr<View>& view);
    /// Tab (forward) and Shift+Tab: the next or previous focusable view,
    /// wrapping at the ends; without a focused view the first or last.
    void moveFocus(bool forward);

    /// Whether the ring is drawn around the focused view.
    bool isRingVisible() const { return ringVisible_ && focused() != nullptr; }
    void setRingVisible(bool visible);

    /// Tab, Enter, Space and the arrows on a focused slider; false for the
    /// keys it leaves to the screens.
    bool keyDown(const KeyPress& press);
    void keyUp(const KeyPress& press);
    /// A press under way ends without an action (the window lost the keys).
    void cancelPress();
    bool isPressing() const { return pressed_.lock() != nullptr; }

    /// Told whenever a different view gets the focus (nothing when it is
    /// cleared).
    std::function<void(const std::shared_ptr<View>&)> focusChanged;
    /// Told whenever the ring appears, moves or goes away.
    std::uint64_t changeCount() const { return changes_; }

private:
    void press(const std::shared_ptr<View>& view);
    void release(bool inside);
    void scrollIntoView(const View& view);

    Window& window_;
    std::weak_ptr<View> focused_;
    std::weak_ptr<View> pressed_;
    Key pressKey_ = Key::Other;
    bool ringVisible_ = false;
    std::uint64_t changes_ = 0;
};

}  // namespace platform
