/*
 * Shows desktop notifications through the freedesktop Notifications D-Bus service. show and close
 * return at once and do their D-Bus work on the GLib thread through glib_.invoke. Results reach
 * the callbacks taken, actionInvoked and unavailable through loop_.post. A token from show maps to
 * the server's id once Notify answers; until then awaitingId_ holds it, so a close that comes
 * first is remembered and sent when the id arrives. Each GLib and run-loop callback holds only a
 * weak reference and does nothing once the notifier is gone.
 */
#include "platform/desktop/DesktopNotifier.hpp"

#include <gio/gio.h>

#include "platform/RunLoop.hpp"
#include "platform/desktop/GLibLoop.hpp"

namespace platform::desktop {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

using Weak = std::weak_ptr<DesktopNotifier>;

// Frees the heap weak pointer given to the signal subscription when GLib drops it.
void freeWeak(gpointer data) { delete static_cast<Weak*>(data); }

/// GLib wants valid UTF-8 in every string it sends.
std::string validUtf8(const std::string& text) {
    // Valid text is returned unchanged; otherwise invalid bytes are replaced.
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
    gchar* fixed = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result = fixed;
    g_free(fixed);
    return result;
}

}  // namespace

// Static functions with the plain C signatures GLib calls back through.
struct DesktopNotifierCallbacks {
    static void signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                       GVariant* values, gpointer data);
    static void shown(GObject* source, GAsyncResult* result, gpointer data);
};

std::shared_ptr<DesktopNotifier> DesktopNotifier::create(GLibLoop& glib, RunLoop& loop) {
    // Always owned by a shared_ptr, which the weak_from_this calls in connect, show and close rely
    // on.
    return std::shared_ptr<DesktopNotifier>(new DesktopNotifier(glib, loop));
}

DesktopNotifier::~DesktopNotifier() {
    // The subscription holds only a weak reference; it goes on the GLib
    // thread, without waiting (this may run on any thread).
    if (const unsigned subscription = subscription_) {
        // Captures the GLib loop, not this: the notifier is gone by the time the task runs.
        GLibLoop* glib = &glib_;
        glib_.invoke([glib, subscription] {
            if (GDBusConnection* bus = glib->sessionBus()) g_dbus_connection_signal_unsubscribe(bus, subscription);
        });
    }
}

void DesktopNotifier::failed(const std::string& why) {
    // Only the first failure is reported; dead_ also stops connect from trying again.
    if (dead_) return;
    dead_ = true;
    Weak weak = weak_from_this();
    loop_.post([weak, why] {
        if (const auto self = weak.lock(); self && self->unavailable) self->unavailable(why);
    });
}

bool DesktopNotifier::connect() {
    // Subscribes once; later calls reuse the subscription.
    if (connected_) return true;
    if (dead_) return false;
    GDBusConnection* bus = glib_.sessionBus();
    if (!bus) {
        failed(glib_.sessionBusError());
        return false;
    }
    // A null member subscribes to every signal of the service's interface and path; the heap Weak
    // is freed by freeWeak.
    subscription_ = g_dbus_connection_signal_subscribe(
        bus, kService, kInterface, nullptr, kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        &DesktopNotifierCallbacks::signal, new Weak(weak_from_this()), freeWeak);
    connected_ = true;
    return true;
}

void DesktopNotifierCallbacks::signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                                      GVariant* values, gpointer data) {
    const auto self = static_cast<Weak*>(data)->lock();
    if (!self) return;
    // The type is checked first so g_variant_get reads the expected layout; the borrowed key is
    // copied into a std::string before posting.
    if (g_strcmp0(signal, "ActionInvoked") == 0 && g_variant_is_of_type(values, G_VARIANT_TYPE("(us)"))) {
        guint32 id = 0;
        const gchar* key = nullptr;
        g_variant_get(values, "(u&s)", &id, &key);
        const auto found = self->tokenOfId_.find(id);
        if (found == self->tokenOfId_.end()) return;  // another program's
        const std::uint64_t token = found->second;
        Weak weak = self;
        self->loop_.post([weak, token, action = std::string(key)] {
            if (const auto target = weak.lock(); target && target->actionInvoked) target->actionInvoked(token, action);
        });
    } else if (g_strcmp0(signal, "NotificationClosed") == 0 && g_variant_is_of_type(values, G_VARIANT_TYPE("(uu)"))) {
        guint32 id = 0, reason = 0;
        g_variant_get(values, "(uu)", &id, &reason);
        const auto found = self->tokenOfId_.find(id);
        if (found == self->tokenOfId_.end()) return;
        // Both maps forget the notification, so a later close of its token does nothing.
        self->idOfToken_.erase(found->second);
        self->tokenOfId_.erase(found);
    }
}

