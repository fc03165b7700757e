// Notifications against a mock notification daemon on a private session
// bus (run_with_notification_daemon.sh starts both). The tests read what
// the daemon was asked through the mock's own interface and make it send
// the signals a player's click would.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BusTestSupport.hpp"
#include "platform/RunLoop.hpp"
#include "platform/desktop/DesktopNotifier.hpp"
#include "platform/desktop/GLibLoop.hpp"

namespace {

using platform::desktop::DesktopNotification;
using platform::desktop::DesktopNotifier;
using platform::desktop::GLibLoop;

/// A call on the mock daemon's control interface, made on the test thread.
GVariant* mockCall(const char* method, GVariant* arguments) {
    // Each call gets its own reference to the session bus and drops it at 56. Without a bus it
    // returns nullptr, and every caller treats that as "no reply".
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return nullptr;
    GError* error = nullptr;
    // Goes to the mock's control interface on the daemon's own name and path, with a 5000 ms
    // timeout. On an error the test fails without stopping and the reply is null.
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                  "org.freedesktop.DBus.Mock", method, arguments, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (error) {
        ADD_FAILURE() << method << ": " << error->message;
        g_error_free(error);
    }
    g_object_unref(bus);
    return reply;
}

struct NotifyCall {
    std::string icon, summary, body;
    std::vector<std::string> actions;
    std::string desktopEntry;
};

// The mock records each Notify call as a timestamp and its arguments boxed as variants. Records
// that do not have Notify's eight arguments are skipped.
std::vector<NotifyCall> notifyCalls() {
    std::vector<NotifyCall> calls;
    GVariant* reply = mockCall("GetMethodCalls", g_variant_new("(s)", "Notify"));
    if (!reply) return calls;
    GVariantIter* iter = nullptr;
    g_variant_get(reply, "(a(tav))", &iter);
    guint64 when = 0;
    GVariantIter* args = nullptr;
    while (g_variant_iter_next(iter, "(tav)", &when, &args)) {
        std::vector<GVariant*> values;
        GVariant* value = nullptr;
        while (g_variant_iter_next(args, "v", &value)) values.push_back(value);
        g_variant_iter_free(args);
        if (values.size() == 8) {
            NotifyCall call;
            // Notify's arguments in order: app name, replaced id, icon, summary, body, actions,
            // hints, expiry. Indices 2 to 6 pick the fields checked.
            call.icon = g_variant_get_string(values[2], nullptr);
            call.summary = g_variant_get_string(values[3], nullptr);
            call.body = g_variant_get_string(values[4], nullptr);
            gsize count = 0;
            // The returned array points into `values[5]`. Only the array is freed, and its strings
            // are copied before the variants are released at 94.
            const gchar** actions = g_variant_get_strv(values[5], &count);
            for (gsize i = 0; i < count; ++i) call.actions.emplace_back(actions[i]);
            g_free(actions);
            // An absent desktop-entry hint leaves the field empty.
            if (GVariant* entry = g_variant_lookup_value(values[6], "desktop-entry", G_VARIANT_TYPE_STRING)) {
                call.desktopEntry = g_variant_get_string(entry, nullptr);
                g_variant_unref(entry);
            }
            calls.push_back(std::move(call));
        }
        for (GVariant* v : values) g_variant_unref(v);
    }
    g_variant_iter_free(iter);
    g_variant_unref(reply);
    return calls;
}

// The mock's EmitSignal takes each argument boxed in a variant plus the bare signature. So the
// tuple is unpacked into `av`, and "(us)" becomes "us".
void emitFromDaemon(const char* signal, GVariant* values) {
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("av"));
    GVariantIter iter;
    g_variant_iter_init(&iter, values);
    while (GVariant* child = g_variant_iter_next_value(&iter)) {
        g_variant_builder_add(&list, "v", child);
        g_variant_unref(child);
    }
    const char* signature = g_variant_get_type_string(values);
    const std::string inner(signature + 1, std::strlen(signature) - 2);
    // Sinks and releases `values`, so a floating tuple from `g_variant_new` is consumed here.
    g_variant_unref(g_variant_ref_sink(values));
    if (GVariant* reply = mockCall("EmitSignal", g_variant_new("(sssav)", "org.freedesktop.Notifications", signal,
                                                               inner.c_str(), &list)))
        g_variant_unref(reply);
}

/// The id the daemon gives the next notification: it counts on from the
/// one it answers this probe with.
guint32 nextDaemonId() {
    // Sends a probe Notify straight to the daemon. A failure returns 0, which the test rejects.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return 0;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
        "Notify", g_variant_new("(susssasa{sv}i)", "probe", 0u, "", "probe", "", nullptr, nullptr, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    g_object_unref(bus);
    if (!reply) return 0;
    guint32 id = 0;
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);
    // Clears the probe from the mock's records so it never counts as a notification from the
    // notifier.
    if (GVariant* cleared = mockCall("ClearCalls", nullptr)) g_variant_unref(cleared);
    return id + 1;
}

bool daemonRuns() { return qlmtest::busMocksRun(); }

