// Calmora driven from outside: the control bus on a private session bus, called from a second
// connection as a script or a launcher would, with the real Scheduler behind it on a clock the
// test moves.

#include <gio/gio.h>

#include "core/app/remote_control.hpp"
#include "core/system/control_bus_dbus.hpp"
#include "private_session_bus.hpp"
#include "scheduler_fixture.hpp"

namespace calmora::scheduler::testing {
namespace {

constexpr const char* app_id = "app.calmora.Calmora";
constexpr const char* path = "/app/calmora/Calmora";
constexpr const char* scheduler_interface = "app.calmora.Calmora.Scheduler";
constexpr const char* application_interface = "org.freedesktop.Application";

// The outcome of one call: a null `reply` means it failed, and the two error fields then say how.
// `reply` is borrowed from the fixture, which releases it in TearDown, so tests never unref it.
struct Answer {
    GVariant* reply = nullptr;
    std::string error_name;
    std::string error_message;
    bool ok() const { return reply != nullptr; }
};

class ControlBusTest : public SchedulerTest {
protected:
    ControlBusTest() {
        // No sender is given, so the subscription needs no owner of the app's name yet and can be
        // made before the service exists. It holds a bare `this`, which is why the destructor has
        // to end it.
        m_changes = g_dbus_connection_signal_subscribe(
            desktop, nullptr, "org.freedesktop.DBus.Properties", "PropertiesChanged", path, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
               gpointer self) {
                // The signal carries the interface name, the changed values and the invalidated
                // names; child 1 is the dictionary of changed values. The call returns a new
                // reference, released below.
                GVariant* changed = g_variant_get_child_value(parameters, 1);
                std::set<std::string> names;
                GVariantIter iter;
                g_variant_iter_init(&iter, changed);
                const char* name = nullptr;
                GVariant* value = nullptr;
                // `&s` lends the name from inside `changed`, while `v` hands over a new reference
                // at each step. So the value is released every time, and the name is copied into
                // the set before `changed` goes.
                while (g_variant_iter_next(&iter, "{&sv}", &name, &value)) {
                    names.insert(name);
                    g_variant_unref(value);
                }
                g_variant_unref(changed);
                static_cast<ControlBusTest*>(self)->changes.push_back(names);
            },
            this, nullptr);
    }

    // The order matters: the scheduler must exist before RemoteControl is built on it, and the bus
    // before it can serve. With "water" due after 45 minutes and "walk" after 90, "water" is the
    // next break in every test.
    void SetUp() override {
        set_breaks(json::array({make_break("water", 45, {{"name", "Water"}}), make_break("walk", 90)}));
        start();
        control_bus.emplace(app_id);
        remote.emplace(*scheduler, *breaks, *control_bus, [this] { ++activations; });
        control_bus->serve(*remote);
        // The name is granted by the bus daemon in a later main loop turn. Calls are addressed to
        // that name, so none can be made before it is owned.
        ASSERT_TRUE(calmora::testing::run_until([this] { return m_session.name_owned(app_id); }));
        // Drops whatever was announced during start-up, so tests count signals from zero.
        changes.clear();
    }

    // Undone in reverse: `remote` refers to the bus and to the base class's scheduler, so it goes
    // first, while both still live.
    ~ControlBusTest() override {
        remote.reset();
        control_bus.reset();
        g_dbus_connection_signal_unsubscribe(desktop, m_changes);
    }

