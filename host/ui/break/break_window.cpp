#include "ui/break/break_window.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <gdk/gdkkeysyms.h>

#include "core/base/log.hpp"
#include "core/base/translation.hpp"
#include "core/model/defaults.hpp"
#include "ui/break/break_fit.hpp"
#include "ui/break/break_icon.hpp"
#include "ui/break/break_style.hpp"
#include "ui/break/font_choice.hpp"
#include "ui/server/color_scheme.hpp"
#include "ui/server/window_frame.hpp"

namespace calmora::ui {
namespace {

using nlohmann::json;
namespace clock = break_clock;

constexpr const char* skip_announcement = N_("You can skip the break now.");
// Said once, in place of the skip lock's countdown, in a strict break.
constexpr const char* strict_text = N_("This break is strict and ends on its own.");

void add_style_sheet(const char* sheet, const char* which) {
    GtkCssProvider* provider = gtk_css_provider_new();
    GError* error = nullptr;
    if (!gtk_css_provider_load_from_data(provider, sheet, -1, &error)) {
        log::error(std::string("the break window's ") + which + " does not load: " + error->message);
        g_error_free(error);
    }
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

// The style sheets go to the screen once, with the first break window. The dark rules apply only
// to a window of their class, so light windows stay as they were.
void install_style_sheet() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // In the family the pages' font list comes to here, as the web engine chooses it.
    const auto font_offer = font_choice::fontconfig_offer;
    add_style_sheet(font_choice::with_chosen_families(break_style::style_sheet, font_offer).c_str(), "style sheet");
    add_style_sheet(font_choice::with_chosen_families(break_style::dark_style_sheet, font_offer).c_str(),
                    "dark style sheet");
}

void add_class(GtkWidget* widget, const char* style_class) {
    gtk_style_context_add_class(gtk_widget_get_style_context(widget), style_class);
}

GtkWidget* text_label(const char* style_class, bool wraps) {
    GtkWidget* label = gtk_label_new(nullptr);
    add_class(label, style_class);
    set_text_spacing(GTK_LABEL(label), style_class);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    if (wraps) {
        gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
        gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
        // The column's width, not the text's length, decides where the lines break.
        gtk_label_set_max_width_chars(GTK_LABEL(label), 1);
    }
    return label;
}

GtkWidget* vertical_box(double spacing) {
    return gtk_box_new(GTK_ORIENTATION_VERTICAL, static_cast<int>(std::lround(spacing)));
}

void describe(GtkWidget* widget, AtkRole role, const char* name) {
    AtkObject* accessible = gtk_widget_get_accessible(widget);
    if (!accessible) return;
    atk_object_set_role(accessible, role);
    if (name) atk_object_set_name(accessible, name);
}

// Wall-clock milliseconds, whole as a browser's clock gives them.
double now_ms() { return std::floor(static_cast<double>(g_get_real_time()) / 1000); }

}  // namespace

struct BreakWindow::Widgets {
    GtkWidget* column;
    GtkWidget* badge;
    std::unique_ptr<BreakIcon> icon;
    GtkWidget* name;
    GtkWidget* description;
    // The break's idea, when the core gave one.
    GtkWidget* idea = nullptr;
    GtkWidget* countdown;
    GtkWidget* bar;
    GtkWidget* skip_text;
    GtkWidget* skip_button;
    // Only where the core offers postponing.
    GtkWidget* postpone_button = nullptr;
    // Said once, when the button replaces the lock's text, as a live region would.
    GtkWidget* announcement;
};

std::unique_ptr<BreakWindow> BreakWindow::create(const BreakWindowSetup& setup, NativeWindowObserver& observer) {
    std::unique_ptr<BreakWindow> window(new BreakWindow(setup, observer));
    window->build(setup);
    window->load();
    return window;
}

BreakWindow::BreakWindow(const BreakWindowSetup& setup, NativeWindowObserver& observer)
    : m_id(setup.window_id),
      m_label(setup.label),
      m_observer(observer),
      m_placement(setup.placement),
      m_placement_kind(setup.options.placement),
      m_parameters(clock::read_break_parameters(setup.options.url)),
      m_look(break_look::read_break_look(setup.options.url)),
      m_widgets(std::make_unique<Widgets>()) {}

void BreakWindow::build(const BreakWindowSetup& setup) {
    install_style_sheet();
    const auto& layout = break_style::layout;
    m_window = window_frame::make_toplevel(setup.options);
    GtkWindow* window = GTK_WINDOW(m_window);
    add_class(m_window, "break-view__window");
    if (break_look::uses_dark_set(m_look.theme, toolkit_prefers_dark(gtk_settings_get_default())))
        add_class(m_window, "break-view--dark");
    Widgets& w = *m_widgets;

    GtkWidget* overlay = gtk_overlay_new();
    GtkWidget* view = vertical_box(0);
    add_class(view, "break-view");
    gtk_container_add(GTK_CONTAINER(overlay), view);
    gtk_container_add(GTK_CONTAINER(m_window), overlay);

    w.column = vertical_box(layout.group_gap);
    gtk_widget_set_size_request(w.column, static_cast<int>(layout.column_width), -1);
    gtk_widget_set_halign(w.column, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(w.column, GTK_ALIGN_CENTER);
    gtk_widget_set_vexpand(w.column, TRUE);
    gtk_box_pack_start(GTK_BOX(view), w.column, TRUE, TRUE, 0);

    GtkWidget* intro = vertical_box(layout.intro_gap);
    w.badge = vertical_box(0);
    add_class(w.badge, "break-view__badge");
    gtk_widget_set_halign(w.badge, GTK_ALIGN_CENTER);
    w.icon = std::make_unique<BreakIcon>(static_cast<int>(layout.icon_size));
    gtk_container_add(GTK_CONTAINER(w.badge), w.icon->widget());
    gtk_container_add(GTK_CONTAINER(intro), w.badge);
    GtkWidget* texts = vertical_box(layout.text_gap);
    w.name = text_label("break-view__name", true);
    describe(w.name, ATK_ROLE_HEADING, nullptr);
    w.description = text_label("break-view__description", true);
    gtk_container_add(GTK_CONTAINER(texts), w.name);
    gtk_container_add(GTK_CONTAINER(texts), w.description);
    if (m_look.idea) {
        w.idea = text_label("break-view__idea", true);
        gtk_label_set_text(GTK_LABEL(w.idea), m_look.idea->c_str());
        gtk_container_add(GTK_CONTAINER(texts), w.idea);
    }
    gtk_container_add(GTK_CONTAINER(intro), texts);
    gtk_container_add(GTK_CONTAINER(w.column), intro);

    GtkWidget* progress = vertical_box(layout.progress_gap);
    w.countdown = text_label("break-view__countdown", false);
    describe(w.countdown, ATK_ROLE_TIMER, _("Time left"));
    w.bar = gtk_progress_bar_new();
    add_class(w.bar, "break-view__bar");
    describe(w.bar, ATK_ROLE_PROGRESS_BAR, _("Break progress"));
    gtk_container_add(GTK_CONTAINER(progress), w.countdown);
    gtk_container_add(GTK_CONTAINER(progress), w.bar);
    gtk_container_add(GTK_CONTAINER(w.column), progress);

    GtkWidget* skip = vertical_box(0);
    gtk_widget_set_margin_top(skip, static_cast<int>(layout.skip_top));
    w.skip_text = text_label("break-view__skip-text", false);
    w.skip_button = gtk_button_new_with_label(_("Skip Break"));
    add_class(w.skip_button, "break-view__skip-button");
    set_text_spacing(GTK_LABEL(gtk_bin_get_child(GTK_BIN(w.skip_button))), "break-view__skip-button");
    gtk_widget_set_halign(w.skip_button, GTK_ALIGN_CENTER);
    gtk_widget_set_no_show_all(w.skip_text, TRUE);
    gtk_widget_set_no_show_all(w.skip_button, TRUE);
    g_signal_connect_swapped(w.skip_button, "clicked",
                             G_CALLBACK(+[](gpointer self) { static_cast<BreakWindow*>(self)->close_break(); }), this);
    gtk_container_add(GTK_CONTAINER(skip), w.skip_text);
    gtk_container_add(GTK_CONTAINER(skip), w.skip_button);
    if (m_parameters.postpone_minutes) add_postpone_button(skip);
    gtk_container_add(GTK_CONTAINER(w.column), skip);

    std::vector<std::pair<GtkLabel*, int>> cut_texts = {{GTK_LABEL(w.name), 2}, {GTK_LABEL(w.description), 3}};
    if (w.idea) cut_texts.emplace_back(GTK_LABEL(w.idea), 2);
    m_fit = std::make_unique<BreakFit>(BreakFitWidgets{
        view,
        w.column,
        w.badge,
        w.countdown,
        w.skip_text,
        w.skip_button,
        {{GTK_BOX(w.column), static_cast<int>(std::lround(layout.group_gap))},
         {GTK_BOX(intro), static_cast<int>(std::lround(layout.intro_gap))},
         {GTK_BOX(progress), static_cast<int>(std::lround(layout.progress_gap))}},
        skip,
        static_cast<int>(layout.skip_top),
        std::move(cut_texts),
    });

    w.announcement = gtk_label_new(nullptr);
    describe(w.announcement, ATK_ROLE_NOTIFICATION, nullptr);
    gtk_widget_set_opacity(w.announcement, 0);
    gtk_widget_set_halign(w.announcement, GTK_ALIGN_START);
    gtk_widget_set_valign(w.announcement, GTK_ALIGN_START);
    gtk_widget_set_no_show_all(w.announcement, TRUE);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), w.announcement);

