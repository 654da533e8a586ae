/*
 * Puts one icon in the desktop's tray by exporting a StatusNotifierItem object on the session bus
 * and registering it with the running watcher. `create` starts a chain of asynchronous steps on an
 * Item held in `m_pending`: get the bus, export the object, own a name, find the watcher's owner,
 * register. `finish_creation` ends that chain, and only success moves the Item to `m_item`. Later
 * drops and new watchers lead back to `register_item`. Callbacks hold raw Item pointers, so the
 * Item's destructor detaches or cancels them, and a cancelled callback must return before it
 * touches its Item.
 */
#include "core/system/tray_icon_sni.hpp"

#include <unistd.h>

#include <gio/gio.h>

#include "core/base/log.hpp"
#include "core/system/bus_call_limit.hpp"
#include "core/system/tray_menu_dbus.hpp"

namespace calmora::system {
namespace {

// Serves both as the watcher's bus name and as the interface name of its methods and signals.
constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr const char* watcher_path = "/StatusNotifierWatcher";
constexpr const char* item_interface = "org.kde.StatusNotifierItem";
// Registration sends only the bus name, so trays look for the object at this conventional path.
constexpr const char* item_path = "/StatusNotifierItem";
constexpr int registration_attempts = 10;
constexpr unsigned registration_retry_milliseconds = 200;
// A tray may drop an item it had taken (GNOME's AppIndicator extension does when it finds the
// item a second time while starting, and then fails to reset it). The item is offered again
// after a moment, a few times over, so a tray that means to refuse it is not asked for ever.
constexpr int reoffers_after_a_drop = 3;
constexpr unsigned reoffer_delay_milliseconds = 1000;

// GDBus checks the arguments of incoming calls against this description, which lets
// `on_method_call` unpack them unchecked. The types here and the values built in `on_get_property`
// must agree.
constexpr const char* item_introspection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// Parsed once and kept for the life of the program: the returned interface belongs to the node, so
// callers must not free it.
GDBusInterfaceInfo* item_interface_info() {
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(item_introspection, nullptr);
    return g_dbus_node_info_lookup_interface(node, item_interface);
}

// Accepts null, so a callback can ask right after its finish call, whether or not that call
// succeeded.
bool cancelled(GError* error) { return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

// Consumes `error`, which must not be null; the text is copied before the error that holds it is
// freed.
std::string take_message(GError* error) {
    std::string text = error->message;
    g_error_free(error);
    return text;
}

// The list of pictures in the form the item's properties use. Empty `bytes` give an empty array of
// the right type rather than a picture of no size, which is how "no picture" is told.
GVariant* pixmaps(const std::vector<std::uint8_t>& bytes, int width, int height) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
    if (!bytes.empty())
        g_variant_builder_add(&builder, "(ii@ay)", width, height,
                              g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1));
    return g_variant_builder_end(&builder);
}

}  // namespace

// Moves alpha from the end of each pixel to its front: RGBA 10 20 30 255 becomes 255 10 20 30. A
// size that is not positive, or a buffer that does not match it, gives an empty result; a 2 by 2
// image must bring exactly 16 bytes.
std::vector<std::uint8_t> sni_pixmap_bytes(const TrayImage& image) {
    const std::size_t pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() != pixels * 4) return {};
    std::vector<std::uint8_t> argb(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        argb[i * 4 + 0] = image.rgba[i * 4 + 3];
        argb[i * 4 + 1] = image.rgba[i * 4 + 0];
        argb[i * 4 + 2] = image.rgba[i * 4 + 1];
        argb[i * 4 + 3] = image.rgba[i * 4 + 2];
    }
    return argb;
}

// One item on the bus: its object, its name and what it shows. Every call under way for it is
// cancelled when it goes, and their callbacks then leave it alone.
struct SniTrayIconService::Item {
    SniTrayIconService& service;
    TrayIconOptions options;
    TrayClickHandler on_click;
    std::function<void(Status)> done;  // while being made
    std::vector<std::uint8_t> pixmap;  // empty without an image
    int image_width = 0;
    int image_height = 0;
    // Process 4242 gets "org.kde.StatusNotifierItem-4242-1". The last number can stay fixed
    // because the service holds at most one item, pending or made.
    std::string bus_name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
    GCancellable* cancellable = g_cancellable_new();
    // A reference the item owns, null until the bus has answered.
    GDBusConnection* connection = nullptr;
    unsigned object_registration = 0;
    std::unique_ptr<TrayMenu> menu;
    std::unique_ptr<BusCallLimit> call_limit;
    unsigned name_ownership = 0;
    unsigned retry_source = 0;    // a registration asked again after a moment
    std::string registered_with;  // the watcher that holds the item; empty while none does
    unsigned drop_subscription = 0;
    int reoffers_left = reoffers_after_a_drop;

