// The StatusNotifierItem on a private session bus, with a small watcher of the test's own.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <gio/gio.h>
#include <unistd.h>

#include "core/system/bus_call_limit.hpp"
#include "core/system/tray_icon_sni.hpp"
#include "core/system/tray_menu_dbus.hpp"
#include "private_session_bus.hpp"
#include "test_support.hpp"

using calmora::Status;
using calmora::system::ScreenPoint;
using calmora::system::sni_pixmap_bytes;
using calmora::system::SniTrayIconService;
using calmora::system::TrayIconOptions;
using calmora::system::TrayImage;
using calmora::testing::run_until;

TEST(SniPixmap, RgbaBecomesArgbInNetworkByteOrder) {
    const std::vector<std::uint8_t> rgba = {0x11, 0x22, 0x33, 0x44, 0xAA, 0xBB, 0xCC, 0xFF};
    // The pixel 11 22 33 with alpha 44 becomes 44 11 22 33: alpha moves to the front and the
    // colours keep their order. The result is compared byte by byte, so it must not depend on the
    // machine's byte order.
    EXPECT_EQ(sni_pixmap_bytes(TrayImage{2, 1, rgba}),
              (std::vector<std::uint8_t>{0x44, 0x11, 0x22, 0x33, 0xFF, 0xAA, 0xBB, 0xCC}));
    // A 2 by 2 image needs 16 bytes and there are 8; the result is empty instead of a read past
    // the end.
    EXPECT_TRUE(sni_pixmap_bytes(TrayImage{2, 2, rgba}).empty()) << "too few pixels for the size";
    EXPECT_TRUE(sni_pixmap_bytes(TrayImage{0, 0, {}}).empty());
}

namespace {

constexpr const char* watcher_xml = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  </interface>
</node>)";

// A session bus of the test's own, a second connection to it for the desktop's side, and on that
// connection a watcher that notes every registration.
class TrayBus : public ::testing::Test {
protected:
    // The watcher's callback holds a pointer to this fixture, and both the watcher and the service
    // use the private bus. They are taken down here, while the bus and the members are still
    // there.
    ~TrayBus() override {
        stop_watcher();
        service.reset();
    }

    // The parsed node and the table are static, so they are made once and shared by later
    // fixtures; the fixture a call belongs to comes through the self pointer.
    void start_watcher() {
        static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(watcher_xml, nullptr);
        static const GDBusInterfaceVTable vtable = {
            [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
               GDBusMethodInvocation* invocation, void* self) {
                const char* item = nullptr;
                // "&s" borrows the string from the parameters; emplace_back makes the copy that
                // outlasts the call.
                g_variant_get(parameters, "(&s)", &item);
                static_cast<TrayBus*>(self)->registrations.emplace_back(item);
                // A null value answers with an empty tuple. Without an answer the registering side
                // would wait until its call timed out.
                g_dbus_method_invocation_return_value(invocation, nullptr);
            },
            nullptr,
            nullptr,
            {}};
        // The object goes up before the name: a service that sees the name appear may call the
        // object at once.
        m_watcher_object = g_dbus_connection_register_object(desktop, "/StatusNotifierWatcher", node->interfaces[0],
                                                             &vtable, this, nullptr, nullptr);
        m_watcher_name = g_bus_own_name_on_connection(desktop, "org.kde.StatusNotifierWatcher",
                                                      G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr, nullptr, nullptr);
    }
    void stop_watcher() {
        if (m_watcher_name) g_bus_unown_name(m_watcher_name);
        if (m_watcher_object) g_dbus_connection_unregister_object(desktop, m_watcher_object);
        // Zero means not registered, so the destructor can call this again after a test has
        // already stopped the watcher, and start_watcher can follow it.
        m_watcher_name = m_watcher_object = 0;
    }

    // Asks for the icon and runs the main loop until the answer comes. The result is empty if none
    // came in time; EXPECT does not end the test, so the callers check for that themselves.
    std::optional<Status> create() {
        std::optional<Status> outcome;
        service->create(
            options(), [this](std::optional<ScreenPoint> point) { clicks.push_back(point); },
            [&outcome](Status status) { outcome = status; });
        EXPECT_TRUE(run_until([&] { return outcome.has_value(); }));
        return outcome;
    }

