/*
 * Checks how DbusNotifier turns a notice into a Notify call on the session bus and reports the
 * result through a callback. The early tests need no bus or point DBUS_SESSION_BUS_ADDRESS at a
 * path that does not exist; the later ones start a private dbus-daemon with GTestDBus and put
 * NotificationServer on it. Test, notifier and server share one thread, so callbacks and incoming
 * calls wait until run_until iterates the main loop. The bus must be up before a server is made,
 * because the address comes from the environment, and server and notifier must be gone before
 * g_test_dbus_down.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "core/system/notifier_dbus.hpp"
#include "test_support.hpp"

using calmora::Status;
using calmora::system::DbusNotifier;
using calmora::testing::EnvironmentOverride;
using calmora::testing::run_until;

// An icon is kept when it is an absolute path to an existing regular file; the other inputs give
// an empty icon() instead of an error.
TEST(Notifier, UsesTheIconOnlyWhenItExists) {
    // This source file serves as the icon because it is known to exist. It is no image, so the
    // test also shows that the content is not checked. A relative __FILE__ is resolved against the
    // working directory, so the test must then run from where that path holds.
    const std::string source_file = std::filesystem::absolute(__FILE__).string();
    struct Case {
        std::string given;
        std::string used;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {source_file, source_file},
        {"/nonexistent/icons/32x32.png", ""},
        {"icons/32x32.png", ""},  // relative: the server would resolve it elsewhere
        {std::filesystem::path(source_file).parent_path().string(), ""},  // a folder
    };
    for (const auto& entry : cases) EXPECT_EQ(DbusNotifier(entry.given).icon(), entry.used) << entry.given;
}

TEST(Notifier, WithoutASessionBusTheCallerLearnsTheError) {
    // Set before the notifier is made and restored at the end of the test, so no real session bus
    // can answer.
    EnvironmentOverride bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/calmora-test-bus");
    DbusNotifier notifier;
    std::optional<Status> outcome;
    notifier.notify("Calmora", "Time for a break!", [&](Status status) { outcome = std::move(status); });
    EXPECT_FALSE(outcome) << "the answer must come from the main loop, not from inside notify";
    // ASSERT, not EXPECT: the lines below read through the optional, which is empty if no answer
    // came in time.
    ASSERT_TRUE(run_until([&] { return outcome.has_value(); }));
    ASSERT_FALSE(outcome->ok());
    EXPECT_FALSE(outcome->error().empty());
}

TEST(Notifier, DestroyedNotifierNeverCallsBack) {
    EnvironmentOverride bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/calmora-test-bus");
    bool called = false;
    // Shared, not a plain local: if the wait below times out, the test returns while the deleter
    // may still have to run and write the flag.
    auto released = std::make_shared<bool>(false);
    {
        // The guard's deleter runs when the pending call lets go of `done`.
        std::shared_ptr<void> guard(nullptr, [released](void*) { *released = true; });
        // Declared after the guard, so it is destroyed first. The local guard goes next, and from
        // then on the callback's copy is the last one that keeps the deleter from running.
        DbusNotifier notifier;
        notifier.notify("Calmora", "Time for a break!", [&called, guard](Status) { called = true; });
    }
    // Waiting for the release instead of for a fixed time makes the next check final: once the
    // callback object is destroyed, it can no longer be called.
    ASSERT_TRUE(run_until([&] { return *released; }));
    EXPECT_FALSE(called);
}

// A notification server on a private bus records what it was sent.
class NotificationServer {
public:
    // Needs DBUS_SESSION_BUS_ADDRESS to name a running bus. Errors abort through
    // g_assert_no_error, since a constructor cannot leave the test with ASSERT.
    explicit NotificationServer(bool refuse) : m_refuse(refuse) {
        GError* error = nullptr;
        // A connection of its own, not the shared one of g_bus_get, so the server has its own
        // unique name and can be closed without touching the notifier's connection.
        m_connection =
            g_dbus_connection_new_for_address_sync(g_getenv("DBUS_SESSION_BUS_ADDRESS"),
                                                   GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                   nullptr, nullptr, &error);
        g_assert_no_error(error);
        // GDBus compares incoming calls with this signature and rejects a mismatch before on_call
        // runs. That is why on_call can take members 3 and 4 as strings without checking their
        // types.
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
            "<node><interface name='org.freedesktop.Notifications'><method name='Notify'>"
            "<arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>"
            "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>"
            "<arg type='a{sv}' direction='in'/><arg type='i' direction='in'/><arg type='u' direction='out'/>"
            "</method></interface></node>",
            &error);
        g_assert_no_error(error);
        static const GDBusInterfaceVTable table = {on_call, nullptr, nullptr, {}};
        // The object is registered before the name is requested, so no call sent to the name can
        // find the path empty. `this` goes along as user data, so the server must not move while
        // it is registered.
        m_registration = g_dbus_connection_register_object(m_connection, "/org/freedesktop/Notifications",
                                                           node->interfaces[0], &table, this, nullptr, &error);
        g_assert_no_error(error);
        // The registration holds its own reference to the interface description, so the node can
        // go now.
        g_dbus_node_info_unref(node);
        GVariant* reply = g_dbus_connection_call_sync(
            m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.freedesktop.Notifications", 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
            -1, nullptr, &error);
        g_assert_no_error(error);
        g_variant_unref(reply);
    }
    ~NotificationServer() {
        // Unregistering first means no later call reaches on_call with a pointer to a destroyed
        // server. Closing the connection then gives up the name, which lets the next server take
        // it on the same bus.
        g_dbus_connection_unregister_object(m_connection, m_registration);
        g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
        g_object_unref(m_connection);
    }

    // The server's own signals, such as ActionInvoked.
    void emit(const char* signal, GVariant* parameters) {
        GError* error = nullptr;
        // The null destination makes this a broadcast, which reaches connections that subscribed
        // to it. The call takes over a floating `parameters`, so each emit needs a newly built
        // variant.
        g_dbus_connection_emit_signal(m_connection, nullptr, "/org/freedesktop/Notifications",
                                      "org.freedesktop.Notifications", signal, parameters, &error);
        g_assert_no_error(error);
        // Emitting just queues the message; the flush writes it out before the test goes on to its
        // next step.
        g_dbus_connection_flush_sync(m_connection, nullptr, nullptr);
    }

    std::vector<std::string> received;  // the parameters in GVariant text form
    std::vector<std::pair<std::string, std::string>> summaries_and_bodies;

private:
    // Runs from the main context the object was registered in, which is the test's own thread, so
    // the vectors need no lock.
    static void on_call(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer self) {
        auto* server = static_cast<NotificationServer*>(self);
        // FALSE leaves out type annotations: the text has 0 and [] where it would otherwise have
        // uint32 0 and @as []. The expected strings in the tests rely on this form.
        gchar* text = g_variant_print(parameters, FALSE);
        server->received.emplace_back(text);
        g_free(text);
        const gchar* summary = nullptr;
        const gchar* body = nullptr;
        // "&s" borrows the text from `parameters` without a copy; the strings built below are what
        // outlives the call.
        g_variant_get_child(parameters, 3, "&s", &summary);
        g_variant_get_child(parameters, 4, "&s", &body);
        server->summaries_and_bodies.emplace_back(summary, body);
        // Both branches answer the invocation and so give it up. Without an answer the notifier's
        // callback would have to wait for a timeout. The id is 7 for each notice, which the action
        // test uses in its signals.
        if (server->m_refuse)
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied",
                                                       "notices are off");
        else
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 7u));
    }

    bool m_refuse;
    GDBusConnection* m_connection = nullptr;
    guint m_registration = 0;
};

// One bus serves two rounds, first with a server that accepts, then with one that refuses. The
// call it receives must be the same in both; the reported status differs.
TEST(Notifier, PostsToTheNotificationServer) {
    gchar* daemon = g_find_program_in_path("dbus-daemon");
    if (!daemon) GTEST_SKIP() << "dbus-daemon is not installed";
    g_free(daemon);

    const std::string icon = std::filesystem::absolute(__FILE__).string();
    GTestDBus* bus = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus);
    for (bool refuse : {false, true}) {
        NotificationServer server(refuse);
        DbusNotifier notifier(icon);
        std::optional<Status> outcome;
        notifier.notify("Calmora", "Stretch in 2 minutes.", [&](Status status) { outcome = std::move(status); });
        ASSERT_TRUE(run_until([&] { return outcome.has_value(); }));

        ASSERT_EQ(server.received.size(), 1u);
        // The whole call in order: application name, 0 for a new notice instead of a replacement,
        // icon, summary, body, no actions, no hints, and -1 to leave the display time to the
        // server.
        EXPECT_EQ(server.received[0], "('Calmora', 0, '" + icon + "', 'Calmora', 'Stretch in 2 minutes.', [], {}, -1)");
        if (refuse) {
            ASSERT_FALSE(outcome->ok());
            // A search, not a comparison, because GDBus puts the D-Bus error name in front of the
            // server's own message.
            EXPECT_NE(outcome->error().find("notices are off"), std::string::npos) << outcome->error();
        } else {
            EXPECT_TRUE(outcome->ok()) << outcome->error();
        }
    }
    g_test_dbus_down(bus);
    g_object_unref(bus);
}

// Servers may read markup in the body, so its special characters must arrive escaped, while the
// summary goes out unchanged.
TEST(Notifier, TheBodyIsSentAsTextThatNoMarkupCanChange) {
    gchar* daemon = g_find_program_in_path("dbus-daemon");
    if (!daemon) GTEST_SKIP() << "dbus-daemon is not installed";
    g_free(daemon);

    struct Case {
        std::string body, sent;
    };
    // The last case shows that existing entities are not recognised: each & is escaped again, so
    // "&lt;" is sent as "&amp;lt;" and a reader sees the characters that were given. The case with
    // the umlaut shows that UTF-8 text passes through unchanged.
    const std::vector<Case> cases = {
        {"Stretch in 2 minutes.", "Stretch in 2 minutes."},
        {"Time for a break!", "Time for a break!"},
        {"Tee für die Augen ☕ in 2 minutes.", "Tee für die Augen ☕ in 2 minutes."},
        {"<b>Walk</b> in 2 minutes.", "&lt;b&gt;Walk&lt;/b&gt; in 2 minutes."},
        {"Tea & <a href=\"https://x.example\">cake</a>",
         "Tea &amp; &lt;a href=&quot;https://x.example&quot;&gt;cake&lt;/a&gt;"},
        {"&lt;already&gt;", "&amp;lt;already&amp;gt;"},
    };
    GTestDBus* bus = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus);
    {
        NotificationServer server(false);
        DbusNotifier notifier;
        int answered = 0;
        // The calls are all sent before the first answer is handled, so several are pending on one
        // notifier. The counter takes any answer, good or bad; the comparison below proves that
        // the bodies arrived.
        for (const auto& c : cases) notifier.notify("<i>Calmora</i>", c.body, [&](Status) { ++answered; });
        ASSERT_TRUE(run_until([&] { return answered == static_cast<int>(cases.size()); }));
        // The calls may reach the server in any order.
        std::vector<std::string> expected, sent;
        for (const auto& c : cases) expected.push_back(c.sent);
        for (const auto& [summary, body] : server.summaries_and_bodies) {
            sent.push_back(body);
            EXPECT_EQ(summary, "<i>Calmora</i>") << "the summary is plain text already";
        }
        // Sorting both sides removes the order but keeps the count, so a lost or doubled body
        // still fails.
        std::sort(expected.begin(), expected.end());
        std::sort(sent.begin(), sent.end());
        EXPECT_EQ(sent, expected);
    }
    g_test_dbus_down(bus);
    g_object_unref(bus);
}

// The action goes with the notice; the server's ActionInvoked for that notice runs it once, and
// nobody else's signal or another notice's action does.
TEST(Notifier, AnActionRunsWhenTheServerSaysItWasInvoked) {
    gchar* daemon = g_find_program_in_path("dbus-daemon");
    if (!daemon) GTEST_SKIP() << "dbus-daemon is not installed";
    g_free(daemon);

    GTestDBus* bus = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus);
    {
        NotificationServer server(false);
        GError* error = nullptr;
        // A second connection to the same bus that does not own the notification name. Its signals
        // differ from the server's in their sender alone.
        GDBusConnection* impostor =
            g_dbus_connection_new_for_address_sync(g_getenv("DBUS_SESSION_BUS_ADDRESS"),
                                                   GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                   nullptr, nullptr, &error);
        g_assert_no_error(error);
        DbusNotifier notifier;
        int invoked = 0;
        std::optional<Status> outcome;
        notifier.notify_with_action("Calmora", "Stretch in 2 minutes.", {"Snooze 5 min", [&] { ++invoked; }},
                                    [&](Status status) { outcome = std::move(status); });
        // The answer carries the notice's id, 7. Signals are sent only after it, so the notifier
        // already knows which id to match.
        ASSERT_TRUE(run_until([&] { return outcome.has_value(); }));
        ASSERT_TRUE(outcome->ok()) << outcome->error();
        ASSERT_EQ(server.received.size(), 1u);
        // On the wire an action is a pair in a flat list: the key 'action', which the signal names
        // later, then the label to show.
        EXPECT_EQ(server.received[0],
                  "('Calmora', 0, '', 'Calmora', 'Stretch in 2 minutes.', ['action', 'Snooze 5 min'], {}, -1)");

        // Path, interface, id and key are all right here, so the sender is the one thing that can
        // rule this signal out.
        g_dbus_connection_emit_signal(impostor, nullptr, "/org/freedesktop/Notifications",
                                      "org.freedesktop.Notifications", "ActionInvoked",
                                      g_variant_new("(us)", 7u, "action"), &error);
        g_assert_no_error(error);
        g_dbus_connection_flush_sync(impostor, nullptr, nullptr);
        // Four signals from the real server: a wrong id, a wrong key, the matching one, and the
        // same again. The third runs the action; the fourth must find it used up, so the count
        // ends at 1.
        server.emit("ActionInvoked", g_variant_new("(us)", 8u, "action"));
        server.emit("ActionInvoked", g_variant_new("(us)", 7u, "default"));
        server.emit("ActionInvoked", g_variant_new("(us)", 7u, "action"));
        server.emit("ActionInvoked", g_variant_new("(us)", 7u, "action"));
        ASSERT_TRUE(run_until([&] { return invoked > 0; }));
        // Signals of one sender arrive in order; a second notice's answer comes after them all.
        std::optional<Status> second;
        notifier.notify("Calmora", "later", [&](Status status) { second = std::move(status); });
        ASSERT_TRUE(run_until([&] { return second.has_value(); }));
        EXPECT_EQ(invoked, 1);
        g_object_unref(impostor);
    }
    g_test_dbus_down(bus);
    g_object_unref(bus);
}
