#pragma once
// A break window drawn with GTK's own widgets: the break's badge, name and description, the
// countdown, the progress bar and the skip area. It reads what the break page read (the window's
// address, the break list and the settings, through the same calls and events) and, like the
// page, says nothing to the core but asks it to close the window: the core learns of the break's
// end from the window's destruction.

#include <memory>
#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include "ui/break/break_clock.hpp"
#include "ui/break/break_fit.hpp"
#include "ui/break/break_look.hpp"
#include "ui/break/fill_pictures.hpp"
#include "ui/break/motion_output.hpp"
#include "ui/break/pulse_pictures.hpp"
#include "ui/server/break_window_guard.hpp"
#include "ui/server/server_window.hpp"
#include "ui/server/window_placement.hpp"

namespace calmora::ui {

struct BreakWindowSetup {
    protocol::WindowId window_id;
    std::string label;
    protocol::WindowOptions options;
    // The monitor the window covers, or none for the desktop's choice.
    std::optional<ConnectedMonitor> monitor;
    // Outlives the window.
    WindowPlacement& placement;
};

class BreakWindow final : public ServerWindow {
public:
    // Makes and shows the window and asks the core for the break list and the settings; the
    // window stays empty until both have come.
    static std::unique_ptr<BreakWindow> create(const BreakWindowSetup& setup, NativeWindowObserver& observer);
    ~BreakWindow() override;
    BreakWindow(const BreakWindow&) = delete;
    BreakWindow& operator=(const BreakWindow&) = delete;

    protocol::WindowId id() const override { return m_id; }
    const std::string& label() const override { return m_label; }
    GtkWindow* gtk_window() const override { return GTK_WINDOW(m_window); }
    bool is_visible() const override;
    void show() override;
    void hide() override;
    void focus() override;
    void move(int x, int y) override;
    void destroy() override;
    void deliver_event(const std::string& event, const nlohmann::json& payload) override;

private:
    struct Widgets;

    BreakWindow(const BreakWindowSetup& setup, NativeWindowObserver& observer);
    void build(const BreakWindowSetup& setup);
    void load();
    void loaded_one();
    // Starts counting again from the records now held, as the page did whenever its break list
    // or its lock or motion settings changed.
    void set_up();
    // Shows the state at this moment and waits for the next moment any of it changes.
    void update();
    void show_skip_area(bool allowed);
    void show_pulse(double opacity);
    // `framed`: the window draws a frame at this moment anyway.
    void show_fill(double percent, bool framed);
    // Whether the pulse can be shown from its pictures, made now if they are missing or stale.
    enum class PulsePicturesState { none, kept, made };
    PulsePicturesState pulse_pictures();
    // Shows the content's fade-in as it stands at `now`; when its next step falls, if any.
    std::optional<double> fade_in(double now);
    void fit_to_screen();
    void close_break();
    void add_postpone_button(GtkWidget* skip_area);
    void postpone_break();
    double default_skip_lock() const;
    bool reduced_motion() const;

    static gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer self);
    static gboolean on_configure(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean on_focus_out(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
    static void on_destroy(GtkWidget* widget, gpointer self);
    static gboolean on_tick(gpointer self);
    static gboolean on_drawn(GtkWidget* widget, cairo_t* cr, gpointer self);

    protocol::WindowId m_id;
    std::string m_label;
    NativeWindowObserver& m_observer;
    WindowPlacement& m_placement;
    Placement m_placement_kind;
    break_clock::BreakParameters m_parameters;
    break_look::BreakLook m_look;
    GtkWidget* m_window = nullptr;
    std::unique_ptr<Widgets> m_widgets;
    std::unique_ptr<BreakFit> m_fit;
    // The screen height the content was last fitted to.
    std::optional<int> m_fitted_height;
    // Set when the window may have moved to another monitor since it was last fitted.
    bool m_fit_pending = true;

    nlohmann::json m_breaks = nlohmann::json::array();
    nlohmann::json m_settings = nlohmann::json::object();
    int m_loads_pending = 2;
    // Set while the window lives; the core's late answers find it reset.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    // The counting, from set-up on.
    double m_lock_seconds = 0;
    double m_total = 0;
    double m_allowed_at = 0;
    bool m_still = false;
    std::optional<break_clock::FillClock> m_fill;
    guint m_timer = 0;
    // What is on screen, so that only a change is drawn.
    std::optional<double> m_shown_remaining;
    std::optional<bool> m_shown_skip_allowed;
    double m_shown_skip_wait = -1;
    double m_shown_fill = -1;
    double m_shown_opacity = -1;
    // The opacity GTK draws the badge with: 1 while the pulse is shown from its pictures.
    double m_badge_opacity = 1;
    std::unique_ptr<PulsePictures> m_pulse_pictures;
    // The fraction GTK fills the bar to, and the one on screen: further on between GTK's frames.
    double m_bar_fraction = 0;
    double m_drawn_fraction = 0;
    std::unique_ptr<FillPictures> m_fill_pictures;
    std::unique_ptr<MotionOutput> m_motion_output;
    // The content's fade-in counts from its first showing; with reduced motion it shows at once.
    std::optional<double> m_shown_since;
    double m_shown_fade = -1;
    bool m_was_locked = false;
    bool m_closing = false;
    bool m_postponing = false;
    // Undoes the break's escapes while the window lives; reset before the window goes, so that
    // its own end is no escape.
    std::unique_ptr<BreakWindowGuard> m_guard;
};

}  // namespace calmora::ui