    static TrayIconOptions options() {
        // 32 * 32 pixels of four bytes make 4096 bytes, the full size that the image states.
        static const std::vector<std::uint8_t> pixels(32 * 32 * 4, 0x80);
        return {"calmora_main", "Calmora", "Calmora", "", TrayImage{32, 32, pixels}};
    }

    // The process id and a running number, for example org.kde.StatusNotifierItem-4321-1. The
    // tests count on the number being 1 for the first item of a new service, even after other
    // tests in the same process.
    std::string item_name() const { return "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1"; }

    // The item answers on this thread's main loop, so the call waits by running it.
    GVariant* call_item(const char* interface, const char* method, GVariant* parameters, GError** error = nullptr,
                        const char* path = "/StatusNotifierItem") {
        struct Answer {
            bool done = false;
            GVariant* reply = nullptr;
            GError* error = nullptr;
        } answer;
        // Generous: a call of megabytes under the sanitizers on a busy machine takes seconds to
        // cross the bus, and an answer that comes is all a test waits for.
        g_dbus_connection_call(
            desktop, item_name().c_str(), path, interface, method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 15000,
            nullptr,
            [](GObject* source, GAsyncResult* result, void* data) {
                auto* answer = static_cast<Answer*>(data);
                answer->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &answer->error);
                answer->done = true;
            },
            &answer);
        run_until([&answer] { return answer.done; });
        // A finished call has either a reply or an error. A caller that passed an error pointer
        // gets the error and must free it; otherwise it is freed here and the null reply is the
        // only sign of failure.
        if (answer.error) {
            if (error)
                *error = answer.error;
            else
                g_error_free(answer.error);
        }
        return answer.reply;
    }
    GVariant* property(const char* name, GError** error = nullptr) {
        // Get wraps the value in "(v)". Unpacking gives a reference of its own, so the reply can
        // be released at once, and the caller must release the value.
        GVariant* reply = call_item("org.freedesktop.DBus.Properties", "Get",
                                    g_variant_new("(ss)", "org.kde.StatusNotifierItem", name), error);
        if (!reply) return nullptr;
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        g_variant_unref(reply);
        return value;
    }
    void click(const char* method, int x, int y) {
        // Counted before the call, because the click may already arrive while the loop runs for
        // the reply; counted afterwards, it would be missed and the wait would time out.
        const std::size_t before = clicks.size();
        GVariant* reply = call_item("org.kde.StatusNotifierItem", method, g_variant_new("(ii)", x, y));
        // An ASSERT in a helper leaves the helper alone, not the test that called it.
        ASSERT_NE(reply, nullptr) << method;
        g_variant_unref(reply);
        ASSERT_TRUE(run_until([&] { return clicks.size() > before; })) << method;
    }

    // First, so that it goes last.
    calmora::testing::PrivateSessionBus m_session;
    // Initialized from m_session, so it has to stay declared below it.
    GDBusConnection* desktop = m_session.other();
    std::vector<std::string> registrations;
    std::vector<std::optional<ScreenPoint>> clicks;
    // Optional, so that a test can choose whether the service or the watcher starts first and the
    // destructor can end it early.
    std::optional<SniTrayIconService> service;

private:
    unsigned m_watcher_object = 0;
    unsigned m_watcher_name = 0;
};

}  // namespace

TEST_F(TrayBus, WithoutAWatcherThereIsNoIconUntilOneAppears) {
    service.emplace();
    int appeared = 0;
    // Subscribed before the watcher starts, so that its appearance cannot slip by.
    service->tray_appeared.subscribe([&appeared] { ++appeared; });
    auto outcome = create();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->ok());
    EXPECT_NE(outcome->error().find("StatusNotifierWatcher"), std::string::npos) << outcome->error();
    // A failed create leaves no icon behind, so the later attempt begins from nothing.
    EXPECT_FALSE(service->exists("calmora_main"));

    start_watcher();
    ASSERT_TRUE(run_until([&] { return appeared == 1; })) << "the tray's start is told, so the icon may be tried again";
    // The service only tells that a tray appeared; asking for the icon again is up to the caller.
    // The single registration below belongs to this second attempt.
    outcome = create();
    ASSERT_TRUE(outcome.has_value() && outcome->ok()) << (outcome ? outcome->error() : "no answer");
    EXPECT_EQ(registrations, std::vector<std::string>{item_name()});
    EXPECT_TRUE(service->exists("calmora_main"));
    EXPECT_TRUE(service->shown("calmora_main"));
}

