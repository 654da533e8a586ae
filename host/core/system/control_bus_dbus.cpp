/*
 * Puts Calmora on the session bus as one object with two interfaces: the standard one launchers
 * use and a scheduler interface for scripts and bars. serve() asks for the name; once the bus is
 * there, a Registration exports both interfaces, and incoming calls pass through it to the
 * ControlHandler, whose outcome becomes the reply or a D-Bus error. publish() keeps the latest
 * state, which answers property reads and is compared with the previous one to announce changes.
 * Losing the name drops the Registration, but the state is still kept.
 */
#include "core/system/control_bus_dbus.hpp"

#include <array>
#include <functional>

#include <gio/gio.h>

#include "core/base/log.hpp"
#include "core/system/bus_arguments.hpp"
#include "core/system/bus_call_limit.hpp"

namespace calmora::system {
namespace {

constexpr const char* application_interface = "org.freedesktop.Application";
constexpr const char* invalid_args_error = "org.freedesktop.DBus.Error.InvalidArgs";
constexpr const char* not_supported_error = "org.freedesktop.DBus.Error.NotSupported";

// The `parameter` of ActivateAction is an array of variants, so an action without a parameter
// arrives with an empty array.
constexpr const char* application_xml = R"xml(<node>
  <interface name="org.freedesktop.Application">
    <method name="Activate"><arg name="platform_data" type="a{sv}" direction="in"/></method>
    <method name="Open">
      <arg name="uris" type="as" direction="in"/>
      <arg name="platform_data" type="a{sv}" direction="in"/>
    </method>
    <method name="ActivateAction">
      <arg name="action_name" type="s" direction="in"/>
      <arg name="parameter" type="av" direction="in"/>
      <arg name="platform_data" type="a{sv}" direction="in"/>
    </method>
  </interface>
</node>)xml";

// The interface's name is the application id's; the rest is fixed.
std::string scheduler_xml(const std::string& interface) {
    // The name goes in unescaped, which works because a valid D-Bus name has no characters that
    // XML reserves. The properties declared here must agree in name and type with the `properties`
    // table below.
    return R"xml(<node>
  <interface name=")xml" +
           interface + R"xml(">
    <!-- Instants are whole seconds since the Unix epoch; 0 means none. -->
    <property name="NextBreakId" type="s" access="read"/>
    <property name="NextBreakName" type="s" access="read"/>
    <!-- 0 also while the countdown does not run: paused, or the break due and held back. -->
    <property name="NextBreakDue" type="x" access="read"/>
    <property name="ActiveBreakId" type="s" access="read"/>
    <property name="ActiveBreakName" type="s" access="read"/>
    <property name="ActiveBreakEnds" type="x" access="read"/>
    <property name="ActiveBreakEndAllowedAt" type="x" access="read"/>
    <property name="Paused" type="b" access="read"/>
    <property name="PauseEnds" type="x" access="read"/>
    <property name="Idle" type="b" access="read"/>
    <method name="Pause"><arg name="seconds" type="x" direction="in"/></method>
    <method name="PauseUntilResumed"/>
    <method name="Resume"/>
    <!-- An empty id: the next break. -->
    <method name="StartBreak"><arg name="id" type="s" direction="in"/></method>
    <method name="EndBreak"/>
  </interface>
</node>)xml";
}

struct Property {
    const char* name;
    // Returns a new floating value: the receiver either takes it over, as GDBus does for a
    // property read, or sinks it.
    GVariant* (*value)(const ControlState&);
};

