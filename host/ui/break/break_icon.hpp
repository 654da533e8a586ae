#pragma once
// The break's picture in its badge: one of the break icons, stroked from its outline in the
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
    void draw_picture(cairo_t* target, const GdkRGBA& colour);
    void drop_surface();

    GtkWidget* m_area;
    int m_size;
    std::string m_key = "Coffee";
    // The picture as the window's surfaces take it, kept while its key, scale and colour hold.
    cairo_surface_t* m_surface = nullptr;
    std::string m_surface_key;
    int m_surface_scale = 0;
    GdkRGBA m_surface_colour{};
};

}  // namespace calmora::ui