    // Nothing shows until the first tick, as in the page.
    gtk_widget_show_all(overlay);
    gtk_widget_hide(w.column);
    gtk_widget_set_no_show_all(w.column, TRUE);

    window_frame::place(window, setup.options, setup.monitor, m_placement);
    m_guard = window_frame::guard_if_held(window, setup.options, m_placement,
                                          [this] { m_observer.native_window_escaped(*this); });
    g_signal_connect(m_window, "key-press-event", G_CALLBACK(on_key_press), this);
    g_signal_connect(m_window, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(m_window, "focus-out-event", G_CALLBACK(on_focus_out), this);
    g_signal_connect(m_window, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(m_window, "destroy", G_CALLBACK(on_destroy), this);
    gtk_widget_realize(m_window);
    m_pulse_pictures = std::make_unique<PulsePictures>(m_window, w.badge);
    m_fill_pictures = std::make_unique<FillPictures>(m_window, w.bar);
    m_motion_output = make_motion_output(m_window);
    g_signal_connect_after(m_window, "draw", G_CALLBACK(on_drawn), this);
    // A restyled window may draw the badge, the bar and what is behind them otherwise.
    g_signal_connect_swapped(m_window, "style-updated", G_CALLBACK(+[](gpointer self) {
                                 auto* window = static_cast<BreakWindow*>(self);
                                 window->m_pulse_pictures->drop();
                                 window->m_fill_pictures->drop();
                             }),
                             this);
    window_frame::show_as_asked(window, setup.options);
}

// "Postpone 5 min" under the skip area, in the skip button's look; Alt+P presses it.
void BreakWindow::add_postpone_button(GtkWidget* skip_area) {
    Widgets& w = *m_widgets;
    const std::string label = clock::postpone_label(*m_parameters.postpone_minutes, _("Postpone {minutes} min"));
    // Alt+P is handled by the window's keys (on_key_press), in every language: a mnemonic would
    // take the translated label's first letter, or a digit.
    w.postpone_button = gtk_button_new_with_label(label.c_str());
    add_class(w.postpone_button, "break-view__skip-button");
    set_text_spacing(GTK_LABEL(gtk_bin_get_child(GTK_BIN(w.postpone_button))), "break-view__skip-button");
    gtk_widget_set_halign(w.postpone_button, GTK_ALIGN_CENTER);
    gtk_widget_set_margin_top(w.postpone_button, static_cast<int>(std::lround(break_style::layout.text_gap * 2)));
    describe(w.postpone_button, ATK_ROLE_PUSH_BUTTON, label.c_str());
    g_signal_connect_swapped(w.postpone_button, "clicked",
                             G_CALLBACK(+[](gpointer self) { static_cast<BreakWindow*>(self)->postpone_break(); }),
                             this);
    gtk_container_add(GTK_CONTAINER(skip_area), w.postpone_button);
}

BreakWindow::~BreakWindow() {
    m_guard.reset();
    m_pulse_pictures.reset();
    m_fill_pictures.reset();
    *m_alive = false;
    if (m_timer) g_source_remove(m_timer);
    if (m_window) {
        g_signal_handlers_disconnect_by_data(m_window, this);
        gtk_widget_destroy(m_window);
    }
}

// The page's two stores: the break list and the settings, each loaded once and then followed
// through the core's events. A failed load leaves an empty list or the default settings.
void BreakWindow::load() {
    std::weak_ptr<bool> alive = m_alive;
    m_observer.native_call(*this, "breaks.list", json::object(), [this, alive](Result<json> answer) {
        if (alive.expired()) return;
        if (answer && answer->is_array())
            m_breaks = std::move(*answer);
        else
            log::warning("window " + m_label +
                         ": the break list does not load: " + (answer ? "not a list" : answer.error()));
        loaded_one();
    });
    m_observer.native_call(*this, "settings.get", json::object(), [this, alive](Result<json> answer) {
        if (alive.expired()) return;
        if (answer && answer->is_object())
            m_settings = std::move(*answer);
        else
            log::warning("window " + m_label +
                         ": the settings do not load: " + (answer ? "not a record" : answer.error()));
        loaded_one();
    });
}

void BreakWindow::loaded_one() {
    if (--m_loads_pending == 0) set_up();
}

void BreakWindow::deliver_event(const std::string& event, const json& payload) {
    if (!payload.is_object()) return;
    if (event == "breaks-changed") {
        auto breaks = payload.find("breaks");
        if (breaks == payload.end() || !breaks->is_array()) return;
        m_breaks = *breaks;
        if (m_loads_pending == 0) set_up();
    } else if (event == "settings-changed") {
        auto settings = payload.find("settings");
        if (settings == payload.end() || !settings->is_object()) return;
        const double lock = default_skip_lock();
        const bool still = reduced_motion();
        m_settings = *settings;
        if (m_loads_pending == 0 && (lock != default_skip_lock() || still != reduced_motion())) set_up();
    }
}

double BreakWindow::default_skip_lock() const {
    for (const json* record : {&m_settings, &model::defaults().at("settings")}) {
        auto lock = record->find("defaultSkipLockDuration");
        if (lock != record->end() && lock->is_number()) return lock->get<double>();
    }
    return 0;
}

bool BreakWindow::reduced_motion() const {
    auto still = m_settings.find("reducedMotion");
    return still != m_settings.end() && still->is_boolean() && still->get<bool>();
}

void BreakWindow::set_up() {
    if (m_timer) g_source_remove(m_timer);
    m_timer = 0;
    const json* definition = clock::find_break(m_breaks, m_parameters.id);
    const clock::BreakInfo info = clock::break_info_of(definition);
    Widgets& w = *m_widgets;
    gtk_label_set_text(GTK_LABEL(w.name), info.name.c_str());
    gtk_label_set_text(GTK_LABEL(w.description), info.description.c_str());
    w.icon->set_key(info.icon);
    m_fitted_height.reset();
    m_fit_pending = true;
    m_lock_seconds =
        clock::window_lock_seconds(m_parameters, clock::skip_lock_seconds(definition, default_skip_lock()));
    if (m_parameters.strict) {
        // Said once, in place of the lock's countdown; no skip control ever follows.
        gtk_label_set_text(GTK_LABEL(w.skip_text), _(strict_text));
        show_skip_area(false);
    }
    m_still = reduced_motion();
    m_fill.reset();
    // Set up again with reduced motion, the badge stands at full opacity.
    if (m_still) {
        m_pulse_pictures->drop();
        if (m_shown_opacity != 1) gtk_widget_queue_draw(w.badge);
        gtk_widget_set_opacity(w.badge, 1);
        m_badge_opacity = 1;
        m_shown_opacity = 1;
    }
    if (!m_parameters.start_time || !m_parameters.end_time) return;
    m_total = clock::total_seconds(*m_parameters.start_time, *m_parameters.end_time);
    m_allowed_at = clock::skip_allowed_at(*m_parameters.start_time, m_lock_seconds);
    m_timer = g_timeout_add(0, on_tick, this);
}

gboolean BreakWindow::on_tick(gpointer self) {
    auto* window = static_cast<BreakWindow*>(self);
    window->m_timer = 0;
    window->update();
    return G_SOURCE_REMOVE;
}

void BreakWindow::update() {
    Widgets& w = *m_widgets;
    const double end = *m_parameters.end_time;
    const double now = now_ms();
    const double remaining = clock::remaining_seconds(end, now);
    if (remaining <= 0) {
        close_break();
        return;
    }
    // A strict break's skip area says the same until the end: there is no lock to count down.
    const double wait = m_parameters.strict ? 0 : clock::skip_wait(m_allowed_at, now);
    // A text that changes is drawn in a frame of the window, and the fill's step with it.
    bool framed = false;
    if (m_shown_remaining != remaining) {
        framed = true;
        m_shown_remaining = remaining;
        gtk_label_set_text(GTK_LABEL(w.countdown), clock::format_countdown(remaining).c_str());
    }
    if (!m_parameters.strict && wait != m_shown_skip_wait) {
        framed = true;
        m_shown_skip_wait = wait;
        if (wait > 0)
            gtk_label_set_text(GTK_LABEL(w.skip_text), clock::skip_text(wait, _("Skip in {seconds}s")).c_str());
        show_skip_area(wait <= 0);
    }
    // The fade's first step is set before the content first shows; the fitting measures it shown,
    // before any frame is drawn.
    const std::optional<double> fade_next = fade_in(now);
    gtk_widget_show(w.column);
    fit_to_screen();

    double next = end - (remaining - 1) * 1000;
    if (wait > 0) next = std::min(next, m_allowed_at - (wait - 1) * 1000);
    if (fade_next) next = std::min(next, *fade_next);

    const int scale = gtk_widget_get_scale_factor(w.bar);
    const double bar_pixels = static_cast<double>(gtk_widget_get_allocated_width(w.bar)) * scale;
    if (!m_fill) m_fill = clock::FillClock{end, m_total, remaining, 1, m_still};
    m_fill->steps_per_second = clock::fill_steps_per_second(gtk_widget_get_mapped(w.bar) ? bar_pixels : 0, m_total);
    const clock::Step fill = clock::fill_at(*m_fill, now);
    if (fill.value != m_shown_fill) {
        m_shown_fill = fill.value;
        show_fill(fill.value, framed || fade_next.has_value());
    }
    if (m_still) {
        next = std::min(next, fill.next);
    } else {
        const double elapsed = clock::pulse_elapsed(end, now);
        const clock::Step pulse = clock::pulse_at(elapsed);
        show_pulse(pulse.value);
        const double pulse_next = now + (pulse.next - elapsed);
        next = std::min({next, pulse_next, clock::fill_frame_time(fill.next, pulse_next)});
    }
    m_timer = g_timeout_add(static_cast<guint>(std::max(1.0, next - now)), on_tick, this);
}

// Once the window has settled, each step of the pulse is a picture of the badge at that opacity
// copied into place; until then, and wherever the pictures cannot be made, GTK draws the badge
// with the opacity itself.
void BreakWindow::show_pulse(double opacity) {
    const bool changed = opacity != m_shown_opacity;
    m_shown_opacity = opacity;
    const PulsePicturesState pictures = pulse_pictures();
    if (pictures == PulsePicturesState::none) {
        if (m_badge_opacity != opacity) gtk_widget_set_opacity(m_widgets->badge, opacity);
        m_badge_opacity = opacity;
        return;
    }
    if (!changed && pictures == PulsePicturesState::kept) return;
    m_motion_output->show(m_pulse_pictures->area(),
                          [this](cairo_t* cr) { m_pulse_pictures->paint(cr, m_shown_opacity); });
}

BreakWindow::PulsePicturesState BreakWindow::pulse_pictures() {
    if (m_pulse_pictures->fresh()) return PulsePicturesState::kept;
    // The content's fade-in changes what is behind the badge from frame to frame.
    if (m_shown_fade < 1 || !gtk_widget_get_mapped(m_widgets->badge)) return PulsePicturesState::none;
    // The pictures take the badge at its full opacity.
    if (m_badge_opacity != 1) gtk_widget_set_opacity(m_widgets->badge, 1);
    m_badge_opacity = 1;
    return m_pulse_pictures->make() ? PulsePicturesState::made : PulsePicturesState::none;
}

// Within a second the fill's steps are drawn from the bar as GTK last drew it; GTK itself fills
// the bar in the frames the window draws anyway, and wherever the kept picture cannot show a step.
void BreakWindow::show_fill(double percent, bool framed) {
    const double fraction = percent / 100;
    m_drawn_fraction = fraction;
    if (!framed && m_fill_pictures->can_draw(fraction)) {
        m_motion_output->show(m_fill_pictures->area(),
                              [this](cairo_t* cr) { m_fill_pictures->paint(cr, m_drawn_fraction); });
        return;
    }
    m_bar_fraction = fraction;
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(m_widgets->bar), fraction);
}

// Whatever the window redraws of the badge or the bar shows the motion's step, from the same
// pictures.
gboolean BreakWindow::on_drawn(GtkWidget*, cairo_t* cr, gpointer self) {
    auto* window = static_cast<BreakWindow*>(self);
    if (!window->m_still && window->m_pulse_pictures->fresh())
        window->m_pulse_pictures->paint(cr, window->m_shown_opacity);
    FillPictures& fill = *window->m_fill_pictures;
    fill.keep(cr, window->m_bar_fraction);
    if (window->m_drawn_fraction != window->m_bar_fraction && fill.can_draw(window->m_drawn_fraction))
        fill.paint(cr, window->m_drawn_fraction);
    return FALSE;
}

// Fitted when first shown, and again on another screen or with other texts.
void BreakWindow::fit_to_screen() {
    // Finding the window's monitor asks the X server twice: only a move or resize can change it.
    if (!m_fit_pending) return;
    m_fit_pending = false;
    GdkWindow* window = gtk_widget_get_window(m_window);
    GdkMonitor* monitor = window ? gdk_display_get_monitor_at_window(gdk_window_get_display(window), window) : nullptr;
    if (!monitor) return;
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    if (m_fitted_height == area.height) return;
    m_fitted_height = area.height;
    m_fit->fit(area.height);
}

// The content comes in gently over its first second on screen, over the window's background.
// The countdown and the skip lock run from the break's start all the same.
std::optional<double> BreakWindow::fade_in(double now) {
    if (!m_shown_since) m_shown_since = now;
    const clock::Step fade =
        m_still || !m_look.fade_in ? clock::Step{1, 0} : break_look::fade_in_at(now - *m_shown_since);
    if (fade.value != m_shown_fade) {
        m_shown_fade = fade.value;
        gtk_widget_set_opacity(m_widgets->column, fade.value);
    }
    if (fade.value >= 1) return std::nullopt;
    return *m_shown_since + fade.next;
}

void BreakWindow::show_skip_area(bool allowed) {
    if (m_shown_skip_allowed == allowed) return;
    const bool first = !m_shown_skip_allowed;
    m_shown_skip_allowed = allowed;
    Widgets& w = *m_widgets;
    gtk_widget_set_visible(w.skip_text, !allowed);
    gtk_widget_set_visible(w.skip_button, allowed);
    if (!allowed) {
        m_was_locked = true;
        return;
    }
    // A window that opens with the button already there says nothing more than its content.
    if (first || !m_was_locked) return;
    m_was_locked = false;
    gtk_label_set_text(GTK_LABEL(w.announcement), _(skip_announcement));
    gtk_widget_show(w.announcement);
}

// Closing its own window is the view's whole signal to the core, which learns of it from the
// window's destruction. The request is not awaited and a failure is not retried.
void BreakWindow::close_break() {
    if (m_closing) return;
    m_closing = true;
    if (m_timer) g_source_remove(m_timer);
    m_timer = 0;
    m_observer.native_call(*this, "window.close", json::object(), [label = m_label](Result<json> answer) {
        if (!answer) log::debug("window " + label + ": closing failed: " + answer.error());
    });
}

// The core ends the session and closes every window of the break; until it answers, the window
// stays as it is, and if it refuses (the offer ran out meanwhile) the break simply goes on.
void BreakWindow::postpone_break() {
    if (m_closing || m_postponing) return;
    m_postponing = true;
    std::weak_ptr<bool> alive = m_alive;
    m_observer.native_call(*this, "scheduler.postpone", json::object(), [this, alive](Result<json> answer) {
        if (alive.expired()) return;
        m_postponing = false;
        if (answer) return;
        log::warning("window " + m_label + ": the break was not postponed: " + answer.error());
        if (m_widgets->postpone_button) gtk_widget_set_sensitive(m_widgets->postpone_button, FALSE);
    });
}

bool BreakWindow::is_visible() const { return m_window && gtk_widget_get_visible(m_window); }

void BreakWindow::show() {
    if (m_window) gtk_widget_show(m_window);
}

void BreakWindow::hide() {
    if (m_window) gtk_widget_hide(m_window);
}

void BreakWindow::focus() {
    if (m_window) gtk_window_present(GTK_WINDOW(m_window));
}

void BreakWindow::move(int x, int y) {
    if (!m_window) return;
    GtkWindow* window = GTK_WINDOW(m_window);
    m_placement.move(window, m_placement_kind, window_frame::physical_to_logical(window, x),
                     window_frame::physical_to_logical(window, y));
}

void BreakWindow::destroy() {
    m_guard.reset();
    if (m_window) gtk_widget_destroy(m_window);
}

namespace {

// Alt with the key that types "p" in any of the keyboard's layouts, so that Alt+P postpones
// with a Cyrillic, Greek or Hebrew layout too.
bool is_alt_p(const GdkEventKey* event) {
    constexpr auto modifiers = GDK_MOD1_MASK | GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_SUPER_MASK;
    if ((event->state & modifiers) != GDK_MOD1_MASK) return false;
    if (gdk_keyval_to_lower(event->keyval) == GDK_KEY_p) return true;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    bool found = false;
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(event->window));
    if (gdk_keymap_get_entries_for_keyval(keymap, GDK_KEY_p, &keys, &count)) {
        for (gint i = 0; i < count && !found; ++i) found = keys[i].keycode == event->hardware_keycode;
        g_free(keys);
    }
    return found;
}

}  // namespace

