#include "ui/break/break_icon.hpp"

#include <cstdio>

#include "core/base/log.hpp"
#include "ui/break/break_style.hpp"

namespace calmora::ui {
namespace {

std::string_view svg_of(const std::string& key) {
    for (const auto& icon : break_style::icons)
        if (icon.key == key) return icon.svg;
    for (const auto& icon : break_style::icons)
        if (icon.key == "Coffee") return icon.svg;
    return {};
}

std::string hex_colour(const GdkRGBA& colour) {
    auto channel = [](double value) { return static_cast<unsigned>(value * 255 + 0.5); };
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", channel(colour.red), channel(colour.green), channel(colour.blue));
    return text;
}

}  // namespace

BreakIcon::BreakIcon(int size) : m_area(gtk_drawing_area_new()), m_size(size) {
    g_object_ref_sink(m_area);
    gtk_widget_set_size_request(m_area, size, size);
    g_signal_connect(m_area, "draw", G_CALLBACK(on_draw), this);
}

BreakIcon::~BreakIcon() {
    g_signal_handlers_disconnect_by_data(m_area, this);
    g_object_unref(m_area);
    if (m_picture) g_object_unref(m_picture);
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

GdkPixbuf* BreakIcon::picture(int scale, const GdkRGBA& colour) {
    if (m_picture && m_picture_key == m_key && m_picture_scale == scale && gdk_rgba_equal(&m_picture_colour, &colour))
        return m_picture;
    if (m_picture) g_object_unref(m_picture);
    m_picture = nullptr;
    drop_surface();
    m_picture_key = m_key;
    m_picture_scale = scale;
    m_picture_colour = colour;

    std::string svg(svg_of(m_key));
    const std::string current = "currentColor";
    for (auto at = svg.find(current); at != std::string::npos; at = svg.find(current, at))
        svg.replace(at, current.size(), hex_colour(colour));
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("svg", &error);
    if (!loader) {
        log::warning(std::string("the break icon cannot be drawn: ") + error->message);
        g_error_free(error);
        return nullptr;
    }
    gdk_pixbuf_loader_set_size(loader, m_size * scale, m_size * scale);
    const bool read =
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(svg.data()), svg.size(), &error) &&
        gdk_pixbuf_loader_close(loader, &error);
    if (read) {
        m_picture = gdk_pixbuf_loader_get_pixbuf(loader);
        if (m_picture) g_object_ref(m_picture);
    } else {
        log::warning(std::string("the break icon ") + m_key + " cannot be read: " + (error ? error->message : "?"));
        if (error) g_error_free(error);
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return m_picture;
}

gboolean BreakIcon::on_draw(GtkWidget* widget, cairo_t* cr, gpointer self) {
    auto* icon = static_cast<BreakIcon*>(self);
    GdkRGBA colour;
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    gtk_style_context_get_color(style, gtk_style_context_get_state(style), &colour);
    const int scale = gtk_widget_get_scale_factor(widget);
    GdkPixbuf* picture = icon->picture(scale, colour);
    if (!picture) return FALSE;
    // The pulse draws the badge several times a second: the picture goes to a surface of the
    // kind being drawn on (on X11, one the display server holds) once, not at every frame.
    if (!icon->m_surface) {
        cairo_surface_t* image = gdk_cairo_surface_create_from_pixbuf(picture, scale, gtk_widget_get_window(widget));
        icon->m_surface =
            cairo_surface_create_similar(cairo_get_target(cr), CAIRO_CONTENT_COLOR_ALPHA, icon->m_size, icon->m_size);
        cairo_t* copy = cairo_create(icon->m_surface);
        cairo_set_source_surface(copy, image, 0, 0);
        cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
        cairo_paint(copy);
        cairo_destroy(copy);
        cairo_surface_destroy(image);
    }
    cairo_set_source_surface(cr, icon->m_surface, 0, 0);
    cairo_paint(cr);
    return FALSE;
}

}  // namespace calmora::ui