TEST_F(TrayBus, TheItemShowsItsIdTitleAndIconAndEveryActivationIsAClick) {
    start_watcher();
    service.emplace();
    // value_or turns a missing answer into a failed status, so this one check covers both a
    // timeout and a refusal.
    ASSERT_TRUE(create().value_or(calmora::Error{"none"}).ok());

    // Copies the text before releasing the value. A property that is not there reads as
    // "<missing>", which shows in the failure message instead of passing null on.
    auto text = [this](const char* name) {
        GVariant* value = property(name);
        std::string result = value ? g_variant_get_string(value, nullptr) : "<missing>";
        if (value) g_variant_unref(value);
        return result;
    };
    EXPECT_EQ(text("Id"), "calmora_main");
    EXPECT_EQ(text("Title"), "Calmora");
    EXPECT_EQ(text("Status"), "Active");
    GVariant* is_menu = property("ItemIsMenu");
    ASSERT_NE(is_menu, nullptr);
    // An item that says it is just a menu invites the tray to open the menu on a left click
    // instead of calling Activate.
    EXPECT_FALSE(g_variant_get_boolean(is_menu));
    g_variant_unref(is_menu);

    GVariant* pixmaps = property("IconPixmap");
    ASSERT_NE(pixmaps, nullptr);
    ASSERT_EQ(g_variant_n_children(pixmaps), 1u);
    gint32 width = 0, height = 0;
    GVariant* bytes = nullptr;
    // "@ay" hands out the byte array as a value with its own reference, which is why it is
    // released separately from the list.
    g_variant_get_child(pixmaps, 0, "(ii@ay)", &width, &height, &bytes);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);
    EXPECT_EQ(g_variant_n_children(bytes), 32u * 32u * 4u);
    g_variant_unref(bytes);
    g_variant_unref(pixmaps);
    GVariant* tooltip = property("ToolTip");
    ASSERT_NE(tooltip, nullptr);
    const char* tooltip_title = nullptr;
    // The tooltip is an icon name, a list of pixmaps, a title and a text, so the title is at index
    // 2. The string is borrowed, so the tooltip is released after the comparison.
    g_variant_get_child(tooltip, 2, "&s", &tooltip_title);
    EXPECT_STREQ(tooltip_title, "Calmora");
    g_variant_unref(tooltip);

    click("Activate", 1000, 12);
    click("ContextMenu", 20, 1790);
    // The position 0, 0 counts as no position: the click still arrives, with nullopt in place of a
    // point.
    click("SecondaryActivate", 0, 0);
    EXPECT_EQ(clicks,
              (std::vector<std::optional<ScreenPoint>>{ScreenPoint{1000, 12}, ScreenPoint{20, 1790}, std::nullopt}));
}

