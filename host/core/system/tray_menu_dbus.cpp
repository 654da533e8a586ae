/*
 * Serves a fixed one-item menu to tray hosts over D-Bus, answering queries from constants, not
 * stored state. GDBus hands a call that fits the introspection XML to on_method_call, which builds
 * layouts and properties through item_layout and item_properties, or reports a click or an
 * imminent opening to the TrayMenu it got as user data. TrayMenu then runs the callbacks given to
 * its constructor. As a callback may destroy the menu, the bus answer is sent before it runs.
 */
#include "core/system/tray_menu_dbus.hpp"

#include <string>

#include <gio/gio.h>

#include "core/base/log.hpp"
#include "core/system/bus_call_limit.hpp"

namespace calmora::system {
namespace {

constexpr const char* menu_interface = "com.canonical.dbusmenu";
// The layout never changes, so its revision never does.
constexpr guint32 layout_revision = 1;

// GDBus checks calls against this text: a method it lacks, or arguments of other types, are
// refused before on_method_call runs. The g_variant_get formats and the returned tuples must
// change together with these signatures, and a new method needs its own branch there, since the
// last branch takes whatever is left.
constexpr const char* menu_introspection = R"xml(<node>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/>
      <arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/>
      <arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/>
      <arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/>
      <arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/>
      <arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/>
      <arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/>
      <arg name="removedProps" type="a(ias)"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg name="revision" type="u"/>
      <arg name="parent" type="i"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg name="id" type="i"/>
      <arg name="timestamp" type="u"/>
    </signal>
  </interface>
</node>)xml";

GDBusInterfaceInfo* menu_interface_info() {
    // Parsed once and kept for the life of the process, because the returned interface points into
    // the node. The lookup gives null unless the XML names its interface exactly like
    // menu_interface.
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(menu_introspection, nullptr);
    return g_dbus_node_info_lookup_interface(node, menu_interface);
}

bool known_item(int id) { return id == 0 || id == tray_menu_open_id; }

// Returns a floating reference, which the container it is put into takes over; a caller that puts
// it nowhere must sink and release it. Any id but 0 gets the item's properties, so callers check
// known_item themselves.
GVariant* item_properties(int id) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    if (id == 0) {
        g_variant_builder_add(&builder, "{sv}", "children-display", g_variant_new_string("submenu"));
    } else {
        g_variant_builder_add(&builder, "{sv}", "label", g_variant_new_string(_(tray_menu_open_label)));
        g_variant_builder_add(&builder, "{sv}", "enabled", g_variant_new_boolean(TRUE));
        g_variant_builder_add(&builder, "{sv}", "visible", g_variant_new_boolean(TRUE));
    }
    return g_variant_builder_end(&builder);
}

// A node is (id, properties, children), with each child wrapped in a variant. Depth counts the
// levels below the node: 0 gives the root alone, 1 adds the item with depth 0, and a negative
// depth is passed on unchanged and sets no limit. The item has no children at any depth, which
// ends the recursion.
GVariant* item_layout(int id, int depth) {
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    if (id == 0 && depth != 0)
        g_variant_builder_add(&children, "v", item_layout(tray_menu_open_id, depth < 0 ? depth : depth - 1));
    return g_variant_new("(i@a{sv}@av)", id, item_properties(id), g_variant_builder_end(&children));
}

void return_unknown_item(GDBusMethodInvocation* invocation, int id) {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                          "there is no menu item %d", id);
}

// A group call that names more entries than the menu could ever need is refused whole.
bool refuse_oversized_group(GDBusMethodInvocation* invocation, GVariant* parameters) {
    // Fits the three group methods alike because each takes its array as the first argument. On
    // true the invocation is already answered, so the caller must return without answering it
    // again.
    GVariant* group = g_variant_get_child_value(parameters, 0);
    const std::size_t entries = g_variant_n_children(group);
    g_variant_unref(group);
    if (entries <= max_menu_group_entries) return false;
    g_dbus_method_invocation_return_dbus_error(
        invocation, limits_exceeded_error,
        ("a group call may name at most " + std::to_string(max_menu_group_entries) + " entries").c_str());
    return_freed_memory_soon();
    return true;
}

