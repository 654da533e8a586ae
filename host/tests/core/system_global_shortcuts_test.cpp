// Global shortcuts through the desktop portal, on a private session bus: with no portal there,
// and with a stand-in portal (python-dbusmock and a template of ours) that binds the shortcuts and
// delivers a press.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <gio/gio.h>

#include "core/base/log.hpp"
#include "core/system/global_shortcuts_portal.hpp"
#include "private_session_bus.hpp"
#include "test_support.hpp"

using calmora::system::GlobalShortcut;
using calmora::system::PortalGlobalShortcuts;
using calmora::testing::run_until;
using Stage = PortalGlobalShortcuts::Stage;

namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";

const std::vector<GlobalShortcut> shortcuts = {{"take-break", "Take a Break Now"}, {"pause-resume", "Pause / Resume"}};

class PortalBus : public ::testing::Test {
protected:
    PortalBus() {
        calmora::log::set_sink([](calmora::log::Level, const std::string&) {});
    }
    ~PortalBus() override {
        if (m_mock) {
            g_subprocess_force_exit(m_mock);
            g_subprocess_wait(m_mock, nullptr, nullptr);
            g_object_unref(m_mock);
        }
        calmora::log::set_sink({});
    }

    // The stand-in portal, on this test's bus (g_test_dbus_up has named it the session bus).
    bool start_portal() {
        const std::string template_path =
            std::string(CALMORA_SOURCE_DIR) + "/host/tests/core/portal_global_shortcuts_mock.py";
        GError* error = nullptr;
        m_mock = g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_SILENCE, &error, "/usr/bin/python3", "-m", "dbusmock",
                                  "--template", template_path.c_str(), nullptr);
        if (!m_mock) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
            return false;
        }
        // Nothing arrives on this thread's main loop meanwhile: the bus is asked until the name is there.
        for (int attempt = 0; attempt < 400; ++attempt) {
            if (m_session.name_owned(portal_name)) return true;
            g_usleep(50 * 1000);
        }
        return false;
    }

    // The portal's methods that were called, by name, in order (dbusmock's call log).
    std::vector<std::string> portal_calls() {
        std::vector<std::string> names;
        GVariant* reply =
            g_dbus_connection_call_sync(desktop, portal_name, portal_path, "org.freedesktop.DBus.Mock", "GetCalls",
                                        nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (!reply) return names;
        GVariant* calls = g_variant_get_child_value(reply, 0);
        for (gsize i = 0; i < g_variant_n_children(calls); ++i) {
            GVariant* call = g_variant_get_child_value(calls, i);
            const char* name = nullptr;
            g_variant_get_child(call, 1, "&s", &name);
            names.emplace_back(name);
            g_variant_unref(call);
        }
        g_variant_unref(calls);
        g_variant_unref(reply);
        return names;
    }

    void press(const char* id) {
        GVariant* reply = g_dbus_connection_call_sync(desktop, portal_name, portal_path, "org.freedesktop.portal.Mock",
                                                      "Press", g_variant_new("(s)", id), nullptr,
                                                      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        ASSERT_NE(reply, nullptr);
        g_variant_unref(reply);
    }

private:
    calmora::testing::PrivateSessionBus m_session;

protected:
    GDBusConnection* desktop = m_session.other();

private:
    GSubprocess* m_mock = nullptr;
};

TEST_F(PortalBus, WithoutAPortalNothingHappens) {
    PortalGlobalShortcuts portal("app.calmora.Calmora");
    int presses = 0;
    portal.activated.subscribe([&presses](const std::string&) { ++presses; });
    portal.offer(shortcuts);
    ASSERT_TRUE(run_until([&portal] { return portal.stage() == Stage::unavailable; }));
    EXPECT_EQ(presses, 0);
}

TEST_F(PortalBus, ShortcutsAreBoundOnceAndTheirPressesArrive) {
    ASSERT_TRUE(start_portal());
    {
        PortalGlobalShortcuts portal("app.calmora.Calmora");
        std::vector<std::string> pressed;
        portal.activated.subscribe([&pressed](const std::string& id) { pressed.push_back(id); });
        portal.offer(shortcuts);
        ASSERT_TRUE(run_until([&portal] { return portal.stage() == Stage::ready; }));
        EXPECT_EQ(portal_calls(),
                  (std::vector<std::string>{"Register", "CreateSession", "ListShortcuts", "BindShortcuts"}));

        press("pause-resume");
        ASSERT_TRUE(run_until([&pressed] { return !pressed.empty(); }));
        EXPECT_EQ(pressed, std::vector<std::string>{"pause-resume"});
    }

    // The next start finds the shortcuts held by the desktop and does not ask for them again.
    PortalGlobalShortcuts again("app.calmora.Calmora");
    again.offer(shortcuts);
    ASSERT_TRUE(run_until([&again] { return again.stage() == Stage::ready; }));
    const auto calls = portal_calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "BindShortcuts"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ListShortcuts"), 2);
}

}  // namespace