TEST_F(TrayBus, AWatcherThatStartsAgainGetsTheItemAgainAndRemovalTakesItOffTheBus) {
    start_watcher();
    service.emplace();
    ASSERT_TRUE(create().value_or(calmora::Error{"none"}).ok());
    ASSERT_EQ(registrations.size(), 1u);

    // Giving up the watcher's name ends "shown" but not "exists": the item stays on the bus, ready
    // to register with the next watcher without a new create.
    stop_watcher();
    ASSERT_TRUE(run_until([&] { return !service->shown("calmora_main"); }));
    EXPECT_TRUE(service->exists("calmora_main")) << "the item waits for the next watcher";
    start_watcher();
    ASSERT_TRUE(run_until([&] { return registrations.size() == 2; }));
    EXPECT_EQ(registrations.back(), item_name());
    ASSERT_TRUE(run_until([&] { return service->shown("calmora_main"); }));

    std::optional<Status> second;
    // This icon is already there, so the answer comes before create returns; the next line reads
    // it without running the loop. The watcher must not hear of the item a second time.
    service->create(options(), nullptr, [&second](Status status) { second = status; });
    ASSERT_TRUE(second.has_value() && second->ok()) << "the same icon again is the one there is";
    EXPECT_EQ(registrations.size(), 2u);

    EXPECT_TRUE(service->remove("calmora_main").ok());
    EXPECT_FALSE(service->exists("calmora_main"));
    // A second removal finds nothing and says so instead of reporting success.
    EXPECT_FALSE(service->remove("calmora_main").ok());
    // The release of the name has to cross the bus first, so the question is repeated until the
    // name has no owner.
    ASSERT_TRUE(run_until([&] {
        GError* error = nullptr;
        // A blocking call works here because the bus itself answers it. A call to the item would
        // wait for this very thread.
        GVariant* owner = g_dbus_connection_call_sync(desktop, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "NameHasOwner",
                                                      g_variant_new("(s)", item_name().c_str()), G_VARIANT_TYPE("(b)"),
                                                      G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
        if (!owner) {
            g_error_free(error);
            return false;
        }
        gboolean has = TRUE;
        g_variant_get(owner, "(b)", &has);
        g_variant_unref(owner);
        return !has;
    })) << "the item's bus name is released";
}

// A tray may drop the item while it runs (GNOME's AppIndicator extension does when it meets the
// item twice while starting): the item no longer counts as shown and is offered again, though
// not for ever to a tray that keeps dropping it.
TEST_F(TrayBus, AnItemTheTrayDropsIsOfferedAgainAFewTimes) {
    start_watcher();
    service.emplace();
    ASSERT_TRUE(create().value_or(calmora::Error{"none"}).ok());
    ASSERT_EQ(registrations.size(), 1u);

    // The signal is sent on the connection that owns the watcher's name, as a real tray would send
    // it. The flush gets it out before the test starts to wait.
    auto drop = [this](const std::string& name) {
        g_dbus_connection_emit_signal(desktop, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                      "StatusNotifierItemUnregistered", g_variant_new("(s)", name.c_str()), nullptr);
        g_dbus_connection_flush_sync(desktop, nullptr, nullptr);
    };
    // One name belongs to another process, the other begins with this item's full name. Comparing
    // just the beginning would wrongly take the second for a drop of our item.
    drop("org.kde.StatusNotifierItem-1-1");
    drop(item_name() + "-other");
    ASSERT_FALSE(run_until([&] { return !service->shown("calmora_main"); }, 300)) << "another item's drop";

    // The create made registration 1 and three drops bring it to 2, 3 and 4. The name comes in
    // turn with the object path after it and without, and both forms must be recognized as this
    // item.
    for (std::size_t offered = 2; offered <= 4; ++offered) {
        drop(offered % 2 ? item_name() : item_name() + "/StatusNotifierItem");
        ASSERT_TRUE(run_until([&] { return !service->shown("calmora_main"); })) << "dropped, it is not shown";
        ASSERT_TRUE(run_until([&] { return registrations.size() == offered; })) << "offered again";
        EXPECT_EQ(registrations.back(), item_name());
        ASSERT_TRUE(run_until([&] { return service->shown("calmora_main"); }));
    }
    // The fourth drop uses up the tries: the count stays at 4, yet the item still exists.
    drop(item_name());
    ASSERT_TRUE(run_until([&] { return !service->shown("calmora_main"); }));
    EXPECT_FALSE(run_until([&] { return registrations.size() > 4; }, 1500)) << "a tray that keeps dropping it";
    EXPECT_TRUE(service->exists("calmora_main"));
}

// GNOME's AppIndicator extension (46) shows an item only once its Id and Menu properties are set
// and Menu is not "/NO_DBUSMENU"; it then reads the menu with GetLayout and AboutToShow, and
// with an empty menu its left click does nothing. Its clicked item sends Event(id, "clicked").
TEST_F(TrayBus, TheItemHasTheMenuThatGnomesAppIndicatorExtensionNeedsAndItsItemIsAClick) {
    start_watcher();
    service.emplace();
    ASSERT_TRUE(create().value_or(calmora::Error{"none"}).ok());

    GVariant* menu = property("Menu");
    ASSERT_NE(menu, nullptr) << "the extension drops an item without a Menu property";
    ASSERT_TRUE(g_variant_is_of_type(menu, G_VARIANT_TYPE_OBJECT_PATH));
    const std::string path = g_variant_get_string(menu, nullptr);
    g_variant_unref(menu);
    EXPECT_NE(path, "/NO_DBUSMENU");
    EXPECT_NE(path, "/");

    auto call_menu = [&](const char* method, GVariant* parameters, GError** error = nullptr) {
        // Calls go to the path that the item itself published, so the property and the menu's real
        // place are checked together.
        return call_item("com.canonical.dbusmenu", method, parameters, error, path.c_str());
    };
    GVariant* about = call_menu("AboutToShow", g_variant_new("(i)", 0));
    ASSERT_NE(about, nullptr);
    g_variant_unref(about);

    const char* no_names[] = {nullptr};
    // Parent 0 is the root, depth -1 asks for the whole tree, and the empty list of names asks for
    // all properties.
    GVariant* layout = call_menu("GetLayout", g_variant_new("(ii^as)", 0, -1, no_names));
    ASSERT_NE(layout, nullptr) << "the extension's menu client is ready only after GetLayout";
    ASSERT_TRUE(g_variant_is_of_type(layout, G_VARIANT_TYPE("(u(ia{sv}av))")));
    // Child 0 of the reply is the revision number; the root of the menu comes after it.
    GVariant* root = g_variant_get_child_value(layout, 1);
    gint32 root_id = -1;
    GVariant* children = nullptr;
    g_variant_get(root, "(i@a{sv}@av)", &root_id, nullptr, &children);
    EXPECT_EQ(root_id, 0);
    ASSERT_EQ(g_variant_n_children(children), 1u) << "one item, so a left click in GNOME leads somewhere";
    // In an array of variants each entry is boxed, so the item takes two steps: the box first,
    // then the value inside.
    GVariant* boxed = g_variant_get_child_value(children, 0);
    GVariant* item = g_variant_get_variant(boxed);
    gint32 item_id = -1;
    GVariant* item_properties = nullptr;
    g_variant_get(item, "(i@a{sv}@av)", &item_id, &item_properties, nullptr);
    const char* label = nullptr;
    EXPECT_TRUE(g_variant_lookup(item_properties, "label", "&s", &label));
    EXPECT_STREQ(label, "Open Calmora");
    // Released after the label was compared, because the label points into item_properties.
    for (GVariant* value : {item_properties, item, boxed, children, root, layout}) g_variant_unref(value);

    GError* error = nullptr;
    // The menu has no item 7. The reply must be null with an error set, which this test then owns
    // and frees.
    EXPECT_EQ(call_menu("GetLayout", g_variant_new("(ii^as)", 7, -1, no_names), &error), nullptr);
    ASSERT_NE(error, nullptr) << "an unknown item is an error, not a crash";
    g_error_free(error);

    const std::size_t before = clicks.size();
    // The hover goes first: if it counted as a click as well, the total after the real click would
    // be before + 2.
    GVariant* event = call_menu("Event", g_variant_new("(isvu)", item_id, "hovered", g_variant_new_int32(0), 0u));
    ASSERT_NE(event, nullptr);
    g_variant_unref(event);
    event = call_menu("Event", g_variant_new("(isvu)", item_id, "clicked", g_variant_new_int32(0), 0u));
    ASSERT_NE(event, nullptr);
    g_variant_unref(event);
    ASSERT_TRUE(run_until([&] { return clicks.size() > before; }));
    EXPECT_EQ(clicks.size(), before + 1) << "hovering is no click";
    EXPECT_EQ(clicks.back(), std::nullopt) << "a menu item's click has no position";
}

namespace {

// Builds the argument of EventGroup: count copies of the same event, wrapped in a tuple. The
// result is a floating reference that the call carrying it takes over, so it serves for one call
// and needs no release here.
GVariant* events_of(std::size_t count, int id, const char* event) {
    GVariantBuilder events;
    g_variant_builder_init(&events, G_VARIANT_TYPE("a(isvu)"));
    for (std::size_t i = 0; i < count; ++i)
        g_variant_builder_add(&events, "(isvu)", id, event, g_variant_new_int32(0), 0u);
    return g_variant_new("(@a(isvu))", g_variant_builder_end(&events));
}

}  // namespace

// Any program of the session may call the icon and its menu; what one call may carry is bounded,
// the refusal is an answer (not a silence), and the menu works on as before.
TEST_F(TrayBus, ACallThatCarriesTooMuchIsRefused) {
    start_watcher();
    service.emplace();
    ASSERT_TRUE(create().value_or(calmora::Error{"none"}).ok());
    const char* menu = calmora::system::tray_menu_path;
    // Sends one call and gives back the D-Bus name of the error. An error that did not come from
    // the other side, such as a timeout, has no such name and gives its message instead, so
    // silence cannot pass for a refusal.
    auto call = [&](const char* interface, const char* method, GVariant* parameters, const char* path) {
        GError* error = nullptr;
        GVariant* reply = call_item(interface, method, parameters, &error, path);
        if (reply) g_variant_unref(reply);
        std::string name;
        if (error) {
            gchar* remote = g_dbus_error_get_remote_error(error);
            name = remote ? remote : error->message;
            g_free(remote);
            g_error_free(error);
        }
        return name;  // empty: answered
    };
    const std::string refused = calmora::system::limits_exceeded_error;
    // 100,000 ids of four bytes make 400,000 bytes. The last call of this test uses just the first
    // three of them.
    std::vector<std::int32_t> many_ids(100000, 1);
    const std::string long_text(200000, 'x');
    const char* no_names[] = {nullptr};

    struct Case {
        const char* what;
        const char* interface;
        const char* method;
        GVariant* parameters;
        const char* path;
    };
    // The group of max_menu_group_entries + 1 events is small in bytes and breaks the limit on
    // entries by one; the long value and the long name are single entries that are too large. The
    // parameters are floating and are used up by their call, so a case can be sent once.
    const std::vector<Case> cases{
        {"an EventGroup of 100,000 clicks", "com.canonical.dbusmenu", "EventGroup",
         events_of(100000, calmora::system::tray_menu_open_id, "clicked"), menu},
        {"an EventGroup of 65 clicks", "com.canonical.dbusmenu", "EventGroup",
         events_of(calmora::system::max_menu_group_entries + 1, calmora::system::tray_menu_open_id, "clicked"), menu},
        {"GetGroupProperties for 100,000 ids", "com.canonical.dbusmenu", "GetGroupProperties",
         g_variant_new(
             "(@ai^as)",
             g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, many_ids.data(), many_ids.size(), sizeof(std::int32_t)),
             no_names),
         menu},
        {"AboutToShowGroup for 100,000 ids", "com.canonical.dbusmenu", "AboutToShowGroup",
         g_variant_new("(@ai)", g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, many_ids.data(), many_ids.size(),
                                                          sizeof(std::int32_t))),
         menu},
        {"an Event with a 200 kB value", "com.canonical.dbusmenu", "Event",
         g_variant_new("(isvu)", calmora::system::tray_menu_open_id, "clicked", g_variant_new_string(long_text.c_str()),
                       0u),
         menu},
        {"a property read with a 200 kB name", "org.freedesktop.DBus.Properties", "Get",
         g_variant_new("(ss)", "org.kde.StatusNotifierItem", long_text.c_str()), "/StatusNotifierItem"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(call(c.interface, c.method, c.parameters, c.path), refused) << c.what;
        // Runs what is already waiting on the loop, at most 50 turns and without blocking, so that
        // a click queued by a refused call would be in clicks before the check below.
        for (int turns = 0; turns < 50 && g_main_context_iteration(nullptr, FALSE); ++turns) {
        }
    }
    EXPECT_TRUE(clicks.empty()) << "a refused call clicks nothing";

    // A tray's own calls go through as before.
    EXPECT_EQ(
        call("com.canonical.dbusmenu", "EventGroup", events_of(2, calmora::system::tray_menu_open_id, "clicked"), menu),
        "");
    ASSERT_TRUE(run_until([&] { return !clicks.empty(); }));
    // Both events of the group were clicks, but handling them one by one would toggle the window
    // twice and leave it as it was.
    EXPECT_EQ(clicks.size(), 1u) << "one toggle for the group";
    // The same method that was refused for 100,000 ids answers for three: the limit is on the
    // amount, not on the method.
    EXPECT_EQ(call("com.canonical.dbusmenu", "AboutToShowGroup",
                   g_variant_new("(@ai)", g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, many_ids.data(), 3,
                                                                    sizeof(std::int32_t))),
                   menu),
              "");
}