void on_method_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
                    GDBusMethodInvocation* invocation, void* data) {
    const auto* menu = static_cast<const TrayMenu*>(data);
    const std::string name = method;
    const bool group_call = name == "GetGroupProperties" || name == "EventGroup" || name == "AboutToShowGroup";
    if (group_call && refuse_oversized_group(invocation, parameters)) return;
    if (name == "GetLayout") {
        gint32 parent = 0, depth = -1;
        g_variant_get(parameters, "(ii@as)", &parent, &depth, nullptr);
        if (!known_item(parent)) return return_unknown_item(invocation, parent);
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(u@(ia{sv}av))", layout_revision, item_layout(parent, depth)));
    } else if (name == "GetGroupProperties") {
        // The requested property names are skipped and each known id gets its full set. Unknown
        // ids are left out without failing the call: ids 0, 7, 1 bring back entries for 0 and 1.
        GVariantIter* ids = nullptr;
        g_variant_get(parameters, "(ai@as)", &ids, nullptr);
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("a(ia{sv})"));
        gint32 id = 0;
        while (g_variant_iter_loop(ids, "i", &id))
            if (known_item(id)) g_variant_builder_add(&builder, "(i@a{sv})", id, item_properties(id));
        g_variant_iter_free(ids);
        g_dbus_method_invocation_return_value(invocation,
                                              g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&builder)));
    } else if (name == "GetProperty") {
        gint32 id = 0;
        const char* property = nullptr;
        g_variant_get(parameters, "(i&s)", &id, &property);
        GVariant* properties = item_properties(id);
        GVariant* value = known_item(id) ? g_variant_lookup_value(properties, property, nullptr) : nullptr;
        // The looked-up value holds its own reference and outlives the dictionary. No container
        // took the dictionary, so it is still floating and has to be sunk before the unref can
        // free it.
        g_variant_unref(g_variant_ref_sink(properties));
        if (!value) {
            g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                  "menu item %d has no property %s", id, property);
            return;
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
        g_variant_unref(value);
    } else if (name == "Event") {
        gint32 id = 0;
        const char* event = nullptr;
        g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
        // The empty answer goes out first, since a click may end in the destruction of `menu`.
        // Nothing uses `menu` after a click: the same event cannot also be "opened".
        g_dbus_method_invocation_return_value(invocation, nullptr);
        if (g_str_equal(event, "clicked")) menu->clicked(id);
        if (g_str_equal(event, "opened") && id == 0) menu->opening();
    } else if (name == "EventGroup") {
        GVariantIter* events = nullptr;
        g_variant_get(parameters, "(a(isvu))", &events);
        GVariantBuilder errors;
        g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
        bool open_clicked = false;
        gint32 id = 0;
        const char* event = nullptr;
        while (g_variant_iter_loop(events, "(i&svu)", &id, &event, nullptr, nullptr)) {
            // An unknown id goes into idErrors and the rest of the group still counts. The click
            // is only noted here and runs after the answer is sent.
            if (!known_item(id))
                g_variant_builder_add(&errors, "i", id);
            else if (g_str_equal(event, "clicked") && id == tray_menu_open_id)
                open_clicked = true;
        }
        g_variant_iter_free(events);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai)", g_variant_builder_end(&errors)));
        // One toggle for the group, however often it names the item.
        if (open_clicked) menu->clicked(tray_menu_open_id);
    } else if (name == "AboutToShow") {
        gint32 id = -1;
        g_variant_get(parameters, "(i)", &id);
        // FALSE because the layout never changes, so the host has nothing to fetch again. A host
        // that sends both this call and an "opened" event runs the opening callback twice for one
        // showing.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
        if (id == 0) menu->opening();
    } else {  // AboutToShowGroup
        // An empty array has no element to take its type from, so the type is spelled out.
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                      g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
    }
}

GVariant* on_get_property(GDBusConnection*, const char*, const char*, const char*, const char* name, GError**, void*) {
    const std::string property = name;
    if (property == "Version") return g_variant_new_uint32(3);
    if (property == "TextDirection") return g_variant_new_string("ltr");
    if (property == "Status") return g_variant_new_string("normal");
    return g_variant_new_strv(nullptr, 0);  // IconThemePath
}

const GDBusInterfaceVTable menu_vtable = {on_method_call, on_get_property, nullptr, {}};

}  // namespace

// The registration keeps a bare `this` for the callbacks, so the object must stay at its address
// until the destructor unregisters it. An id of 0 means failure, with `error` set, and tells the
// destructor to skip unregistering.
TrayMenu::TrayMenu(GDBusConnection* connection, std::function<void()> on_open, std::function<void()> on_opening)
    : m_connection(G_DBUS_CONNECTION(g_object_ref(connection))),
      m_on_open(std::move(on_open)),
      m_on_opening(std::move(on_opening)) {
    GError* error = nullptr;
    m_registration = g_dbus_connection_register_object(m_connection, tray_menu_path, menu_interface_info(),
                                                       &menu_vtable, this, nullptr, &error);
    if (m_registration == 0) {
        log::warning(std::string("the tray icon's menu cannot be exported: ") + error->message);
        g_error_free(error);
    }
}

// Unregisters while the connection is still held, so that no later call reaches a destroyed menu,
// then gives back the constructor's reference.
TrayMenu::~TrayMenu() {
    if (m_registration != 0) g_dbus_connection_unregister_object(m_connection, m_registration);
    g_object_unref(m_connection);
}

void TrayMenu::clicked(int id) const {
    if (id != tray_menu_open_id || !m_on_open) return;
    // A copy: the handler may remove the icon, and this menu with it.
    auto on_open = m_on_open;
    on_open();
}

void TrayMenu::opening() const {
    if (!m_on_opening) return;
    // Copied as in clicked, so that the running function survives if it destroys this menu.
    auto on_opening = m_on_opening;
    on_opening();
}

}  // namespace calmora::system