    // `pixmap` is computed from the `options` member, so `options` has to stay declared before it.
    // The size is kept only when the conversion succeeded, so it never describes missing pixels.
    Item(SniTrayIconService& owner, const TrayIconOptions& item_options, TrayClickHandler click,
         std::function<void(Status)> finished)
        : service(owner),
          options(item_options),
          on_click(std::move(click)),
          done(std::move(finished)),
          pixmap(options.image ? sni_pixmap_bytes(*options.image) : std::vector<std::uint8_t>{}) {
        if (!pixmap.empty()) {
            image_width = options.image->width;
            image_height = options.image->height;
        }
        // The image's pixels belong to the caller; the item keeps only its own copy.
        options.image.reset();
    }

    // The tests for zero and null let an item that failed at any step of its creation be torn down
    // the same way. The connection goes last because the steps before it still use it. Cancelled
    // calls still deliver their callbacks later, when this memory is gone, which is why those look
    // at the error first.
    ~Item() {
        if (drop_subscription != 0) g_dbus_connection_signal_unsubscribe(connection, drop_subscription);
        if (retry_source != 0) g_source_remove(retry_source);
        g_cancellable_cancel(cancellable);
        g_object_unref(cancellable);
        if (name_ownership != 0) g_bus_unown_name(name_ownership);
        menu.reset();
        call_limit.reset();
        if (object_registration != 0) g_dbus_connection_unregister_object(connection, object_registration);
        if (connection) g_object_unref(connection);
    }

    static void on_method_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                               GVariant* parameters, GDBusMethodInvocation* invocation, void* data) {
        auto* item = static_cast<Item*>(data);
        // Scroll carries a number and a string, so it has to be answered before the code below
        // unpacks two integers.
        if (g_str_equal(method, "Scroll")) {
            g_dbus_method_invocation_return_value(invocation, nullptr);
            return;
        }
        // Activate, SecondaryActivate and ContextMenu: each of them is a click. Trays that show
        // the menu call none of them for the click that opens it.
        gint32 x = 0, y = 0;
        // The coordinates are read before the reply, since replying gives up the invocation that
        // the parameters came with. The reply in turn goes out before the handler runs, so the
        // tray does not wait for it.
        g_variant_get(parameters, "(ii)", &x, &y);
        g_dbus_method_invocation_return_value(invocation, nullptr);
        // Trays that do not know where the click was send (0, 0).
        std::optional<ScreenPoint> position;
        // (5, 0) is passed on as a position; only (0, 0) becomes none, and a true click in that
        // corner is reported without one as well.
        if (x != 0 || y != 0) position = ScreenPoint{x, y};
        // Called through a copy: a handler that removes the icon destroys the item, and `on_click`
        // with it, while the call is still running.
        TrayClickHandler handler = item->on_click;
        if (handler) handler(position);
    }

    // Answers property reads from the item's current fields. The last return covers the remaining
    // string properties, so a new property of another type needs a branch of its own.
    static GVariant* on_get_property(GDBusConnection*, const char*, const char*, const char*, const char* name,
                                     GError**, void* data) {
        const auto* item = static_cast<const Item*>(data);
        const std::string property = name;
        if (property == "Category") return g_variant_new_string("ApplicationStatus");
        if (property == "Id") return g_variant_new_string(item->options.id.c_str());
        if (property == "Title") return g_variant_new_string(item->options.title.c_str());
        if (property == "Status") return g_variant_new_string("Active");
        if (property == "WindowId") return g_variant_new_int32(0);
        if (property == "IconName") return g_variant_new_string(item->options.icon_name.c_str());
        if (property == "IconPixmap") return pixmaps(item->pixmap, item->image_width, item->image_height);
        // The fields are icon name, icon pictures, title and longer text; the tooltip goes into
        // the title and the others stay empty.
        if (property == "ToolTip")
            return g_variant_new("(s@a(iiay)ss)", "", pixmaps({}, 0, 0), item->options.tooltip.c_str(), "");
        // False tells trays that the item takes activation too and is not merely a menu.
        if (property == "ItemIsMenu") return g_variant_new_boolean(FALSE);
        if (property == "Menu") return g_variant_new_object_path(tray_menu_path);
        if (property == "OverlayIconPixmap" || property == "AttentionIconPixmap") return pixmaps({}, 0, 0);
        // OverlayIconName, AttentionIconName, AttentionMovieName: none.
        return g_variant_new_string("");
    }
};

