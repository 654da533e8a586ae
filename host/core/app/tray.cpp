#include "core/app/tray.hpp"

#include <cmath>

#include "core/base/log.hpp"

namespace calmora::app {
namespace {

constexpr int tray_window_width = 260;
constexpr int tray_window_height = 340;
constexpr int tray_window_margin = 10;

// The monitor that stands for "the main window's monitor": the core does not follow where the
// main window is, and a window without a position of its own opens on the primary monitor.
std::optional<windows::Monitor> main_monitor(const std::vector<windows::Monitor>& monitors) {
    for (const auto& monitor : monitors)
        if (monitor.primary) return monitor;
    if (monitors.empty()) return std::nullopt;
    return monitors.front();
}

}  // namespace

windows::WindowOptions tray_window_options() {
    windows::WindowOptions options;
    options.url = "/?window=tray";
    options.title = "Calmora Tray";
    options.width = tray_window_width;
    options.height = tray_window_height;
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
    if (!click || !monitor) return std::nullopt;
    int x = click->x - tray_window_width / 2;
    if (x + tray_window_width > monitor->width) x = monitor->width - tray_window_width - tray_window_margin;
    const int y = click->y > monitor->height / 2 ? click->y - tray_window_height - tray_window_margin
                                                 : click->y + tray_window_margin;
    return system::ScreenPoint{x, y};
}

Tray::Tray(system::TrayIconService& icons, windows::WindowService& windows, model::SettingsStore& settings,
           std::optional<system::TrayImage> image, std::string icon_name)
    : m_icons(icons), m_windows(windows), m_settings(settings) {
    m_icon.id = tray_icon_id;
    m_icon.title = "Calmora";
    m_icon.tooltip = "Calmora";
    m_icon.icon_name = std::move(icon_name);
    m_icon.image = image;
    m_window_events = m_windows.window_events.subscribe([this](const windows::WindowEvent& event) {
        // Only the window's first showing can fail here; the window service reports the rest.
        if (event.label != tray_window_label || !m_showing_window) return;
        if (event.kind == windows::WindowEventKind::created) {
            m_showing_window = false;
        } else if (event.kind == windows::WindowEventKind::destroyed) {
            m_showing_window = false;
            log::error("Failed to toggle tray window the window could not be opened");
        }
    });
    // A tray that starts after Calmora gets the icon too.
    m_tray_appeared = m_icons.tray_appeared.subscribe([this] { init_tray(); });
}

Tray::~Tray() {
    m_windows.window_events.unsubscribe(m_window_events);
    m_icons.tray_appeared.unsubscribe(m_tray_appeared);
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
    const auto monitor = main_monitor(monitors);
    const double scale = monitor && monitor->scale_factor > 0 ? monitor->scale_factor : 1.0;
    std::optional<ScreenSize> physical;
    if (monitor)
        physical = ScreenSize{static_cast<int>(std::lround(monitor->width * scale)),
                              static_cast<int>(std::lround(monitor->height * scale))};
    // The window service places windows in its own (logical) units.
    if (auto position = tray_window_position(click, physical))
        m_windows.move(tray_window_label, static_cast<int>(std::lround(position->x / scale)),
                       static_cast<int>(std::lround(position->y / scale)));
    m_showing_window = first_showing;
    m_windows.show(tray_window_label);
    m_windows.focus(tray_window_label);
}

}  // namespace calmora::app