class DesktopNotifierTest : public ::testing::Test {
protected:
    // Skips unless the mock daemon runs. Clearing the records keeps calls from earlier tests out
    // of this one's counts.
    void SetUp() override {
        if (!daemonRuns()) GTEST_SKIP() << "needs the mock notification daemon (run_with_notification_daemon.sh)";
        if (GVariant* reply = mockCall("ClearCalls", nullptr)) g_variant_unref(reply);
        notifier->actionInvoked = [this](std::uint64_t token, const std::string& action) {
            chosen.emplace_back(token, action);
        };
        notifier->unavailable = [this](const std::string& why) { failures.push_back(why); };
    }
    /// Waits until the daemon was asked `count` times.
    bool shownTimes(std::size_t count) {
        // The daemon's records are read on this thread; the GLib thread's
        // call has surely gone out once an empty invoke came back after it.
        for (int attempt = 0; attempt < 200; ++attempt) {
            glib.invokeAndWait([] {});
            // At least `count`, polled at most 200 times, so a missing call fails the test instead
            // of hanging it.
            if (notifyCalls().size() >= count) return true;
        }
        return false;
    }

    GLibLoop glib;
    platform::RunLoop loop;
    // Declared after `glib` and `loop`, so it is built after both and destroyed before them.
    std::shared_ptr<DesktopNotifier> notifier = DesktopNotifier::create(glib, loop);
    std::vector<std::pair<std::uint64_t, std::string>> chosen;
    std::vector<std::string> failures;
};

TEST_F(DesktopNotifierTest, ShowsTheNotificationWithItsActionsAndEntry) {
    DesktopNotification notification{"Quillmere", "New messages from Mia", {{"default", "Open"}, {"Show", "View"}},
                                     "quillmere", "quillmere"};
    notifier->show(notification);
    ASSERT_TRUE(shownTimes(1));
    const auto calls = notifyCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].summary, "Quillmere");
    EXPECT_EQ(calls[0].body, "New messages from Mia");
    // Each action's key and label appear in the list as a flat pair, in the order given.
    EXPECT_EQ(calls[0].actions, (std::vector<std::string>{"default", "Open", "Show", "View"}));
    EXPECT_EQ(calls[0].desktopEntry, "quillmere");
    EXPECT_EQ(calls[0].icon, "quillmere");
    EXPECT_TRUE(failures.empty());
}

TEST_F(DesktopNotifierTest, TheChosenActionAndTheClickComeBackForTheirNotificationOnly) {
    // The probe fixes the ids: the first notification gets `firstId`, the second `firstId + 1`.
    const guint32 firstId = nextDaemonId();
    ASSERT_GT(firstId, 0u);
    const auto first = notifier->show({"Quillmere", "one", {{"default", "Open"}, {"Show", "View"}}, "", ""});
    const auto second = notifier->show({"Quillmere", "two", {{"default", "Open"}}, "", ""});
    // The daemon numbers notifications in the order they came.
    std::vector<std::uint64_t> taken;
    notifier->taken = [&](std::uint64_t token) { taken.push_back(token); };
    // The signals go out only after `taken` has fired for both tokens.
    ASSERT_TRUE(qlmtest::pumpUntil(loop, [&] { return taken.size() == 2; }));
    emitFromDaemon("ActionInvoked", g_variant_new("(us)", firstId, "Show"));
    // No notification of this notifier has this id, so this signal must add nothing to `chosen`.
    emitFromDaemon("ActionInvoked", g_variant_new("(us)", firstId + 100, "default"));  // another program's
    emitFromDaemon("ActionInvoked", g_variant_new("(us)", firstId + 1, "default"));
    ASSERT_TRUE(qlmtest::pumpUntil(loop, [&] { return chosen.size() >= 2; }));
    // Waiting for two entries and then comparing the whole list catches a third, unwanted entry.
    EXPECT_EQ(chosen, (std::vector<std::pair<std::uint64_t, std::string>>{{first, "Show"}, {second, "default"}}));
}

TEST_F(DesktopNotifierTest, AClosedNotificationIsWithdrawnAndAnswersNoMore) {
    const auto token = notifier->show({"Quillmere", "gone soon", {{"default", "Open"}}, "", ""});
    // Closing at once puts the close before the daemon has answered, or just after.
    notifier->close(token);  // possibly before the daemon answered with its id
    ASSERT_TRUE(shownTimes(1));
    bool closed = false;
    for (int attempt = 0; attempt < 200 && !closed; ++attempt) {
        glib.invokeAndWait([] {});
        // Polls the mock's record of CloseNotification calls until exactly one shows up, or until
        // 200 tries are used.
        GVariant* reply = mockCall("GetMethodCalls", g_variant_new("(s)", "CloseNotification"));
        if (!reply) break;
        GVariant* list = g_variant_get_child_value(reply, 0);
        closed = g_variant_n_children(list) == 1;
        g_variant_unref(list);
        g_variant_unref(reply);
    }
    EXPECT_TRUE(closed);
}

TEST(DesktopNotifierWithoutDaemon, SaysSoOnceAndNeverHangs) {
    // Runs only in the run without mock services, where no daemon owns the name.
    if (daemonRuns()) GTEST_SKIP() << "runs on a bus without a notification daemon";
    GLibLoop glib;
    platform::RunLoop loop;
    const auto notifier = DesktopNotifier::create(glib, loop);
    std::vector<std::string> failures;
    notifier->unavailable = [&](const std::string& why) { failures.push_back(why); };
    for (int i = 0; i < 3; ++i) notifier->show({"Quillmere", "nobody listens", {}, "", ""});
    ASSERT_TRUE(qlmtest::pumpUntil(loop, [&] { return !failures.empty(); }));
    // Both loops are flushed, so a late second report would arrive before the count is checked.
    glib.invokeAndWait([] {});
    loop.runUntilIdle();
    ASSERT_EQ(failures.size(), 1u);
    // The single report must mention "notification".
    EXPECT_NE(failures[0].find("notification"), std::string::npos) << failures[0];
}

}  // namespace