// Serves both property reads and change signals. It has a row for each field of ControlState, so
// two unequal states differ in at least one row; a new field needs a row here, a larger array size
// and a line in the XML.
const std::array<Property, 10> properties = {{
    {"NextBreakId", [](const ControlState& s) { return g_variant_new_string(s.next_break_id.c_str()); }},
    {"NextBreakName", [](const ControlState& s) { return g_variant_new_string(s.next_break_name.c_str()); }},
    {"NextBreakDue", [](const ControlState& s) { return g_variant_new_int64(s.next_break_due); }},
    {"ActiveBreakId", [](const ControlState& s) { return g_variant_new_string(s.active_break_id.c_str()); }},
    {"ActiveBreakName", [](const ControlState& s) { return g_variant_new_string(s.active_break_name.c_str()); }},
    {"ActiveBreakEnds", [](const ControlState& s) { return g_variant_new_int64(s.active_break_ends); }},
    {"ActiveBreakEndAllowedAt",
     [](const ControlState& s) { return g_variant_new_int64(s.active_break_end_allowed_at); }},
    {"Paused", [](const ControlState& s) { return g_variant_new_boolean(s.paused); }},
    {"PauseEnds", [](const ControlState& s) { return g_variant_new_int64(s.pause_ends); }},
    {"Idle", [](const ControlState& s) { return g_variant_new_boolean(s.idle); }},
}};

// The result may point into `storage`, so the caller has to keep that string alive and unchanged
// while it uses the name.
const char* error_name(const std::string& application_id, ControlRefusal::Kind kind, std::string& storage) {
    switch (kind) {
        case ControlRefusal::Kind::invalid_arguments:
            return invalid_args_error;
        case ControlRefusal::Kind::not_supported:
            return not_supported_error;
        case ControlRefusal::Kind::not_now:
            // The refusals that D-Bus has no standard error for get names under the application
            // id.
            storage = application_id + ".Error.NotNow";
            break;
        case ControlRefusal::Kind::no_such_break:
            storage = application_id + ".Error.NoSuchBreak";
            break;
    }
    return storage.c_str();
}

}  // namespace

// Everything exported on one connection, released together. GDBus holds its raw address as
// callback data, so it lives on the heap and must not be copied or relocated while its objects are
// registered.
struct DbusControlBus::Registration {
    DbusControlBus* bus = nullptr;
    GDBusConnection* connection = nullptr;
    GDBusNodeInfo* application_node = nullptr;
    GDBusNodeInfo* scheduler_node = nullptr;
    unsigned application_object = 0;
    unsigned scheduler_object = 0;
    std::unique_ptr<BusCallLimit> limit;

    // The objects go first, while the connection is still held, so no call can reach a
    // Registration that is half gone. The zero and null checks let one that was only partly set up
    // be destroyed too.
    ~Registration() {
        if (application_object) g_dbus_connection_unregister_object(connection, application_object);
        if (scheduler_object) g_dbus_connection_unregister_object(connection, scheduler_object);
        limit.reset();
        if (application_node) g_dbus_node_info_unref(application_node);
        if (scheduler_node) g_dbus_node_info_unref(scheduler_node);
        if (connection) g_object_unref(connection);
    }

    // Called once for each invocation, since either kind of return completes it and gives up the
    // reference to it. A null value stands for the empty result, which fits because none of the
    // declared methods returns anything.
    void answer(GDBusMethodInvocation* invocation, const ControlOutcome& outcome) const {
        if (!outcome) {
            g_dbus_method_invocation_return_value(invocation, nullptr);
            return;
        }
        // Declared outside the call because error_name may return a pointer into it.
        std::string storage;
        g_dbus_method_invocation_return_dbus_error(
            invocation, error_name(bus->m_application_id, outcome->kind, storage), outcome->message.c_str());
    }

    static ControlOutcome invalid(const Error& error) {
        return ControlRefusal{ControlRefusal::Kind::invalid_arguments, error.text};
    }

    // GDBus passes on only methods declared in the XML, so what is neither Activate nor Open here
    // is ActivateAction. The platform data is not read.
    ControlOutcome on_application_call(const std::string& method, GVariant* parameters) const {
        ControlHandler& handler = *bus->m_handler;
        const BusArguments arguments(parameters);
        if (method == "Activate") {
            handler.activate();
            return std::nullopt;
        }
        if (method == "Open") return ControlRefusal{ControlRefusal::Kind::not_supported, "Calmora opens no files"};
        // ActivateAction: the desktop entry's actions, each without a parameter.
        auto name = arguments.text(0, "action_name", 64);
        if (!name) return invalid(name.error_value());
        // The action's own name is passed as the label, so the error reads: "resume" takes no
        // parameter.
        if (auto none = arguments.empty(1, name->c_str()); !none) return invalid(none.error_value());
        if (*name == "take-break") return handler.start_break(std::nullopt);
        if (*name == "pause-hour") return handler.pause(launcher_pause_seconds);
        if (*name == "resume") return handler.resume();
        return invalid(Error{"there is no action named \"" + *name + "\""});
    }

