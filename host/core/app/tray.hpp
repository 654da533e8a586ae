#pragma once
// The tray icon and its window. While `showSystemTrayIcon` is on there is one icon, "calmora_main",
// with no menu of its own: a click shows the tray window (the page in the tray role) next to the
// click, on the monitor that holds it, or hides it when it is visible. The window is made hidden
// by the first click and kept for the rest of the run: closing it (Alt+F4) only hides it.

#include <optional>
#include <string>

#include "core/base/clock.hpp"
#include "core/base/signal.hpp"
#include "core/model/settings_store.hpp"
#include "core/system/tray_icon.hpp"
#include "core/windows/window_service.hpp"

namespace calmora::app {

inline constexpr const char* tray_icon_id = "calmora_main";
inline constexpr const char* tray_window_label = "tray";

// The tray window: 260 x 340, hidden at creation, frameless, transparent, always on top, not in
// the task bar, not resizable, not centred.
windows::WindowOptions tray_window_options();

struct ScreenSize {
    int width = 0;
    int height = 0;
    // Physical pixels to each logical one.
    double scale = 1.0;
};

// Where the tray window's top-left corner goes for a click at `click` on a monitor of `monitor`
// size, all in physical pixels: centred on the click, pulled back 10 pixels inside the monitor's
// right edge, above the click in the lower half of the monitor and below it in the upper half.
// The window's size and that margin are logical, so on a scaled monitor they count `scale` times
// in physical pixels (the window keeps clear of the edges it would otherwise cross).
// The click and the result are in the monitor's own coordinates (its top-left corner is 0, 0); a
// click off the monitor counts at the monitor's nearest pixel. Nothing without a click position
// or a monitor: the window then opens where it last was.
std::optional<system::ScreenPoint> tray_window_position(std::optional<system::ScreenPoint> click,
                                                        std::optional<ScreenSize> monitor);

class Tray {
public:
    // `image` and `icon_name` are the application's own icon; either may be missing.
    Tray(system::TrayIconService& icons, windows::WindowService& windows, model::SettingsStore& settings,
         const Clock& clock, std::optional<system::TrayImage> image, std::string icon_name);
    ~Tray();
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;

    // Makes the icon when the setting is on and this tray holds none yet (an icon with the id that
    // exists already is taken over). Does nothing while a call is under way. A failure is logged
    // ("Failed to initialize Tray") and the next call tries again.
    void init_tray();
    // Removes the icon this tray holds; a failure is logged ("Failed to destroy tray").
    void destroy_tray();
    // The icon's click, or (no position) its menu's "Open Calmora".
    void toggle_tray_window(std::optional<system::ScreenPoint> click);

    // Whether a tray on the desktop shows the icon now.
    bool icon_shown() const;
    bool initialized() const { return m_initialized; }

private:
    void show_tray_window(std::optional<system::ScreenPoint> click, const std::vector<windows::Monitor>& monitors,
                          bool first_showing);

    system::TrayIconService& m_icons;
    windows::WindowService& m_windows;
    model::SettingsStore& m_settings;
    const Clock& m_clock;
    system::TrayIconOptions m_icon;
    bool m_holds_icon = false;
    bool m_initialized = false;
    bool m_initializing = false;
    bool m_showing_window = false;  // the new window was asked to show and has not appeared yet
    SubscriptionId m_window_events = 0;
    SubscriptionId m_tray_appeared = 0;
    SubscriptionId m_menu_opening = 0;
    // When the window last lost the focus while on show (monotonic milliseconds).
    std::optional<std::int64_t> m_focus_lost_at;
    // The menu opened over the window on show: its "Open Calmora" puts the window away.
    bool m_menu_opened_over_window = false;
};

}  // namespace calmora::app
