#pragma once
// The tray icon's menu as a com.canonical.dbusmenu object: one item, "Open Calmora", which does
// what a click on the icon does.
//
// GNOME's AppIndicator extension shows no item without a menu object, and with an empty menu
// its left click does nothing at all; one item gives its users a single-click way to the tray
// window. Trays that call Activate on a left click (KDE Plasma, waybar, XFCE) still do, and
// show this menu on a right click.

#include <functional>

#include "core/base/translation.hpp"

typedef struct _GDBusConnection GDBusConnection;

namespace calmora::system {

inline constexpr const char* tray_menu_path = "/MenuBar";
// Marked for the template; the menu shows its translation.
inline constexpr const char* tray_menu_open_label = N_("Open Calmora");
// The one item's id in the menu's layout (the root is 0).
inline constexpr int tray_menu_open_id = 1;

class TrayMenu {
public:
    // Exports the menu at `tray_menu_path` on `connection`; `on_open` runs when the item is
    // clicked, `on_opening` when the host is about to show the menu. A menu that cannot be
    // exported leaves `exported()` false; the icon works without.
    TrayMenu(GDBusConnection* connection, std::function<void()> on_open, std::function<void()> on_opening);
    ~TrayMenu();
    TrayMenu(const TrayMenu&) = delete;
    TrayMenu& operator=(const TrayMenu&) = delete;

    bool exported() const { return m_registration != 0; }

    // Public only for the bus callbacks in the implementation.
    void clicked(int id) const;
    void opening() const;

private:
    GDBusConnection* m_connection;
    std::function<void()> m_on_open;
    std::function<void()> m_on_opening;
    unsigned m_registration = 0;
};

}  // namespace calmora::system
