#include "core/app/tray.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/base/log.hpp"

namespace calmora::app {
namespace {

constexpr int tray_window_width = 260;
constexpr int tray_window_height = 340;
constexpr int tray_window_margin = 10;
// A menu that opens this soon after the window lost the focus took the focus from it: the window
// was on show when the person opened the menu, and hid because the menu opened.
constexpr std::int64_t menu_took_focus_ms = 1000;

// The monitor that stands for "the main window's monitor": the core does not follow where the
// main window is, and a window without a position of its own opens on the primary monitor.
std::optional<windows::Monitor> main_monitor(const std::vector<windows::Monitor>& monitors) {
    for (const auto& monitor : monitors)
        if (monitor.primary) return monitor;
    if (monitors.empty()) return std::nullopt;
    return monitors.front();
}

// A monitor's area in the screen's physical pixels: its logical rectangle times its scale.
struct PhysicalArea {
    std::int64_t x = 0;
    std::int64_t y = 0;
    int width = 0;
    int height = 0;
};

PhysicalArea physical_area(const windows::Monitor& monitor) {
    const double scale = monitor.scale_factor > 0 ? monitor.scale_factor : 1.0;
    return {std::llround(monitor.x * scale), std::llround(monitor.y * scale),
            static_cast<int>(std::lround(monitor.width * scale)),
            static_cast<int>(std::lround(monitor.height * scale))};
}

// The monitor that holds the click; none when the click is on no monitor.
std::optional<windows::Monitor> monitor_holding(const std::vector<windows::Monitor>& monitors,
                                                system::ScreenPoint click) {
    for (const auto& monitor : monitors) {
        const PhysicalArea area = physical_area(monitor);
        if (click.x >= area.x && click.x < area.x + area.width && click.y >= area.y && click.y < area.y + area.height)
            return monitor;
    }
    return std::nullopt;
}

}  // namespace

windows::WindowOptions tray_window_options() {
    windows::WindowOptions options;
    options.url = "/?window=tray";
    options.title = "Calmora Tray";
    options.width = tray_window_width;
    options.height = tray_window_height;
    options.placement = windows::Placement::panel;
    options.visible = false;
    options.decorations = false;
    options.transparent = true;
    options.always_on_top = true;
    options.skip_taskbar = true;
    options.resizable = false;
    return options;
}

std::optional<system::ScreenPoint> tray_window_position(std::optional<system::ScreenPoint> click,
                                                        std::optional<ScreenSize> monitor) {
    if (!click || !monitor || monitor->width <= 0 || monitor->height <= 0) return std::nullopt;
    // A tray reports whatever it likes (Activate takes any 32-bit integers): a click off the
    // monitor is taken at the monitor's nearest pixel, so the panel lands on the monitor, and
    // the sums below are 64-bit so that nothing wraps on the way.
    const std::int64_t width = monitor->width;
    const std::int64_t height = monitor->height;
    const std::int64_t cx = std::clamp<std::int64_t>(click->x, 0, width - 1);
    const std::int64_t cy = std::clamp<std::int64_t>(click->y, 0, height - 1);
    const double scale = monitor->scale > 0 ? monitor->scale : 1.0;
    const auto physical = [scale](int logical) { return static_cast<std::int64_t>(std::llround(logical * scale)); };
    const std::int64_t window_width = physical(tray_window_width);
    const std::int64_t window_height = physical(tray_window_height);
    const std::int64_t margin = physical(tray_window_margin);
    std::int64_t x = cx - window_width / 2;
    if (x + window_width > width) x = width - window_width - margin;
    const std::int64_t y = cy > height / 2 ? cy - window_height - margin : cy + margin;
    // Both stay within the monitor's size, give or take the panel's, so they fit an int.
    return system::ScreenPoint{static_cast<int>(x), static_cast<int>(y)};
}

Tray::Tray(system::TrayIconService& icons, windows::WindowService& windows, model::SettingsStore& settings,
           const Clock& clock, std::optional<system::TrayImage> image, std::string icon_name)
    : m_icons(icons), m_windows(windows), m_settings(settings), m_clock(clock) {
    m_icon.id = tray_icon_id;
    m_icon.title = "Calmora";
    m_icon.tooltip = "Calmora";
    m_icon.icon_name = std::move(icon_name);
    m_icon.image = image;
    m_window_events = m_windows.window_events.subscribe([this](const windows::WindowEvent& event) {
        if (event.label != tray_window_label) return;
        if (event.kind == windows::WindowEventKind::focus_lost) m_focus_lost_at = m_clock.monotonic();
        // The window is made once and kept: a close (Alt+F4, the page's own close) hides it, so
        // the next click shows the same window again.
        if (event.kind == windows::WindowEventKind::close_requested) {
            m_windows.hide(tray_window_label);
            return;
        }
        // Only the window's first showing can fail here; the window service reports the rest.
        if (!m_showing_window) return;
        if (event.kind == windows::WindowEventKind::created) {
            m_showing_window = false;
        } else if (event.kind == windows::WindowEventKind::destroyed) {
            m_showing_window = false;
            log::error("Failed to toggle tray window the window could not be opened");
        }
    });
    // A tray that starts after Calmora gets the icon too.
    m_tray_appeared = m_icons.tray_appeared.subscribe([this] { init_tray(); });
    // A desktop whose icon opens a menu (GNOME's) takes the focus from the window when the menu
    // opens, and the window hides; the menu's "Open Calmora" must then leave it hidden, as a
    // second click on the icon would. Which came first, the menu or the window's loss of the
    // focus, depends on the desktop.
    m_menu_opening = m_icons.menu_opening.subscribe([this] {
        const bool on_show = m_windows.exists(tray_window_label) && m_windows.is_visible(tray_window_label);
        const bool just_hid = m_focus_lost_at && m_clock.monotonic() - *m_focus_lost_at <= menu_took_focus_ms;
        m_menu_opened_over_window = on_show || just_hid;
    });
}

Tray::~Tray() {
    m_windows.window_events.unsubscribe(m_window_events);
    m_icons.tray_appeared.unsubscribe(m_tray_appeared);
    m_icons.menu_opening.unsubscribe(m_menu_opening);
}

void Tray::init_tray() {
    if (m_initialized || m_initializing || !m_settings.typed().show_system_tray_icon) return;
    if (m_icons.exists(tray_icon_id)) {
        m_holds_icon = true;
        m_initialized = true;
        return;
    }
    m_initializing = true;
    m_icons.create(
        m_icon, [this](std::optional<system::ScreenPoint> click) { toggle_tray_window(click); },
        [this](Status made) {
            m_initializing = false;
            if (!made) {
                log::error("Failed to initialize Tray " + made.error());
                return;
            }
            m_holds_icon = true;
            m_initialized = true;
            // Turned off while the icon was being made: it goes again at once.
            if (!m_settings.typed().show_system_tray_icon) destroy_tray();
        });
}

void Tray::destroy_tray() {
    if (!m_holds_icon) return;
    if (auto removed = m_icons.remove(tray_icon_id); !removed) {
        log::error("Failed to destroy tray " + removed.error());
        return;
    }
    m_holds_icon = false;
    m_initialized = false;
}

bool Tray::icon_shown() const { return m_holds_icon && m_icons.shown(tray_icon_id); }

void Tray::toggle_tray_window(std::optional<system::ScreenPoint> click) {
    const bool from_menu = !click;
    const bool put_away = from_menu && m_menu_opened_over_window;
    m_menu_opened_over_window = false;
    if (put_away) {
        if (m_windows.exists(tray_window_label)) m_windows.hide(tray_window_label);
        return;
    }
    const bool creating = !m_windows.exists(tray_window_label);
    if (creating) m_windows.create_window(tray_window_label, tray_window_options());
    if (m_windows.is_visible(tray_window_label)) {
        m_windows.hide(tray_window_label);
        return;
    }
    m_windows.list_monitors([this, click, creating](std::optional<std::vector<windows::Monitor>> monitors) {
        show_tray_window(click, monitors.value_or(std::vector<windows::Monitor>{}), creating);
    });
}

void Tray::show_tray_window(std::optional<system::ScreenPoint> click, const std::vector<windows::Monitor>& monitors,
                            bool first_showing) {
    if (!m_windows.exists(tray_window_label)) return;
    // The rule is applied in the coordinates of the monitor that holds the click, so a click on
    // a second monitor opens the window there; a click on no monitor counts on the main one.
    std::optional<windows::Monitor> monitor;
    if (click) monitor = monitor_holding(monitors, *click);
    if (!monitor) monitor = main_monitor(monitors);
    if (monitor) {
        const PhysicalArea area = physical_area(*monitor);
        std::optional<system::ScreenPoint> local;
        if (click) {
            constexpr std::int64_t least = std::numeric_limits<int>::min();
            constexpr std::int64_t most = std::numeric_limits<int>::max();
            local = system::ScreenPoint{static_cast<int>(std::clamp(click->x - area.x, least, most)),
                                        static_cast<int>(std::clamp(click->y - area.y, least, most))};
        }
        // The click and the window service's positions are both in the screen's physical pixels
        // (the window server turns a position into the toolkit's units, knowing each monitor's
        // scale); only the monitors come in logical units and are brought to physical here.
        if (auto position = tray_window_position(local, ScreenSize{area.width, area.height, monitor->scale_factor}))
            m_windows.move(tray_window_label, static_cast<int>(position->x + area.x),
                           static_cast<int>(position->y + area.y));
    }
    m_showing_window = first_showing;
    m_windows.show(tray_window_label);
    m_windows.focus(tray_window_label);
}

}  // namespace calmora::app
