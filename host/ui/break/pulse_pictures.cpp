/*
 * Keeps pictures of the badge's area of the window, so that the badge can be painted at a changing
 * opacity without drawing the widgets again. A call to make() draws what lies behind the badge,
 * the badge alone and the fully opaque result; paint() then copies a finished blend, made at the
 * first use of its opacity and kept. The pictures hold for one rectangle and scale: fresh() tells
 * whether the badge still has them, and drop() discards the whole set.
 */
#include "ui/break/pulse_pictures.hpp"

#include <algorithm>
#include <cmath>

namespace calmora::ui {

PulsePictures::PulsePictures(GtkWidget* window, GtkWidget* badge) : m_window(window), m_badge(badge) {
    // Held, so that the pictures may go after the window is destroyed.
    g_object_ref(m_window);
    g_object_ref(m_badge);
    // Runs before GTK's own drawing of the badge, which a true answer stops.
    g_signal_connect(m_badge, "draw", G_CALLBACK(on_badge_draw), this);
}

PulsePictures::~PulsePictures() {
    // The badge may outlive this object, so its signal must no longer carry the pointer.
    g_signal_handlers_disconnect_by_data(m_badge, this);
    drop();
    g_object_unref(m_badge);
    g_object_unref(m_window);
}

void PulsePictures::drop() {
    for (auto& [alpha, picture] : m_levels) cairo_surface_destroy(picture);
    m_levels.clear();
    if (m_behind) cairo_surface_destroy(m_behind);
    if (m_badge_picture) cairo_surface_destroy(m_badge_picture);
    m_behind = nullptr;
    m_badge_picture = nullptr;
    m_scale = 0;
}

PulsePictures::Placement PulsePictures::placement_now() const {
    Placement placement{{0, 0, gtk_widget_get_allocated_width(m_badge), gtk_widget_get_allocated_height(m_badge)},
                        gtk_widget_get_scale_factor(m_window)};
    // No real scale is 0, so make() refuses this placement and fresh() cannot match it to kept
    // pictures.
    if (!gtk_widget_translate_coordinates(m_badge, m_window, 0, 0, &placement.area.x, &placement.area.y))
        placement.scale = 0;
    return placement;
}

bool PulsePictures::fresh() const {
    // Drawing the window inside make() runs its draw handlers too; they must not take half-made
    // pictures for finished ones.
    if (!m_behind || m_drawing_behind || !gtk_widget_get_mapped(m_badge)) return false;
    const Placement now = placement_now();
    return now.scale == m_scale && gdk_rectangle_equal(&now.area, &m_area);
}

bool PulsePictures::make() {
    drop();
    GdkWindow* window = gtk_widget_get_window(m_window);
    const Placement now = placement_now();
    if (!window || !gtk_widget_get_mapped(m_badge) || now.scale == 0 || now.area.width <= 0 || now.area.height <= 0)
        return false;
    m_area = now.area;
    m_scale = now.scale;
    // Pictures of the window's own kind: on X11, pixmaps the display server holds and copies.
    m_behind = gdk_window_create_similar_surface(window, CAIRO_CONTENT_COLOR_ALPHA, m_area.width, m_area.height);
    m_badge_picture = gdk_window_create_similar_surface(window, CAIRO_CONTENT_COLOR_ALPHA, m_area.width, m_area.height);

    cairo_t* behind = cairo_create(m_behind);
    // With the badge at (100, 40), that window point lands on the picture's (0, 0).
    cairo_translate(behind, -m_area.x, -m_area.y);
    m_drawing_behind = true;
    gtk_widget_draw(m_window, behind);
    m_drawing_behind = false;
    cairo_destroy(behind);

    cairo_t* badge = cairo_create(m_badge_picture);
    gtk_widget_draw(m_badge, badge);
    cairo_destroy(badge);

    // At full opacity GTK draws the badge straight over what is behind it, with no group between.
    cairo_surface_t* opaque = behind_copy();
    cairo_t* cr = cairo_create(opaque);
    gtk_widget_draw(m_badge, cr);
    cairo_destroy(cr);
    // Stored beforehand, so level(255) never blends. The map owns its pictures until drop().
    m_levels.emplace(255, opaque);
    return true;
}

cairo_surface_t* PulsePictures::behind_copy() const {
    cairo_surface_t* copy =
        cairo_surface_create_similar(m_behind, CAIRO_CONTENT_COLOR_ALPHA, m_area.width, m_area.height);
    cairo_t* cr = cairo_create(copy);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, m_behind, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return copy;
}

// The caller borrows the picture and must not destroy it.
cairo_surface_t* PulsePictures::level(int alpha) {
    auto found = m_levels.find(alpha);
    if (found != m_levels.end()) return found->second;
    cairo_surface_t* picture = behind_copy();
    cairo_t* cr = cairo_create(picture);
    // As GTK draws a widget with an opacity: the badge over what is behind it, with that alpha.
    cairo_set_source_surface(cr, m_badge_picture, 0, 0);
    cairo_paint_with_alpha(cr, alpha / 255.0);
    cairo_destroy(cr);
    m_levels.emplace(alpha, picture);
    return picture;
}

void PulsePictures::paint(cairo_t* cr, double opacity) {
    if (!m_behind) return;
    // GTK keeps a widget's opacity in 8 bits, rounded.
    const int alpha = static_cast<int>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
    cairo_save(cr);
    cairo_rectangle(cr, m_area.x, m_area.y, m_area.width, m_area.height);
    cairo_clip(cr);
    // Replaces the pixels, so painting again over an earlier step does not add to it.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, level(alpha), m_area.x, m_area.y);
    cairo_paint(cr);
    cairo_restore(cr);
}

gboolean PulsePictures::on_badge_draw(GtkWidget*, cairo_t*, gpointer self) {
    return static_cast<PulsePictures*>(self)->m_drawing_behind;
}

}  // namespace calmora::ui