    // The core answers on this thread's main loop, so the call waits by running it.
    Answer call(const char* interface, const char* method, GVariant* parameters = nullptr) {
        struct Pending {
            bool done = false;
            Answer answer;
        } pending;
        // The call takes over a floating `parameters`, so callers pass the result of g_variant_new
        // directly and don't release it. No reply type is given, so a reply of any shape is
        // accepted.
        g_dbus_connection_call(
            desktop, app_id, path, interface, method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 15000, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* pending = static_cast<Pending*>(data);
                GError* error = nullptr;
                pending->answer.reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
                if (error) {
                    // Null for an error that didn't come over the bus, such as a timeout. The name
                    // has to be read before the strip below, since GLib may need to take it from
                    // the message's prefix.
                    gchar* remote_name = g_dbus_error_get_remote_error(error);
                    pending->answer.error_name = remote_name ? remote_name : "";
                    g_free(remote_name);
                    // Cuts the "GDBus.Error:" prefix with the error's name, which leaves the
                    // service's own words for the tests to compare.
                    g_dbus_error_strip_remote_error(error);
                    pending->answer.error_message = error->message;
                    g_error_free(error);
                }
                pending->done = true;
            },
            &pending);
        calmora::testing::run_until([&pending] { return pending.done; });
        // Kept until TearDown, so that strings lent from a reply stay valid for the whole test.
        if (pending.answer.reply) m_replies.push_back(pending.answer.reply);
        return pending.answer;
    }
    Answer call_scheduler(const char* method, GVariant* parameters = nullptr) {
        return call(scheduler_interface, method, parameters);
    }
    // Calls ActivateAction, whose parameter is an array of variants: empty for none, one element
    // for one. The null last argument makes an empty platform data dictionary, and g_variant_new
    // ends the builder, so it needs no clearing.
    Answer action(const char* name, GVariant* parameter = nullptr) {
        GVariantBuilder parameters;
        g_variant_builder_init(&parameters, G_VARIANT_TYPE("av"));
        if (parameter) g_variant_builder_add(&parameters, "v", parameter);
        return call(application_interface, "ActivateAction", g_variant_new("(sava{sv})", name, &parameters, nullptr));
    }

    // Get answers with a tuple around a variant, so the value is unwrapped twice. It is lent to
    // the caller and released in TearDown. A failed read is recorded as a test failure and gives
    // null.
    GVariant* property(const char* name) {
        Answer answer =
            call("org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", scheduler_interface, name));
        EXPECT_TRUE(answer.ok()) << name << ": " << answer.error_message;
        if (!answer.ok()) return nullptr;
        GVariant* boxed = g_variant_get_child_value(answer.reply, 0);
        GVariant* value = g_variant_get_variant(boxed);
        g_variant_unref(boxed);
        m_replies.push_back(value);
        return value;
    }
    // "?" marks a failed read, because an empty string is a real answer here: no break is active.
    std::string text(const char* name) {
        GVariant* value = property(name);
        return value ? g_variant_get_string(value, nullptr) : "?";
    }
    // -1 marks a failed read, because 0 is a real answer: no such time.
    std::int64_t number(const char* name) {
        GVariant* value = property(name);
        return value ? g_variant_get_int64(value) : -1;
    }
    // A failed read also gives false, but `property` has already failed the test by then.
    bool flag(const char* name) {
        GVariant* value = property(name);
        return value && g_variant_get_boolean(value);
    }

    void TearDown() override {
        for (GVariant* reply : m_replies) g_variant_unref(reply);
    }

    // First, so that it goes last.
    calmora::testing::PrivateSessionBus m_session;
    // Taken from `m_session`, so it must be declared after it; the constructor's body already
    // subscribes on it.
    GDBusConnection* desktop = m_session.other();
    // Optional, because both are built in SetUp once the scheduler runs, and are torn down by hand
    // in a set order.
    std::optional<system::DbusControlBus> control_bus;
    std::optional<app::RemoteControl> remote;
    int activations = 0;
    // The names in each PropertiesChanged signal, in order.
    std::vector<std::set<std::string>> changes;

private:
    unsigned m_changes = 0;
    std::vector<GVariant*> m_replies;
};

// Rounds up to whole seconds, as the published times do: 1000 ms gives 1 and 1001 ms gives 2, so a
// time shown is never earlier than the real one.
std::int64_t in_seconds(Instant milliseconds) { return (milliseconds + 999) / 1000; }

