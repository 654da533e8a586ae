#pragma once
// The break's picture in its badge: one of the break icons, drawn from its SVG document in the
// widget's own colour at the screen's scale.

#include <string>

#include <gtk/gtk.h>

namespace calmora::ui {

class BreakIcon {
public:
    // A square of `size` logical pixels.
    explicit BreakIcon(int size);
    ~BreakIcon();
    BreakIcon(const BreakIcon&) = delete;
    BreakIcon& operator=(const BreakIcon&) = delete;

    // Held by its container once added.
    GtkWidget* widget() const { return m_area; }
    // A key outside the set of break icons draws the cup.
    void set_key(const std::string& key);

private:
    static gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer self);
    GdkPixbuf* picture(int scale, const GdkRGBA& colour);
    void drop_surface();

    GtkWidget* m_area;
    int m_size;
    std::string m_key = "Coffee";
    // The last picture drawn, kept while its key, scale and colour hold.
    GdkPixbuf* m_picture = nullptr;
    std::string m_picture_key;
    int m_picture_scale = 0;
    GdkRGBA m_picture_colour{};
    // The picture as the window's surfaces take it, made at its first drawing.
    cairo_surface_t* m_surface = nullptr;
};

}  // namespace calmora::ui