gboolean BreakWindow::on_key_press(GtkWidget*, GdkEventKey* event, gpointer self) {
    auto* window = static_cast<BreakWindow*>(self);
    // Keys count from set-up on, once the records have come.
    if (window->m_loads_pending > 0) return FALSE;
    if (window->m_widgets && window->m_widgets->postpone_button && is_alt_p(event)) {
        gtk_button_clicked(GTK_BUTTON(window->m_widgets->postpone_button));
        return TRUE;
    }
    clock::Key key = clock::Key::other;
    if (event->keyval == GDK_KEY_Escape) key = clock::Key::escape;
    if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter || event->keyval == GDK_KEY_ISO_Enter)
        key = clock::Key::enter;
    if (!clock::key_closes_break(key, now_ms(), window->m_parameters.start_time, window->m_lock_seconds)) return FALSE;
    window->close_break();
    return TRUE;
}

gboolean BreakWindow::on_configure(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<BreakWindow*>(self)->m_fit_pending = true;
    return FALSE;
}

gboolean BreakWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
    auto* window = static_cast<BreakWindow*>(self);
    window->m_observer.native_focus_lost(*window);
    return FALSE;
}

// A break window is never closed from its frame; the core decides when it goes.
gboolean BreakWindow::on_delete(GtkWidget*, GdkEvent*, gpointer) { return TRUE; }

void BreakWindow::on_destroy(GtkWidget*, gpointer self) {
    auto* window = static_cast<BreakWindow*>(self);
    // Unmapping during the rest of the destruction is no escape.
    window->m_guard.reset();
    g_signal_handlers_disconnect_by_data(window->m_window, window);
    if (window->m_timer) g_source_remove(window->m_timer);
    window->m_timer = 0;
    window->m_window = nullptr;
    window->m_observer.native_window_destroyed(*window);
}

}  // namespace calmora::ui