TEST_F(ControlBusTest, PropertiesShowTheNextBreakAndIntrospectionNamesEveryMember) {
    EXPECT_EQ(text("NextBreakId"), "water");
    EXPECT_EQ(text("NextBreakName"), "Water");
    EXPECT_EQ(number("NextBreakDue"), in_seconds(clock.now() + 45 * minute));
    EXPECT_EQ(text("ActiveBreakId"), "");
    EXPECT_FALSE(flag("Paused"));
    EXPECT_EQ(number("PauseEnds"), 0);
    EXPECT_FALSE(flag("Idle"));

    Answer introspection = call("org.freedesktop.DBus.Introspectable", "Introspect");
    ASSERT_TRUE(introspection.ok());
    const char* xml_text = nullptr;
    g_variant_get(introspection.reply, "(&s)", &xml_text);
    const std::string xml = xml_text;
    for (const char* member :
         {"interface name=\"app.calmora.Calmora.Scheduler\"", "interface name=\"org.freedesktop.Application\"",
          "method name=\"Pause\"", "method name=\"PauseUntilResumed\"", "method name=\"Resume\"",
          "method name=\"StartBreak\"", "method name=\"EndBreak\"", "method name=\"ActivateAction\"",
          "property type=\"x\" name=\"NextBreakDue\""})
        EXPECT_NE(xml.find(member), std::string::npos) << member;
}

TEST_F(ControlBusTest, PausingAndResumingFollowTheTraysRules) {
    // Taken before the pause, to measure how far the pause moves it. Resuming after 5 of the 600 s
    // pause's 10 minutes puts the break at 50 minutes from the start, with its full 45 minutes
    // still to run.
    const Instant due = clock.now() + 45 * minute;
    ASSERT_TRUE(call_scheduler("Pause", g_variant_new("(x)", static_cast<gint64>(600))).ok());
    EXPECT_TRUE(flag("Paused"));
    EXPECT_EQ(number("PauseEnds"), in_seconds(clock.now() + 600 * second));
    EXPECT_EQ(number("NextBreakDue"), 0) << "no due time while the countdown stands still";
    run_for(5 * minute);
    ASSERT_TRUE(call_scheduler("Resume").ok());
    EXPECT_FALSE(flag("Paused"));
    EXPECT_EQ(number("NextBreakDue"), in_seconds(due + 5 * minute)) << "the countdown stood still while paused";

    ASSERT_TRUE(call_scheduler("PauseUntilResumed").ok());
    EXPECT_TRUE(flag("Paused"));
    // `Paused` with an end of 0 is how an open-ended pause reads from outside; the scheduler
    // itself holds no expiration then.
    EXPECT_EQ(number("PauseEnds"), 0);
    EXPECT_TRUE(scheduler->status().is_paused());
    EXPECT_FALSE(scheduler->status().pause_expiration());
}

TEST_F(ControlBusTest, ABreakStartsOnRequestAndEndsOnlyOnceItsSkipLockHasRunOut) {
    // An empty id asks for the next break, here "water".
    ASSERT_TRUE(call_scheduler("StartBreak", g_variant_new("(s)", "")).ok());
    EXPECT_EQ(text("ActiveBreakId"), "water");
    EXPECT_EQ(text("ActiveBreakName"), "Water");
    // "water" lasts 120 s and its skip lock 30 s, both counted from the start of the break.
    EXPECT_EQ(number("ActiveBreakEnds"), in_seconds(clock.now() + 120 * second));
    EXPECT_EQ(number("ActiveBreakEndAllowedAt"), in_seconds(clock.now() + 30 * second));
    EXPECT_EQ(number("NextBreakDue"), 0) << "no countdown runs while a break is on screen";

    run_for(10 * second);
    Answer early = call_scheduler("EndBreak");
    EXPECT_FALSE(early.ok());
    EXPECT_EQ(early.error_name, "app.calmora.Calmora.Error.NotNow");
    // 30 s of lock less the 10 s already run leaves 20 s.
    EXPECT_EQ(early.error_message, "this break can be ended in 20 s, once its skip lock has run out");
    EXPECT_EQ(text("ActiveBreakId"), "water");

    Answer second_break = call_scheduler("StartBreak", g_variant_new("(s)", "walk"));
    EXPECT_EQ(second_break.error_name, "app.calmora.Calmora.Error.NotNow");
    EXPECT_EQ(second_break.error_message, "a break is already on screen");

    // Brings the break to exactly 30 s, the first moment at which it may be ended.
    run_for(20 * second);
    ASSERT_TRUE(call_scheduler("EndBreak").ok());
    EXPECT_EQ(text("ActiveBreakId"), "");
    EXPECT_EQ(window_service.closed, std::vector<std::string>{"break_window_0"});

    // The same request was refused while "water" was on screen; now that it has closed, "walk" may
    // start.
    ASSERT_TRUE(call_scheduler("StartBreak", g_variant_new("(s)", "walk")).ok());
    EXPECT_EQ(text("ActiveBreakId"), "walk");
}

