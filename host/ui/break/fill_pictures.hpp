#pragma once
// The progress bar as GTK last drew it, kept so that the fill's steps within a second are drawn
// from it without a frame of the window: the fill's end is square and its inside one colour, so a
// longer fill is the kept picture with the fill's inside drawn on over the new columns.

#include <optional>

#include <gtk/gtk.h>

namespace calmora::ui {

class FillPictures {
public:
    FillPictures(GtkWidget* window, GtkWidget* bar);
    ~FillPictures();
    FillPictures(const FillPictures&) = delete;
    FillPictures& operator=(const FillPictures&) = delete;

    // After GTK has drawn the window on `cr` (the window's coordinates), keeps the bar as drawn
    // there, filled to `fraction`, when the drawing covered the whole bar.
    void keep(cairo_t* cr, double fraction);
    // The restyled window may draw the bar otherwise.
    void drop();
    // Whether a fill of `fraction` can be drawn from the kept picture.
    bool can_draw(double fraction) const;
    // Paints the bar filled to `fraction` on `cr`, in the window's coordinates.
    void paint(cairo_t* cr, double fraction) const;
    // The bar's rectangle in the window's coordinates.
    GdkRectangle area() const;

private:
    int scale_now() const;
    // Where the fill ends in the kept picture, in logical pixels from the bar's start; none when
    // it cannot be told (a fill too short to have an inside).
    std::optional<int> measured_end(int width) const;

    GtkWidget* m_window;
    GtkWidget* m_bar;
    cairo_surface_t* m_picture = nullptr;
    GdkRectangle m_area{};
    int m_scale = 0;
    // The kept fill's length in logical pixels, as the bar's fraction of it.
    int m_kept_width = 0;
    // How far past that length the theme draws the fill (a margin of its own), measured once
    // from a kept picture for the bar's place and scale.
    std::optional<int> m_end_offset;
};

}  // namespace calmora::ui