namespace {

// The setter is null because every property is declared read-only.
const GDBusInterfaceVTable item_vtable = {
    SniTrayIconService::Item::on_method_call, SniTrayIconService::Item::on_get_property, nullptr, {}};

}  // namespace

// The watch reports the present state as well as later changes, so with a tray already running
// `tray_appeared` can be emitted soon after construction. It keeps `this`, so the service must
// stay at its address.
SniTrayIconService::SniTrayIconService() {
    m_watcher_watch = g_bus_watch_name(G_BUS_TYPE_SESSION, watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                       &SniTrayIconService::on_watcher_appeared,
                                       &SniTrayIconService::on_watcher_vanished, this, nullptr);
}

SniTrayIconService::~SniTrayIconService() { g_bus_unwatch_name(m_watcher_watch); }

// An item still being made does not count.
bool SniTrayIconService::exists(const std::string& id) const { return m_item && m_item->options.id == id; }

// Turns false while no watcher holds the item, although the icon still exists.
bool SniTrayIconService::shown(const std::string& id) const { return exists(id) && !m_item->registered_with.empty(); }

void SniTrayIconService::create(const TrayIconOptions& options, TrayClickHandler on_click,
                                std::function<void(Status)> done) {
    // Refused even for the same id, and creation stays pending through all the registration
    // retries.
    if (m_pending) {
        done(Error{"a tray icon is being made already"});
        return;
    }
    if (m_item) {
        // The same id succeeds at once, but the options and handler of this call are not applied;
        // to change them, remove the icon first.
        done(m_item->options.id == options.id ? ok_status() : Status(Error{"another tray icon exists already"}));
        return;
    }
    // The raw pointer given to the callbacks below outlasts the move from `m_pending` to `m_item`,
    // since only the owner changes and not the address.
    m_pending = std::make_unique<Item>(*this, options, std::move(on_click), std::move(done));
    g_bus_get(
        G_BUS_TYPE_SESSION, m_pending->cancellable,
        [](GObject*, GAsyncResult* result, void* data) {
            GError* error = nullptr;
            GDBusConnection* connection = g_bus_get_finish(result, &error);
            // Comes before `data` is used: a cancelled call means the item has been destroyed.
            if (cancelled(error)) {
                g_error_free(error);
                return;
            }
            auto* item = static_cast<Item*>(data);
            if (!connection) {
                item->service.finish_creation(Error{"no session bus: " + take_message(error)});
                return;
            }
            // The item takes over the reference here, so its destructor releases it if a later
            // step fails.
            item->connection = connection;
            item->call_limit =
                std::make_unique<BusCallLimit>(connection, std::vector<std::string>{item_path, tray_menu_path});
            // Exported before the name is requested and the watcher is told, so a tray that reads
            // the item on registration finds it there.
            item->object_registration = g_dbus_connection_register_object(connection, item_path, item_interface_info(),
                                                                          &item_vtable, item, nullptr, &error);
            if (item->object_registration == 0) {
                item->service.finish_creation(Error{"cannot export the tray icon: " + take_message(error)});
                return;
            }
            // Filtered by the watcher's name as sender, so the same signal from another connection
            // is ignored.
            item->drop_subscription = g_dbus_connection_signal_subscribe(
                connection, watcher_name, watcher_name, "StatusNotifierItemUnregistered", watcher_path, nullptr,
                G_DBUS_SIGNAL_FLAGS_NONE, &SniTrayIconService::on_item_dropped, item, nullptr);
            item->menu = std::make_unique<TrayMenu>(
                connection,
                [item] {
                    // A click that comes through the menu has no position. The handler is copied
                    // for the same reason as in `on_method_call`.
                    TrayClickHandler handler = item->on_click;
                    if (handler) handler(std::nullopt);
                },
                [item] { item->service.menu_opening.emit(); });
            // Without queueing, a name that is already taken fails at once through the second
            // callback; a queued request would leave the creation pending until the other owner
            // let go.
            item->name_ownership = g_bus_own_name_on_connection(
                connection, item->bus_name.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                [](GDBusConnection*, const char*, void* data) {
                    auto* item = static_cast<Item*>(data);
                    // The name may be acquired again after the item is made, and then there is no
                    // pending item to register.
                    if (item->service.m_pending.get() != item) return;
                    item->service.find_watcher_and_register();
                },
                [](GDBusConnection*, const char* name, void* data) {
                    auto* item = static_cast<Item*>(data);
                    // Losing the name during creation ends it with an error; losing it later is
                    // only logged, and the item stays in `m_item`.
                    if (item->service.m_pending.get() == item)
                        item->service.finish_creation(Error{std::string("cannot own the bus name ") + name});
                    else
                        log::warning(std::string("the tray icon lost its bus name ") + name);
                },
                item, nullptr);
        },
        m_pending.get());
}

