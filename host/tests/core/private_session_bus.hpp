#pragma once
// A session bus of the test's own, which g_test_dbus_up makes the session bus of the code under
// test, and a second connection to it for the other side: a desktop, a launcher, a script.

#include <gio/gio.h>

namespace calmora::testing {

class PrivateSessionBus {
public:
    PrivateSessionBus() {
        g_test_dbus_up(m_bus);
        m_other = g_dbus_connection_new_for_address_sync(
            g_test_dbus_get_bus_address(m_bus),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
    }
    // Everything of the code under test that holds the session bus must have let it go by now.
    ~PrivateSessionBus() {
        if (m_other) g_object_unref(m_other);
        g_test_dbus_down(m_bus);
        g_object_unref(m_bus);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    GDBusConnection* other() const { return m_other; }

    bool name_owned(const char* name) const {
        GVariant* reply = g_dbus_connection_call_sync(
            m_other, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
            g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (!reply) return false;
        gboolean owned = FALSE;
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
        return owned;
    }

private:
    GTestDBus* m_bus = g_test_dbus_new(G_TEST_DBUS_NONE);
    GDBusConnection* m_other = nullptr;
};

}  // namespace calmora::testing