    ControlOutcome on_scheduler_call(const std::string& method, GVariant* parameters) const {
        ControlHandler& handler = *bus->m_handler;
        const BusArguments arguments(parameters);
        if (method == "Pause") {
            // With bounds of 1 and 604800, a call with 0 is refused with: the argument "seconds"
            // must be from 1 to 604800, not 0. The handler therefore sees only values inside its
            // documented range.
            auto seconds = arguments.integer(0, "seconds", min_control_pause_seconds, max_control_pause_seconds);
            if (!seconds) return invalid(seconds.error_value());
            return handler.pause(*seconds);
        }
        if (method == "PauseUntilResumed") return handler.pause(std::nullopt);
        if (method == "Resume") return handler.resume();
        if (method == "StartBreak") {
            auto id = arguments.text(0, "id", max_control_break_id_bytes);
            if (!id) return invalid(id.error_value());
            // The empty text is how a caller leaves the id out, as a D-Bus string cannot be null.
            return handler.start_break(id->empty() ? std::nullopt : std::optional<std::string>(*id));
        }
        if (method == "EndBreak") return handler.end_break();
        return ControlRefusal{ControlRefusal::Kind::not_supported, "there is no method " + method};
    }
};

namespace {

// Shared by both interfaces. The handler runs to its end inside this call and the reply follows
// directly, so a slow handler would hold up the caller and the main loop.
void on_method_call(GDBusConnection*, const char*, const char*, const char* interface, const char* method,
                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* registration = static_cast<DbusControlBus::Registration*>(data);
    const ControlOutcome outcome = std::string(interface) == application_interface
                                       ? registration->on_application_call(method, parameters)
                                       : registration->on_scheduler_call(method, parameters);
    registration->answer(invocation, outcome);
}

}  // namespace

// The path is built from the member, as the parameter has been moved from by then; this relies on
// m_application_id being declared before m_object_path.
DbusControlBus::DbusControlBus(std::string application_id)
    : m_application_id(std::move(application_id)), m_object_path(object_path_for(m_application_id)) {}

// The name is given up first so that its callbacks, which hold `this`, stop before the exported
// objects go. Without a call to serve() there is no owner id and nothing to give up.
DbusControlBus::~DbusControlBus() {
    if (m_owner) g_bus_unown_name(m_owner);
    m_registration.reset();
}

std::string DbusControlBus::object_path_for(const std::string& application_id) {
    std::string path = "/";
    // Object paths allow neither dots nor hyphens: "org.example.my-app" becomes
    // "/org/example/my_app".
    for (const char c : application_id) path += c == '.' ? '/' : c == '-' ? '_' : c;
    return path;
}

void DbusControlBus::serve(ControlHandler& handler) {
    // Only the first handler counts; a later call changes nothing.
    if (m_handler) return;
    // Set before the name is requested, because the method callbacks dereference it without a
    // check.
    m_handler = &handler;
    // This returns at once and the callbacks come later from the main loop. GDBus reports the bus
    // before it requests the name, so the objects are exported by the time anyone can find them
    // under it. Without queueing, a name that is already taken is reported as lost instead of
    // being waited for.
    m_owner = g_bus_own_name(
        G_BUS_TYPE_SESSION, m_application_id.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
        [](GDBusConnection* connection, const char*, gpointer self) {
            static_cast<DbusControlBus*>(self)->on_bus_acquired(connection);
        },
        nullptr,
        [](GDBusConnection* connection, const char*, gpointer self) {
            static_cast<DbusControlBus*>(self)->on_name_lost(connection);
        },
        this, nullptr);
}

