#include "platform/desktop/ScreenReaderStatus.hpp"

#include <gio/gio.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/Console.hpp"
#include "platform/RunLoop.hpp"

namespace platform::desktop {

namespace {
constexpr const char* kBusName = "org.a11y.Bus";
constexpr const char* kPath = "/org/a11y/bus";
constexpr const char* kInterface = "org.a11y.Status";
constexpr const char* kProperty = "ScreenReaderEnabled";
constexpr int kCallTimeoutMs = 2000;
}  // namespace

struct ScreenReaderStatus::State {
    std::function<void(bool)> changed;
    /// Set on the main thread when the watcher goes; tasks already posted
    /// then do nothing.
    bool gone = false;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    GDBusConnection* bus = nullptr;
    guint subscription = 0;
    std::optional<bool> last;  // bus thread only
    std::thread thread;

    void report(bool enabled) {
        if (last == enabled) return;
        last = enabled;
        RunLoop::main().post([self = shared(), enabled] {
            if (!self->gone && self->changed) self->changed(enabled);
        });
    }
    std::shared_ptr<State> shared();
    std::weak_ptr<State> self;

    void readProperty() {
        g_dbus_connection_call(
            bus, kBusName, kPath, "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", kInterface, kProperty),
            G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* state = static_cast<State*>(data);
                GError* error = nullptr;
                GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
                if (!reply) {
                    // No accessibility bus: no screen reader.
                    g_clear_error(&error);
                    state->report(false);
                    return;
                }
                GVariant* value = nullptr;
                g_variant_get(reply, "(v)", &value);
                if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) state->report(g_variant_get_boolean(value));
                if (value) g_variant_unref(value);
                g_variant_unref(reply);
            },
            this);
    }

    static void propertiesChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                  GVariant* parameters, gpointer data) {
        auto* state = static_cast<State*>(data);
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
        const gchar* interface = nullptr;
        GVariant* changed = nullptr;
        const gchar** invalidated = nullptr;
        g_variant_get(parameters, "(&s@a{sv}^a&s)", &interface, &changed, &invalidated);
        if (std::strcmp(interface, kInterface) == 0) {
            gboolean enabled = FALSE;
            if (g_variant_lookup(changed, kProperty, "b", &enabled)) {
                state->report(enabled);
            } else {
                for (const gchar** name = invalidated; name && *name; ++name) {
                    if (std::strcmp(*name, kProperty) == 0) state->readProperty();
                }
            }
        }
        g_variant_unref(changed);
        g_free(invalidated);
    }

    /// A desktop session has its bus in the environment or at the user's
    /// runtime folder; without either GLib would start a bus of its own
    /// for the display, which has no screen reader on it.
    static bool hasSessionBus() {
        const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (address && *address) return true;
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime) return false;
        std::error_code error;
        return std::filesystem::exists(std::filesystem::path(runtime) / "bus", error);
    }

    void run() {
        g_main_context_push_thread_default(context);
        GError* error = nullptr;
        bus = hasSessionBus() ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error) : nullptr;
        if (!bus) {
            console(std::string("Screen reader: no session bus (") + (error ? error->message : "none in the environment") +
                    "); the desktop's screen reader is not followed.");
            g_clear_error(&error);
            report(false);
        } else {
            subscription = g_dbus_connection_signal_subscribe(bus, nullptr, "org.freedesktop.DBus.Properties",
                                                              "PropertiesChanged", kPath, nullptr,
                                                              G_DBUS_SIGNAL_FLAGS_NONE, propertiesChanged, this, nullptr);
            readProperty();
            g_main_loop_run(loop);
            g_dbus_connection_signal_unsubscribe(bus, subscription);
            // Let pending call callbacks that refer to this state finish.
            while (g_main_context_iteration(context, FALSE)) {
            }
            g_object_unref(bus);
        }
        g_main_context_pop_thread_default(context);
    }
};

std::shared_ptr<ScreenReaderStatus::State> ScreenReaderStatus::State::shared() { return self.lock(); }

std::optional<bool> ScreenReaderStatus::fromEnvironment(const char* value) {
    if (!value) return std::nullopt;
    if (std::strcmp(value, "1") == 0) return true;
    if (std::strcmp(value, "0") == 0) return false;
    return std::nullopt;
}

std::optional<bool> ScreenReaderStatus::fromEnvironment() { return fromEnvironment(std::getenv("QLM_SCREEN_READER")); }

std::unique_ptr<ScreenReaderStatus> ScreenReaderStatus::follow(std::function<void(bool)> changed) {
    std::unique_ptr<ScreenReaderStatus> status(new ScreenReaderStatus());
    auto state = std::make_shared<State>();
    state->self = state;
    state->changed = std::move(changed);
    state->context = g_main_context_new();
    state->loop = g_main_loop_new(state->context, FALSE);
    State* raw = state.get();
    state->thread = std::thread([raw] { raw->run(); });
    status->state_ = std::move(state);
    return status;
}

ScreenReaderStatus::~ScreenReaderStatus() {
    if (!state_) return;
    state_->gone = true;
    // Quit from inside the loop's own context, so a quit before the loop
    // started running is not lost.
    g_main_context_invoke(
        state_->context,
        [](gpointer data) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(data));
            return G_SOURCE_REMOVE;
        },
        state_->loop);
    if (state_->thread.joinable()) state_->thread.join();
    g_main_loop_unref(state_->loop);
    g_main_context_unref(state_->context);
    state_->self.reset();
}

}  // namespace platform::desktop