void DesktopNotifierCallbacks::shown(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes ownership of the pair allocated in show, freeing it on every return path.
    const std::unique_ptr<std::pair<Weak, std::uint64_t>> call(static_cast<std::pair<Weak, std::uint64_t>*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    const auto self = call->first.lock();
    bool closedMeanwhile = false;
    if (self) {
        if (const auto found = self->awaitingId_.find(call->second); found != self->awaitingId_.end()) {
            // True when close came before this answer.
            closedMeanwhile = found->second;
            self->awaitingId_.erase(found);
        }
    }
    if (!reply) {
        // A failed Notify call marks the notifier dead and reports the reason.
        if (self)
            self->failed(std::string("no desktop notification service (") + (error ? error->message : "no answer") +
                         ")");
        if (error) g_error_free(error);
        return;
    }
    guint32 id = 0;
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);
    if (!self) return;
    const std::uint64_t token = call->second;
    // Closed before its id was known: closed on the server at once, never recorded, and taken is
    // not posted.
    if (closedMeanwhile) {
        g_dbus_connection_call(G_DBUS_CONNECTION(source), kService, kPath, kInterface, "CloseNotification",
                               g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NONE,
                               DesktopNotifier::kCallTimeoutMs, nullptr, nullptr, nullptr);
        return;
    }
    // Both directions are kept: signals look up by id, close by token.
    self->tokenOfId_[id] = token;
    self->idOfToken_[token] = id;
    Weak weak = self;
    self->loop_.post([weak, token] {
        if (const auto target = weak.lock(); target && target->taken) target->taken(token);
    });
}

std::uint64_t DesktopNotifier::show(const DesktopNotification& notification) {
    // Tokens count up and are returned before the notification is even sent.
    const std::uint64_t token = nextToken_++;
    Weak weak = weak_from_this();
    // The notification is captured by value, since the task runs later on the GLib thread.
    glib_.invoke([weak, token, notification] {
        const auto self = weak.lock();
        if (!self || !self->connect()) return;
        GVariantBuilder actions;
        g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
        // Actions go as one flat list alternating key and label.
        for (const auto& [key, label] : notification.actions) {
            g_variant_builder_add(&actions, "s", validUtf8(key).c_str());
            g_variant_builder_add(&actions, "s", validUtf8(label).c_str());
        }
        GVariantBuilder hints;
        g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
        if (!notification.desktopEntry.empty())
            g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                                  g_variant_new_string(validUtf8(notification.desktopEntry).c_str()));
        // Registered before sending, so a close that arrives before the answer can be recorded.
        self->awaitingId_[token] = false;
        // Replaces-id 0 asks for a new notification; the final −1 leaves the expiry to the server.
        GVariant* arguments = g_variant_new("(susssasa{sv}i)", "Quillmere", 0u, validUtf8(notification.icon).c_str(),
                                            validUtf8(notification.summary).c_str(),
                                            validUtf8(notification.body).c_str(), &actions, &hints, -1);
        g_dbus_connection_call(
            self->glib_.sessionBus(), kService, kPath, kInterface, "Notify", arguments, G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
            &DesktopNotifierCallbacks::shown,
            new std::pair<Weak, std::uint64_t>(weak, token));
    });
    return token;
}

void DesktopNotifier::close(std::uint64_t token) {
    Weak weak = weak_from_this();
    glib_.invoke([weak, token] {
        const auto self = weak.lock();
        // Without a connection nothing was shown, so there is nothing to close.
        if (!self || !self->connected_) return;
        const auto found = self->idOfToken_.find(token);
        if (found == self->idOfToken_.end()) {
            // The id has not arrived yet: shown closes the notification when it does; an unknown
            // token is ignored.
            if (const auto waiting = self->awaitingId_.find(token); waiting != self->awaitingId_.end())
                waiting->second = true;
            return;
        }
        g_dbus_connection_call(self->glib_.sessionBus(), kService, kPath, kInterface, "CloseNotification",
                               g_variant_new("(u)", found->second), nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
                               nullptr, nullptr, nullptr);
        // Forgotten at once; the later NotificationClosed signal finds no entry.
        self->tokenOfId_.erase(found->second);
        self->idOfToken_.erase(found);
    });
}

}  // namespace platform::desktop
