#pragma once
// GLib's main context for the desktop's services on D-Bus (notifications,
// the screen reader's status), served on one thread of its own.
//
// Why a thread: the window loop sleeps in SDL's event wait, which cannot
// watch GLib's descriptors. GLib's context therefore runs on this thread,
// where D-Bus replies and signals arrive; whatever the game must see is
// posted from there to the main run loop, which wakes the window loop at
// once. The game never runs on this thread, and nothing here polls: while
// nothing arrives, both threads sleep.
//
// Use:
//   auto& glib = platform::desktop::GLibLoop::shared();
//   glib.invoke([] { /* on the GLib thread: subscribe, call ... */ });
//   GDBusConnection* bus = glib.sessionBus();   // GLib thread only; may be null
// Callbacks given to GDBus from the GLib thread run on the GLib thread
// (its context is that thread's default); post to platform::RunLoop::main()
// from them. `sessionBus` answers nothing when there is no session bus,
// and `sessionBusError` then says why (one line).

#include <functional>
#include <memory>
#include <string>

typedef struct _GMainContext GMainContext;
typedef struct _GDBusConnection GDBusConnection;

namespace platform::desktop {

class GLibLoop {
public:
    /// The program's loop, started on first use; ends with the program.
    static GLibLoop& shared();
    GLibLoop();
    ~GLibLoop();
    GLibLoop(const GLibLoop&) = delete;
    GLibLoop& operator=(const GLibLoop&) = delete;

    /// Runs `work` on the GLib thread, after the work handed over before it.
    /// Safe from any thread.
    void invoke(std::function<void()> work);
    /// Runs `work` on the GLib thread and waits until it has run. Not from
    /// the GLib thread itself.
    void invokeAndWait(const std::function<void()>& work);

    /// The session bus, connected on first use (GLib thread only); null
    /// without one.
    GDBusConnection* sessionBus();
    /// Why there is no session bus (GLib thread only).
    const std::string& sessionBusError() const { return busError_; }
    GMainContext* context() const { return context_; }

private:
    struct Thread;
    GMainContext* context_ = nullptr;
    std::unique_ptr<Thread> thread_;
    GDBusConnection* bus_ = nullptr;
    bool busTried_ = false;
    std::string busError_;
};

/// Whether a session bus can be reached without starting one: its address
/// is given (DBUS_SESSION_BUS_ADDRESS) or its socket lies in the runtime
/// folder. Without either, a D-Bus client on an X display would launch a
/// bus of its own (dbus-launch), which outlives the program.
bool sessionBusIsKnown();

}  // namespace platform::desktop
