#pragma once
// The badge as each step of its pulse shows it, drawn with what lies behind it. The window and the
// badge are each drawn once; a step is then one copy of a picture, instead of a frame of the whole
// window with the badge drawn into a group and blended back.

#include <map>

#include <gtk/gtk.h>

namespace calmora::ui {

class PulsePictures {
public:
    PulsePictures(GtkWidget* window, GtkWidget* badge);
    ~PulsePictures();
    PulsePictures(const PulsePictures&) = delete;
    PulsePictures& operator=(const PulsePictures&) = delete;

    // Whether the pictures show the badge where it is now, at the window's scale.
    bool fresh() const;
    // Draws the window behind the badge and the badge itself, as they stand now (the badge at its
    // full opacity). False when the badge is not on screen.
    bool make();
    // The restyled window may look otherwise behind the badge.
    void drop();
    // The badge's rectangle in the window's coordinates, as the pictures were made.
    const GdkRectangle& area() const { return m_area; }
    // Paints the badge at `opacity`, with what is behind it, on `cr` in the window's coordinates.
    void paint(cairo_t* cr, double opacity);

private:
    struct Placement {
        GdkRectangle area;
        int scale;
    };
    Placement placement_now() const;
    cairo_surface_t* level(int alpha);
    // A new picture of what is behind the badge, to draw the badge on.
    cairo_surface_t* behind_copy() const;
    static gboolean on_badge_draw(GtkWidget* widget, cairo_t* cr, gpointer self);

    GtkWidget* m_window;
    GtkWidget* m_badge;
    GdkRectangle m_area{};
    int m_scale = 0;
    // While the window is drawn behind the badge, the badge itself draws nothing.
    bool m_drawing_behind = false;
    cairo_surface_t* m_behind = nullptr;
    cairo_surface_t* m_badge_picture = nullptr;
    // The badge blended onto what is behind it, by its opacity in 256 levels as GTK keeps it.
    std::map<int, cairo_surface_t*> m_levels;
};

}  // namespace calmora::ui