// Asks for the watcher's unique name, such as ":1.42", instead of registering with the well-known
// one. `registered_with` then identifies one particular watcher and can be compared with the owner
// that `on_watcher_appeared` receives.
void SniTrayIconService::find_watcher_and_register() {
    Item& item = *m_pending;
    g_dbus_connection_call(
        item.connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
        g_variant_new("(s)", watcher_name), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, -1, item.cancellable,
        [](GObject* source, GAsyncResult* result, void* data) {
            GError* error = nullptr;
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (cancelled(error)) {
                g_error_free(error);
                return;
            }
            auto* item = static_cast<Item*>(data);
            // Any failure other than cancellation is reported as a missing tray.
            if (!reply) {
                g_error_free(error);
                item->service.finish_creation(
                    Error{"no StatusNotifierWatcher on the session bus (no tray is running)"});
                return;
            }
            const char* owner = nullptr;
            g_variant_get(reply, "(&s)", &owner);
            // `owner` points into the reply, so it is copied before the reply is released.
            const std::string watcher = owner;
            g_variant_unref(reply);
            item->service.register_item(*item, watcher);
        },
        &item);
}

// Asks `watcher` to take the item, both during creation and after a drop or a tray's restart.
// Failed requests are repeated with a rising `attempt`: a failure of attempt 9 schedules attempt
// 10, and a failure of that one is final.
void SniTrayIconService::register_item(Item& item, const std::string& watcher, int attempt) {
    struct Registration {
        Item* item;
        std::string watcher;
        int attempt;
    };
    // At most one timer waits per item, so a newer request replaces an older retry; removing the
    // source also frees its data.
    if (item.retry_source != 0) g_source_remove(item.retry_source);
    item.retry_source = 0;
    g_dbus_connection_call(
        item.connection, watcher.c_str(), watcher_path, watcher_name, "RegisterStatusNotifierItem",
        g_variant_new("(s)", item.bus_name.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, item.cancellable,
        [](GObject* source, GAsyncResult* result, void* data) {
            // Takes ownership before anything else, so the early returns free the registration
            // too.
            std::unique_ptr<Registration> registration(static_cast<Registration*>(data));
            GError* error = nullptr;
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (cancelled(error)) {
                g_error_free(error);
                return;
            }
            Item& item = *registration->item;
            SniTrayIconService& service = item.service;
            if (!reply && registration->attempt < registration_attempts) {
                // A watcher may own its name a moment before it serves its object: ask again soon.
                g_error_free(error);
                registration->attempt += 1;
                item.retry_source = g_timeout_add_full(
                    G_PRIORITY_DEFAULT, registration_retry_milliseconds,
                    [](void* data) {
                        auto* retry = static_cast<Registration*>(data);
                        // Cleared first, or `register_item` would remove the source that is
                        // running now and free `retry` while its watcher string is still in use.
                        retry->item->retry_source = 0;
                        retry->item->service.register_item(*retry->item, retry->watcher, retry->attempt);
                        return G_SOURCE_REMOVE;
                    },
                    registration.release(), [](void* data) { delete static_cast<Registration*>(data); });
                return;
            }
            // Tells a creation, which owes its caller an answer, from a later registration, which
            // can only log. After a later failure the item stays exported but not shown, until a
            // new watcher appears.
            const bool being_made = service.m_pending.get() == &item;
            if (!reply) {
                const std::string text = "the StatusNotifierWatcher refused the tray icon: " + take_message(error);
                if (being_made)
                    service.finish_creation(Error{text});
                else
                    log::warning(text);
                return;
            }
            g_variant_unref(reply);
            // Set before `finish_creation`, so a `done` callback that asks `shown` already gets
            // true.
            item.registered_with = registration->watcher;
            if (being_made) service.finish_creation(ok_status());
        },
        new Registration{&item, watcher, attempt});
}

// Empties `m_pending` and takes `done` out before calling it, so the callback may call `create` or
// `remove` again. After a failure the item is destroyed, so callers must not touch it once this
// returns.
void SniTrayIconService::finish_creation(Status status) {
    std::unique_ptr<Item> item = std::move(m_pending);
    auto done = std::move(item->done);
    if (status) m_item = std::move(item);
    // A failed item leaves the bus here: its object and its name go with it.
    item.reset();
    if (done) done(status);
}

// Works only on a finished icon; one still being made gives the error. The item's destructor does
// the withdrawing from the bus.
Status SniTrayIconService::remove(const std::string& id) {
    if (!exists(id)) return Error{"there is no tray icon " + id};
    m_item.reset();
    return ok_status();
}

void SniTrayIconService::on_item_dropped(GDBusConnection*, const char*, const char*, const char*, const char*,
                                         GVariant* parameters, void* data) {
    auto* item = static_cast<Item*>(data);
    SniTrayIconService& service = item->service;
    // An item being made is not registered yet; its registration reports for itself.
    if (service.m_item.get() != item || item->registered_with.empty()) return;
    // The payload comes from another process, and unpacking a value of another type as a string
    // would be invalid.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)"))) return;
    const char* dropped = nullptr;
    g_variant_get(parameters, "(&s)", &dropped);
    // Watchers name an item by its bus name, some with its object path after it.
    const std::string name = dropped;
    // For the name ending in "-4242-1", "-4242-1/StatusNotifierItem" matches too, but "-4242-12"
    // does not, because the prefix must end at a slash.
    if (name != item->bus_name && name.rfind(item->bus_name + "/", 0) != 0) return;
    // Copied before the field is cleared, since the new offer goes to the same watcher.
    const std::string watcher = item->registered_with;
    item->registered_with.clear();
    // The first three drops lead to a new offer and the fourth ends it. A successful registration
    // does not refill the count; only a watcher's appearance does.
    if (item->reoffers_left == 0) {
        log::warning("the tray dropped the tray icon; it is not offered again");
        return;
    }
    item->reoffers_left -= 1;
    log::debug("the tray dropped the tray icon; offering it again");
    struct Reoffer {
        Item* item;
        std::string watcher;
    };
    if (item->retry_source != 0) g_source_remove(item->retry_source);
    item->retry_source = g_timeout_add_full(
        G_PRIORITY_DEFAULT, reoffer_delay_milliseconds,
        [](void* data) {
            auto* reoffer = static_cast<Reoffer*>(data);
            // Cleared before registering, so `register_item` does not remove this running source
            // and free `reoffer`.
            reoffer->item->retry_source = 0;
            reoffer->item->service.register_item(*reoffer->item, reoffer->watcher);
            return G_SOURCE_REMOVE;
        },
        new Reoffer{item, watcher}, [](void* data) { delete static_cast<Reoffer*>(data); });
}

void SniTrayIconService::on_watcher_appeared(GDBusConnection*, const char*, const char* owner, void* data) {
    auto& service = *static_cast<SniTrayIconService*>(data);
    if (service.m_item) {
        // A tray that starts anew may drop the item again as a new one would.
        service.m_item->reoffers_left = reoffers_after_a_drop;
        // The watch may report the very watcher that creation has just registered with; comparing
        // owners avoids registering twice.
        if (service.m_item->registered_with != owner) service.register_item(*service.m_item, owner);
    } else if (!service.m_pending) {
        service.tray_appeared.emit();
    }
    // An item being made finds the watcher itself.
}

// The item itself is kept. With the field empty `shown` is false, and the next watcher to appear
// is offered the item.
void SniTrayIconService::on_watcher_vanished(GDBusConnection*, const char*, void* data) {
    auto& service = *static_cast<SniTrayIconService*>(data);
    if (service.m_item) service.m_item->registered_with.clear();
}

}  // namespace calmora::system
