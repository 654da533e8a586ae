#pragma once
// The tray icon as a StatusNotifierItem on the session bus
// (https://www.freedesktop.org/wiki/Specifications/StatusNotifierItem/): the item is exported at
// /StatusNotifierItem under the name org.kde.StatusNotifierItem-<pid>-1 and registered with
// org.kde.StatusNotifierWatcher, which tells the desktop's trays. It is no menu itself
// (ItemIsMenu=false), so trays call Activate, SecondaryActivate or ContextMenu with the click's
// position; each of them is a click. Its Menu (see tray_menu_dbus.hpp) holds one item that is a
// click too, for the trays that show an item only with a menu.
//
// The watcher's name is watched for the life of the service: when a watcher starts (or starts
// again) the existing item is registered with it, and without an item `tray_appeared` tells
// that one may be made now. A watcher that drops the item while it runs is offered it again.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/system/tray_icon.hpp"

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GVariant GVariant;

namespace calmora::system {

class SniTrayIconService final : public TrayIconService {
public:
    SniTrayIconService();
    ~SniTrayIconService() override;
    SniTrayIconService(const SniTrayIconService&) = delete;
    SniTrayIconService& operator=(const SniTrayIconService&) = delete;

    bool exists(const std::string& id) const override;
    // Fails when a creation is already under way, when there is no session bus, when the bus name
    // cannot be had, or when no watcher takes the item (no tray runs).
    void create(const TrayIconOptions& options, TrayClickHandler on_click, std::function<void(Status)> done) override;
    Status remove(const std::string& id) override;
    bool shown(const std::string& id) const override;

    // Public only for the bus callbacks in the implementation.
    struct Item;

private:
    static void on_watcher_appeared(GDBusConnection*, const char* name, const char* owner, void* self);
    static void on_watcher_vanished(GDBusConnection*, const char* name, void* self);
    // The watcher's StatusNotifierItemUnregistered: a tray dropped an item; when it is ours, it
    // counts as not shown and is offered again a few times.
    static void on_item_dropped(GDBusConnection*, const char* sender, const char* path, const char* interface,
                                const char* signal, GVariant* parameters, void* item);
    // Registers the item being made with the watcher that runs now, then finishes the creation.
    void find_watcher_and_register();
    // Asks `watcher` to take the item, again a few times while it does not answer yet.
    void register_item(Item& item, const std::string& watcher, int attempt = 0);
    void finish_creation(Status status);

    unsigned m_watcher_watch = 0;
    std::unique_ptr<Item> m_pending;
    std::unique_ptr<Item> m_item;
};

// The IconPixmap bytes of an image: ARGB32 in network byte order (A, R, G, B per pixel).
std::vector<std::uint8_t> sni_pixmap_bytes(const TrayImage& image);

}  // namespace calmora::system