void DbusControlBus::on_bus_acquired(GDBusConnection* connection) {
    // Held locally until both interfaces are registered; an early return destroys it and takes
    // back whatever was already exported.
    auto registration = std::make_unique<Registration>();
    registration->bus = this;
    registration->connection = G_DBUS_CONNECTION(g_object_ref(connection));
    // In place before the objects, so that even the first call to them is measured.
    registration->limit = std::make_unique<BusCallLimit>(connection, std::vector<std::string>{m_object_path});
    registration->application_node = g_dbus_node_info_new_for_xml(application_xml, nullptr);
    registration->scheduler_node = g_dbus_node_info_new_for_xml(scheduler_xml(scheduler_interface()).c_str(), nullptr);

    static const GDBusInterfaceVTable application_vtable = {on_method_call, nullptr, nullptr, {}};
    static const GDBusInterfaceVTable scheduler_vtable = {
        on_method_call,
        [](GDBusConnection*, const char*, const char*, const char*, const char* name, GError** error,
           gpointer data) -> GVariant* {
            // Reads are answered from the last published state without asking the handler; before
            // the first publish() they give the defaults, empty texts, zeros and false.
            const ControlState& state = static_cast<Registration*>(data)->bus->m_state;
            for (const Property& property : properties)
                if (std::string(property.name) == name) return property.value(state);
            g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "there is no property %s", name);
            return nullptr;
        },
        nullptr,
        {}};
    GError* error = nullptr;
    registration->application_object = g_dbus_connection_register_object(
        connection, m_object_path.c_str(), registration->application_node->interfaces[0], &application_vtable,
        registration.get(), nullptr, &error);
    // Tried only after the first registration succeeded: `error` may be set once, and GLib does
    // not allow a second error to be written over it.
    if (registration->application_object)
        registration->scheduler_object = g_dbus_connection_register_object(
            connection, m_object_path.c_str(), registration->scheduler_node->interfaces[0], &scheduler_vtable,
            registration.get(), nullptr, &error);
    if (error) {
        log::warning(std::string("Calmora cannot be reached on the session bus: ") + error->message);
        g_error_free(error);
        return;
    }
    // Moving the pointer leaves the Registration at the address GDBus was given.
    m_registration = std::move(registration);
}

void DbusControlBus::on_name_lost(GDBusConnection* connection) {
    // GDBus passes no connection when the bus could not be reached or the connection closed;
    // otherwise the name itself was refused or taken.
    if (!connection)
        log::info("no session bus: launchers, scripts and shortcuts cannot reach Calmora");
    else
        log::warning("another program holds the name " + m_application_id +
                     " on the session bus: launchers and scripts cannot reach Calmora");
    // Unregisters the objects, after which publish() only stores the state.
    m_registration.reset();
}

void DbusControlBus::publish(const ControlState& state) {
    // A copy, because the next line overwrites the member and the comparison still needs the old
    // values.
    const ControlState before = m_state;
    // Stored even when nothing is exported yet, so a later registration starts with current
    // values.
    m_state = state;
    if (!m_registration || before == state) return;
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    for (const Property& property : properties) {
        // Sinking turns each floating value into an owned reference. The builder then takes a
        // reference of its own, and the two unrefs below stay balanced whether or not the value
        // was added.
        GVariant* old_value = g_variant_ref_sink(property.value(before));
        GVariant* new_value = g_variant_ref_sink(property.value(state));
        // When a pause of an hour begins, for example, Paused and PauseEnds are sent, and
        // NextBreakDue as well if it dropped to 0; unchanged properties stay out.
        if (!g_variant_equal(old_value, new_value)) g_variant_builder_add(&changed, "{sv}", property.name, new_value);
        g_variant_unref(old_value);
        g_variant_unref(new_value);
    }
    const std::string interface = scheduler_interface();
    // No destination means a broadcast to whoever listens. The null fills the list of invalidated
    // names with an empty array, since new values are sent along, and g_variant_new uses up the
    // builder, so it needs no clearing.
    g_dbus_connection_emit_signal(m_registration->connection, nullptr, m_object_path.c_str(),
                                  "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                  g_variant_new("(sa{sv}as)", interface.c_str(), &changed, nullptr), nullptr);
}

}  // namespace calmora::system