TEST_F(ControlBusTest, BadCallsAreRefusedWithAClearError) {
    const std::string long_id(300, 'x');
    struct Case {
        const char* what;
        const char* interface;
        const char* method;
        // Floating until `call` hands it to GLib, which consumes it, so each entry can serve for
        // one call only.
        GVariant* parameters;
        const char* error_name;
        const char* message;
    };
    // The limit of 604800 s is 7 × 24 × 3600, one week, so 604801 is the first value over it, and
    // 0 the first under the range. The long id has 300 bytes against a limit of 256. A null
    // message means that only the error's name is compared.
    const std::vector<Case> cases = {
        {"no pause of 0 s", scheduler_interface, "Pause", g_variant_new("(x)", static_cast<gint64>(0)),
         "org.freedesktop.DBus.Error.InvalidArgs", "the argument \"seconds\" must be from 1 to 604800, not 0"},
        {"no negative pause", scheduler_interface, "Pause", g_variant_new("(x)", static_cast<gint64>(-5)),
         "org.freedesktop.DBus.Error.InvalidArgs", "the argument \"seconds\" must be from 1 to 604800, not -5"},
        {"no pause over a week", scheduler_interface, "Pause", g_variant_new("(x)", static_cast<gint64>(604801)),
         "org.freedesktop.DBus.Error.InvalidArgs", "the argument \"seconds\" must be from 1 to 604800, not 604801"},
        {"a pause takes a number", scheduler_interface, "Pause", g_variant_new("(s)", "600"),
         "org.freedesktop.DBus.Error.InvalidArgs", nullptr},
        {"an id of no break", scheduler_interface, "StartBreak", g_variant_new("(s)", "tea"),
         "app.calmora.Calmora.Error.NoSuchBreak", "there is no break with the id \"tea\""},
        {"an overlong id", scheduler_interface, "StartBreak", g_variant_new("(s)", long_id.c_str()),
         "org.freedesktop.DBus.Error.InvalidArgs", "the argument \"id\" is longer than 256 bytes"},
        {"no break to end", scheduler_interface, "EndBreak", nullptr, "app.calmora.Calmora.Error.NotNow",
         "no break is on screen"},
        {"no files to open", application_interface, "Open", g_variant_new("(asa{sv})", nullptr, nullptr),
         "org.freedesktop.DBus.Error.NotSupported", "Calmora opens no files"},
        {"no method of another name", scheduler_interface, "SetLaunchAtLogin", g_variant_new("(b)", TRUE),
         "org.freedesktop.DBus.Error.UnknownMethod", nullptr},
    };
    for (const Case& c : cases) {
        Answer answer = call(c.interface, c.method, c.parameters);
        EXPECT_FALSE(answer.ok()) << c.what;
        EXPECT_EQ(answer.error_name, c.error_name) << c.what;
        if (c.message) {
            EXPECT_EQ(answer.error_message, c.message) << c.what;
        }
    }
    Answer unknown = action("quit");
    EXPECT_EQ(unknown.error_name, "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_EQ(unknown.error_message, "there is no action named \"quit\"");
    Answer with_parameter = action("pause-hour", g_variant_new_int32(5));
    EXPECT_EQ(with_parameter.error_name, "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_EQ(with_parameter.error_message, "\"pause-hour\" takes no parameter");

    // None of the refused calls may have left a trace: no pause, and no break on screen.
    EXPECT_FALSE(scheduler->status().is_paused());
    EXPECT_TRUE(scheduler->status().active_break().is_null());
}

