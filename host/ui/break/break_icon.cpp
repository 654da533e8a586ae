/*
 * Draws one break icon in a GTK drawing area. A new key only queues a redraw; the draw handler
 * reads the widget's current colour and compares key, scale and colour with those of the kept
 * surface. On a mismatch the icon is looked up and stroked afresh, then the surface is painted.
 */
#include "ui/break/break_icon.hpp"

#include "ui/break/break_style.hpp"

namespace calmora::ui {
namespace {

// An unknown key falls back to "Coffee"; null comes back only if the set lacks that one too.
const break_style::Icon* icon_of(const std::string& key) {
    for (const auto& icon : break_style::icons)
        if (icon.key == key) return &icon;
    for (const auto& icon : break_style::icons)
        if (icon.key == "Coffee") return &icon;
    return nullptr;
}

// Strokes each shape by itself, as the page's icons are drawn.
void stroke_icon(cairo_t* cr, const break_style::Icon& icon, double size) {
    using break_style::PathOp;
    // From here on the units are the icon's own, line width included: a 24-unit icon drawn at 48
    // gets strokes 4 wide.
    cairo_scale(cr, size / icon.size, size / icon.size);
    cairo_set_line_width(cr, 2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (const auto& step : icon.steps) {
        const double* p = step.points;
        switch (step.op) {
            case PathOp::move:
                cairo_move_to(cr, p[0], p[1]);
                break;
            case PathOp::line:
                cairo_line_to(cr, p[0], p[1]);
                break;
            case PathOp::curve:
                cairo_curve_to(cr, p[0], p[1], p[2], p[3], p[4], p[5]);
                break;
            case PathOp::close:
                cairo_close_path(cr);
                break;
            case PathOp::stroke:
                cairo_stroke(cr);
                break;
        }
    }
    // Draws a last shape whose steps do not end in a stroke; after a stroke the path is empty and
    // this adds nothing.
    cairo_stroke(cr);
}

}  // namespace

BreakIcon::BreakIcon(int size) : m_area(gtk_drawing_area_new()), m_size(size) {
    g_object_ref_sink(m_area);
    gtk_widget_set_size_request(m_area, size, size);
    g_signal_connect(m_area, "draw", G_CALLBACK(on_draw), this);
}

BreakIcon::~BreakIcon() {
    // A container may still hold the area after the unref below, and its next draw would call into
    // a destroyed object.
    g_signal_handlers_disconnect_by_data(m_area, this);
    g_object_unref(m_area);
    drop_surface();
}

void BreakIcon::drop_surface() {
    if (m_surface) cairo_surface_destroy(m_surface);
    m_surface = nullptr;
}

void BreakIcon::set_key(const std::string& key) {
    if (key == m_key) return;
    m_key = key;
    gtk_widget_queue_draw(m_area);
}

// The pulse draws the badge several times a second: the picture is stroked once, into a surface
// of the kind being drawn on (on X11, one the display server holds, at the screen's scale), and
// only copied at every frame.
void BreakIcon::draw_picture(cairo_t* target, const GdkRGBA& colour) {
    const int scale = gtk_widget_get_scale_factor(m_area);
    if (m_surface && m_surface_key == m_key && m_surface_scale == scale && gdk_rgba_equal(&m_surface_colour, &colour))
        return;
    // Dropped before the lookup, so that a missing icon leaves no surface and on_draw paints
    // nothing instead of the previous picture.
    drop_surface();
    const break_style::Icon* icon = icon_of(m_key);
    if (!icon) return;
    m_surface = cairo_surface_create_similar(cairo_get_target(target), CAIRO_CONTENT_COLOR_ALPHA, m_size, m_size);
    m_surface_key = m_key;
    m_surface_scale = scale;
    m_surface_colour = colour;
    cairo_t* cr = cairo_create(m_surface);
    gdk_cairo_set_source_rgba(cr, &colour);
    stroke_icon(cr, *icon, m_size);
    cairo_destroy(cr);
}

gboolean BreakIcon::on_draw(GtkWidget* widget, cairo_t* cr, gpointer self) {
    auto* icon = static_cast<BreakIcon*>(self);
    GdkRGBA colour;
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    gtk_style_context_get_color(style, gtk_style_context_get_state(style), &colour);
    icon->draw_picture(cr, colour);
    if (!icon->m_surface) return FALSE;
    cairo_set_source_surface(cr, icon->m_surface, 0, 0);
    cairo_paint(cr);
    return FALSE;
}

}  // namespace calmora::ui
