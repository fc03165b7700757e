// The desktop's screen reader status on a private session bus
// (run_with_notification_daemon.sh): without an accessibility bus the
// reader counts as off; with the mock status object the state read at
// start and each change come to the run loop.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "BusTestSupport.hpp"
#include "platform/RunLoop.hpp"
#include "platform/desktop/GLibLoop.hpp"
#include "platform/desktop/ScreenReaderStatus.hpp"

namespace {

using platform::desktop::GLibLoop;
using platform::desktop::ScreenReaderStatus;

void setReaderOnMock(bool enabled) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(bus, nullptr);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
        g_variant_new("(ssv)", "org.a11y.Status", "ScreenReaderEnabled", g_variant_new_boolean(enabled)), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (error) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
    }
    if (reply) g_variant_unref(reply);
    g_object_unref(bus);
}

TEST(ScreenReaderStatusOnBus, FollowsTheDesktopsReaderAndStopsWithTheWatcher) {
    const bool mock = qlmtest::busMocksRun();
    GLibLoop glib;
    platform::RunLoop loop;
    std::vector<bool> states;
    auto status = ScreenReaderStatus::follow(glib, loop, [&](bool enabled) { states.push_back(enabled); });
    ASSERT_TRUE(qlmtest::pumpUntil(loop, [&] { return !states.empty(); }));
    EXPECT_EQ(states, std::vector<bool>{false});
    if (!mock) return;  // without an accessibility bus nothing more comes

    setReaderOnMock(true);
    ASSERT_TRUE(qlmtest::pumpUntil(loop, [&] { return states.size() == 2; }));
    EXPECT_EQ(states, (std::vector<bool>{false, true}));

    // Once the watcher is gone, a change reaches nobody.
    status.reset();
    setReaderOnMock(false);
    glib.invokeAndWait([] {});
    loop.runUntilIdle();
    EXPECT_EQ(states.size(), 2u);
}

}  // namespace
