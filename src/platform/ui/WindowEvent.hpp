#pragma once
// What happens to the program's window, as the window system reports it.

namespace platform {

/// What happened to the window. The program decides what each means for
/// its life; `Closing` is the last event it gets.
enum class WindowEvent { Shown, Hidden, Minimised, Restored, FocusGained, FocusLost, Closing };

}  // namespace platform
