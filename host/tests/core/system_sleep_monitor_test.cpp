/*
 * Checks that LogindSleepMonitor and DbusSessionLockMonitor turn D-Bus signals into calls to their
 * subscribers, and that they listen to the owner of the expected name alone. Each test starts a
 * private dbus-daemon and opens separate connections: one for the monitor, one for each genuine
 * sender, which requests its name, and one for an impostor that sends the same signal without a
 * name. The emit helpers flush what they send, and the monitor hears it once run_until iterates
 * the main loop. Subscribing comes before the first signal, and the monitor goes before its
 * connection, the connections before the bus.
 */
#include <gtest/gtest.h>

#include <vector>

#include <gio/gio.h>

#include "core/system/session_lock_dbus.hpp"
#include "core/system/sleep_monitor_logind.hpp"
#include "test_support.hpp"

using calmora::system::LogindSleepMonitor;
using calmora::testing::run_until;

namespace {

// Opens a new connection on each call, so each party has a unique name of its own and the bus can
// tell them apart. The caller owns the reference; a failure ends the program.
GDBusConnection* connect_to(const gchar* address) {
    GError* error = nullptr;
    GDBusConnection* connection =
        g_dbus_connection_new_for_address_sync(address,
                                               GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                               nullptr, nullptr, &error);
    g_assert_no_error(error);
    return connection;
}

void emit_prepare_for_sleep(GDBusConnection* connection, bool start) {
    GError* error = nullptr;
    // A broadcast with one boolean: true before the sleep, false after the wake. The call takes
    // over the floating variant, so there is nothing to free.
    g_dbus_connection_emit_signal(connection, nullptr, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                  "PrepareForSleep", g_variant_new("(b)", start), &error);
    g_assert_no_error(error);
    // Writes the signal out before returning, so that signals from different connections leave in
    // the order of the calls.
    g_dbus_connection_flush_sync(connection, nullptr, nullptr);
}

}  // namespace

// logind on a private bus announces a sleep and the wake after it; a look-alike that does not
// own logind's name is not heard.
TEST(SleepMonitor, HearsLogindsPrepareForSleep) {
    gchar* daemon = g_find_program_in_path("dbus-daemon");
    if (!daemon) GTEST_SKIP() << "dbus-daemon is not installed";
    g_free(daemon);

    GTestDBus* bus = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus);
    {
        GDBusConnection* listener = connect_to(g_test_dbus_get_bus_address(bus));
        GDBusConnection* logind = connect_to(g_test_dbus_get_bus_address(bus));
        GDBusConnection* impostor = connect_to(g_test_dbus_get_bus_address(bus));
        GError* error = nullptr;
        // Blocks until the bus has answered, so the request for logind's name is settled before
        // the monitor is made and before a signal is sent.
        GVariant* reply =
            g_dbus_connection_call_sync(logind, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                        "RequestName", g_variant_new("(su)", "org.freedesktop.login1", 0u),
                                        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
        g_assert_no_error(error);
        g_variant_unref(reply);

        // Declared outside the monitor's block because the subscriber writes to it for as long as
        // the monitor lives.
        std::vector<bool> heard;
        {
            LogindSleepMonitor monitor(listener);
            monitor.sleeping.subscribe([&](bool sleeping) { heard.push_back(sleeping); });
            // Sent first on purpose. If it were heard, the wait would end with {true, true}, and
            // the comparison with {true, false} would fail.
            emit_prepare_for_sleep(impostor, true);
            emit_prepare_for_sleep(logind, true);
            emit_prepare_for_sleep(logind, false);
            ASSERT_TRUE(run_until([&] { return heard.size() >= 2; }));
            EXPECT_EQ(heard, (std::vector<bool>{true, false}));
        }
        // The monitor has ended with its block, so the connection it was given is released after
        // its last use.
        g_object_unref(impostor);
        g_object_unref(logind);
        g_object_unref(listener);
    }
    g_test_dbus_down(bus);
    g_object_unref(bus);
}

namespace {

// The caller chooses the interface while the object path stays the same, so one helper can speak
// for both screensavers and for the impostor.
void emit_active_changed(GDBusConnection* connection, const char* interface, bool active) {
    GError* error = nullptr;
    g_dbus_connection_emit_signal(connection, nullptr, "/ScreenSaver", interface, "ActiveChanged",
                                  g_variant_new("(b)", active), &error);
    g_assert_no_error(error);
    g_dbus_connection_flush_sync(connection, nullptr, nullptr);
}

// Asks the bus for the name with no special flags and waits for the reply. The name stays with the
// connection until that is closed.
void own_name(GDBusConnection* connection, const char* name) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", name, 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    g_assert_no_error(error);
    g_variant_unref(reply);
}

}  // namespace

// Both screensavers' ActiveChanged on a private bus: the screen counts as locked while either
// says so, each change is told once, and a look-alike that owns neither name is not heard.
TEST(SessionLockMonitor, HearsTheScreensaversOwnersOnly) {
    gchar* daemon = g_find_program_in_path("dbus-daemon");
    if (!daemon) GTEST_SKIP() << "dbus-daemon is not installed";
    g_free(daemon);

    GTestDBus* bus = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus);
    {
        const gchar* address = g_test_dbus_get_bus_address(bus);
        GDBusConnection* listener = connect_to(address);
        GDBusConnection* freedesktop = connect_to(address);
        GDBusConnection* gnome = connect_to(address);
        GDBusConnection* impostor = connect_to(address);
        // The names are requested before the monitor is made, so it finds both owners in place
        // when it starts to listen.
        own_name(freedesktop, "org.freedesktop.ScreenSaver");
        own_name(gnome, "org.gnome.ScreenSaver");

        std::vector<bool> heard;
        {
            // No system bus is given: the listener's bus stands in for both, and has no logind.
            calmora::system::DbusSessionLockMonitor monitor(listener, listener);
            monitor.locked.subscribe([&](bool locked) { heard.push_back(locked); });
            // Traced: the impostor's true is ignored; the first screensaver's true locks and is
            // told; the second's true changes nothing; the first's false leaves the screen locked
            // by the second; the second's false unlocks and is told. Five signals give two calls.
            emit_active_changed(impostor, "org.freedesktop.ScreenSaver", true);
            emit_active_changed(freedesktop, "org.freedesktop.ScreenSaver", true);
            emit_active_changed(gnome, "org.gnome.ScreenSaver", true);
            emit_active_changed(freedesktop, "org.freedesktop.ScreenSaver", false);
            emit_active_changed(gnome, "org.gnome.ScreenSaver", false);
            // Two entries are the full expected count, so the wait ends with the unlock. A
            // repeated true would fill the second place and fail the comparison.
            ASSERT_TRUE(run_until([&] { return heard.size() >= 2; }));
            EXPECT_EQ(heard, (std::vector<bool>{true, false}));
        }
        // Released after the monitor's block and before the bus is stopped, the senders first and
        // the listener last.
        for (GDBusConnection* connection : {impostor, gnome, freedesktop, listener}) g_object_unref(connection);
    }
    g_test_dbus_down(bus);
    g_object_unref(bus);
}