TEST_F(ControlBusTest, TheLaunchersActionsAndActivation) {
    // The null gives an empty platform data dictionary. Activation reaches the callback that SetUp
    // handed to RemoteControl, which counts it.
    ASSERT_TRUE(call(application_interface, "Activate", g_variant_new("(a{sv})", nullptr)).ok());
    EXPECT_EQ(activations, 1);

    ASSERT_TRUE(action("pause-hour").ok());
    // Read from the scheduler itself rather than the bus, so this is exact in milliseconds,
    // without the rounding of the published times.
    EXPECT_EQ(scheduler->status().pause_expiration(), clock.now() + 3600 * second);
    ASSERT_TRUE(action("resume").ok());
    EXPECT_FALSE(scheduler->status().is_paused());
    ASSERT_TRUE(action("take-break").ok());
    EXPECT_EQ(scheduler->status().active_break()["id"], "water");
}

TEST_F(ControlBusTest, GlobalShortcutsTakeABreakAndPauseOrResume) {
    // Shortcuts are handed straight to RemoteControl, without a bus call. The same one pauses when
    // running and resumes when paused.
    remote->on_shortcut(app::pause_resume_shortcut);
    EXPECT_TRUE(scheduler->status().is_paused());
    EXPECT_FALSE(scheduler->status().pause_expiration()) << "paused until resumed";
    remote->on_shortcut(app::pause_resume_shortcut);
    EXPECT_FALSE(scheduler->status().is_paused());
    remote->on_shortcut(app::take_break_shortcut);
    EXPECT_EQ(scheduler->status().active_break()["id"], "water");
    remote->on_shortcut(app::take_break_shortcut);
    // A shortcut has no reply to carry an error, so a refusal shows only in the log, once for the
    // second press.
    EXPECT_EQ(count_logged("the shortcut take-break did nothing: a break is already on screen"), 1);
}

TEST_F(ControlBusTest, PropertiesChangedIsSentOnlyForValuesThatChanged) {
    // The countdown runs, and every tick changes the status, but none of the published values.
    run_for(10 * second);
    call_scheduler("Resume");  // a round trip: any signal sent before its answer has arrived
    EXPECT_TRUE(changes.empty()) << changes.size() << " signals while nothing a bar shows changed";

    ASSERT_TRUE(call_scheduler("PauseUntilResumed").ok());
    // An assertion that stops the test, since the next line indexes the list.
    ASSERT_EQ(changes.size(), 1u);
    // `PauseEnds` is missing because it is 0 both before and after an open-ended pause.
    // `NextBreakDue` falls from a time to 0.
    EXPECT_EQ(changes[0], (std::set<std::string>{"Paused", "NextBreakDue"}));

    // While paused every due time moves each second; nothing published does.
    run_for(10 * second);
    // A round trip that keeps the pause as it is; `Resume` would end it and so send a signal of
    // its own.
    call_scheduler("PauseUntilResumed");
    EXPECT_EQ(changes.size(), 1u);

    ASSERT_TRUE(call_scheduler("Resume").ok());
    ASSERT_EQ(changes.size(), 2u);
    // `NextBreakDue` goes from 0 back to a time, so the same two names are sent again.
    EXPECT_EQ(changes[1], (std::set<std::string>{"Paused", "NextBreakDue"}));
}

TEST_F(ControlBusTest, ABreakHeldBackWhileYouAreAwaySendsNoChangeEachSecond) {
    // With this setting, the break is held back while the person is away instead of starting at
    // its due time.
    settings->update({{"idleBehavior", "pause"}});
    const Instant due = entry("water");
    // Stops 10 s short, so the person is still present up to then and goes away just before the
    // break would start.
    run_until(due - 10 * second);
    idle_time.idle = 10 * minute;
    run_until(due + 2 * second);  // an idle check has seen the person away; the break is held
    ASSERT_TRUE(flag("Idle"));
    EXPECT_EQ(number("NextBreakDue"), 0) << "no countdown runs while the break is held";
    // Becoming idle changed published values and was rightly announced; only what follows is under
    // test.
    changes.clear();

    // Every held tick moves every due time on; nothing a bar shows changes.
    run_for(10 * second);
    // No pause was requested, so this changes nothing published and only makes sure that earlier
    // signals have arrived.
    call_scheduler("Resume");  // a round trip
    EXPECT_TRUE(changes.empty()) << changes.size() << " signals while the break was held";
}

}  // namespace
}  // namespace calmora::scheduler::testing
