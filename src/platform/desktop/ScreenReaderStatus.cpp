/*
 * Watches the desktop accessibility bus for the screen reader flag and reports its value on the
 * main run loop. The watcher owns a shared State. On the GLib thread, State subscribes to property
 * change signals, reads the property once, and passes each new value to `report`, which posts it
 * to the run loop. Every GDBus callback holds its own reference to State, so State lives until the
 * last callback ends, even after the watcher is destroyed. The `gone` flag stops tasks already
 * posted from calling back then.
 */
#include "platform/desktop/ScreenReaderStatus.hpp"

#include <gio/gio.h>

#include <cstdlib>
#include <cstring>

#include "platform/Console.hpp"
#include "platform/RunLoop.hpp"
#include "platform/desktop/GLibLoop.hpp"

namespace platform::desktop {

namespace {
constexpr const char* kBusName = "org.a11y.Bus";
constexpr const char* kPath = "/org/a11y/bus";
constexpr const char* kInterface = "org.a11y.Status";
constexpr const char* kProperty = "ScreenReaderEnabled";
constexpr int kCallTimeoutMs = 2000;
}  // namespace

struct ScreenReaderStatus::State : std::enable_shared_from_this<State> {
    GLibLoop* glib = nullptr;
    RunLoop* loop = nullptr;
    std::function<void(bool)> changed;
    /// Set on the main thread when the watcher goes; tasks already posted
    /// then do nothing.
    bool gone = false;
    // The rest belongs to the GLib thread.
    GDBusConnection* bus = nullptr;
    guint subscription = 0;
    std::optional<bool> last;

    /// What a GDBus callback holds: the state stays alive until the
    /// callback has run, even when the watcher is gone by then.
    static gpointer hold(State* state) { return new std::shared_ptr<State>(state->shared_from_this()); }
    // `hold` puts a shared pointer on the heap as a callback's user data, and `held` reads it.
    // `release` deletes it, either at the end of a call's callback or as GDBus's destroy notifier
    // for the subscription.
    static State& held(gpointer data) { return **static_cast<std::shared_ptr<State>*>(data); }
    static void release(gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); }

    void report(bool enabled) {
        // `last` starts empty, so the first value is always passed on; repeats of the same value
        // are dropped.
        if (last == enabled) return;
        last = enabled;
        // The task keeps State alive and checks `gone` on the main loop, which is where the
        // destructor sets it.
        loop->post([self = shared_from_this(), enabled] {
            if (!self->gone && self->changed) self->changed(enabled);
        });
    }

    void readProperty() {
        // NO_AUTO_START keeps the call from starting the bus service; an answer that does not come
        // within 2000 ms counts as an error.
        g_dbus_connection_call(
            bus, kBusName, kPath, "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", kInterface, kProperty),
            G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                State& state = held(data);
                GError* error = nullptr;
                GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
                if (!reply) {
                    // No accessibility bus: no screen reader.
                    g_clear_error(&error);
                    // Any failed call, a timeout included, reports false.
                    state.report(false);
                } else {
                    GVariant* value = nullptr;
                    g_variant_get(reply, "(v)", &value);
                    // A value that is not a boolean reports nothing.
                    if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN))
                        state.report(g_variant_get_boolean(value));
                    if (value) g_variant_unref(value);
                    g_variant_unref(reply);
                }
                release(data);
            },
            hold(this));
    }

    static void propertiesChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                  GVariant* parameters, gpointer data) {
        State& state = held(data);
        // The signal's arguments are the interface name, a dictionary of new values, and the names
        // of properties whose values changed but were not sent.
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
        const gchar* interface = nullptr;
        GVariant* changed = nullptr;
        const gchar** invalidated = nullptr;
        // `&s` and `^a&s` borrow their strings from the variant, so only the array of pointers is
        // freed. `@a{sv}` gives a new reference, which is dropped below.
        g_variant_get(parameters, "(&s@a{sv}^a&s)", &interface, &changed, &invalidated);
        if (std::strcmp(interface, kInterface) == 0) {
            gboolean enabled = FALSE;
            if (g_variant_lookup(changed, kProperty, "b", &enabled)) {
                state.report(enabled);
            } else {
                // When the flag only appears among the invalidated names, a call reads it again.
                for (const gchar** name = invalidated; name && *name; ++name) {
                    if (std::strcmp(*name, kProperty) == 0) state.readProperty();
                }
            }
        }
        g_variant_unref(changed);
        g_free(invalidated);
    }

    void start() {
        bus = glib->sessionBus();
        if (!bus) {
            console("Screen reader: " + glib->sessionBusError() + "; the desktop's screen reader is not followed.");
            // Without a session bus, false is reported once.
            report(false);
            return;
        }
        // The subscription is made before the first read, so a change between the two still
        // arrives as a signal. GDBus releases the subscription's hold when it is unsubscribed.
        subscription = g_dbus_connection_signal_subscribe(bus, nullptr, "org.freedesktop.DBus.Properties",
                                                          "PropertiesChanged", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                          propertiesChanged, hold(this), release);
        readProperty();
    }

    void stop() {
        // Runs on the GLib thread, like `start`, so `subscription` is only touched there.
        if (bus && subscription) g_dbus_connection_signal_unsubscribe(bus, subscription);
        subscription = 0;
    }
};

std::optional<bool> ScreenReaderStatus::fromEnvironment(const char* value) {
    if (!value) return std::nullopt;
    // Only exactly "1" or "0" count: "true" or " 1" give nothing.
    if (std::strcmp(value, "1") == 0) return true;
    if (std::strcmp(value, "0") == 0) return false;
    return std::nullopt;
}

std::optional<bool> ScreenReaderStatus::fromEnvironment() { return fromEnvironment(std::getenv("QLM_SCREEN_READER")); }

std::unique_ptr<ScreenReaderStatus> ScreenReaderStatus::follow(std::function<void(bool)> changed) {
    return follow(GLibLoop::shared(), RunLoop::main(), std::move(changed));
}

std::unique_ptr<ScreenReaderStatus> ScreenReaderStatus::follow(GLibLoop& glib, RunLoop& loop,
                                                               std::function<void(bool)> changed) {
    std::unique_ptr<ScreenReaderStatus> status(new ScreenReaderStatus());
    auto state = std::make_shared<State>();
    state->glib = &glib;
    state->loop = &loop;
    state->changed = std::move(changed);
    // `start` runs on the GLib thread, and the lambda's copy keeps State alive until it does.
    glib.invoke([state] { state->start(); });
    status->state_ = std::move(state);
    return status;
}

ScreenReaderStatus::~ScreenReaderStatus() {
    if (!state_) return;
    // `gone` is set before `stop` is queued, so a report posted earlier does not call `changed`.
    state_->gone = true;
    state_->glib->invoke([state = state_] { state->stop(); });
}

}  // namespace platform::desktop
