#include "ui/break/fill_pictures.hpp"

#include <cstdint>

#include "ui/break/break_clock.hpp"

namespace calmora::ui {
namespace {

bool contains(const cairo_rectangle_t& outer, const GdkRectangle& inner) {
    return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.width >= inner.x + inner.width &&
           outer.y + outer.height >= inner.y + inner.height;
}

// Whether the drawing on `cr` covers the whole of `area`.
bool covers(cairo_t* cr, const GdkRectangle& area) {
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    bool covered = false;
    if (clip->status == CAIRO_STATUS_SUCCESS)
        for (int i = 0; i < clip->num_rectangles && !covered; ++i) covered = contains(clip->rectangles[i], area);
    cairo_rectangle_list_destroy(clip);
    return covered;
}

}  // namespace

FillPictures::FillPictures(GtkWidget* window, GtkWidget* bar) : m_window(window), m_bar(bar) {
    // Held, so that the pictures may go after the window is destroyed.
    g_object_ref(m_window);
    g_object_ref(m_bar);
}

FillPictures::~FillPictures() {
    drop();
    g_object_unref(m_bar);
    g_object_unref(m_window);
}

void FillPictures::drop() {
    if (m_picture) cairo_surface_destroy(m_picture);
    m_picture = nullptr;
}

int FillPictures::scale_now() const { return gtk_widget_get_scale_factor(m_window); }

GdkRectangle FillPictures::area() const {
    GdkRectangle area{0, 0, gtk_widget_get_allocated_width(m_bar), gtk_widget_get_allocated_height(m_bar)};
    if (!gtk_widget_translate_coordinates(m_bar, m_window, 0, 0, &area.x, &area.y)) area.width = 0;
    return area;
}

void FillPictures::keep(cairo_t* cr, double fraction) {
    const GdkRectangle now = area();
    GdkWindow* window = gtk_widget_get_window(m_window);
    // A bar filled from the right is drawn by GTK alone.
    if (!window || !gtk_widget_get_mapped(m_bar) || now.width <= 0 ||
        gtk_widget_get_direction(m_bar) == GTK_TEXT_DIR_RTL || !covers(cr, now))
        return;
    if (!m_picture || !gdk_rectangle_equal(&now, &m_area) || m_scale != scale_now()) {
        drop();
        m_picture = gdk_window_create_similar_surface(window, CAIRO_CONTENT_COLOR_ALPHA, now.width, now.height);
        m_area = now;
        m_scale = scale_now();
        m_end_offset.reset();
    }
    // What GTK has just drawn, from the surface it drew on: the window's point (x, y) is the point
    // the drawing's matrix takes it to, in that surface's own coordinates.
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    cairo_t* copy = cairo_create(m_picture);
    cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(copy, cairo_get_target(cr), -(m_area.x + matrix.x0), -(m_area.y + matrix.y0));
    cairo_paint(copy);
    cairo_destroy(copy);
    m_kept_width = break_clock::fill_width(m_area.width, fraction);
    if (!m_end_offset) {
        // Read back from the display server once for the bar's place and scale, not every second.
        if (const auto end = measured_end(m_kept_width)) m_end_offset = *end - m_kept_width;
    }
}

std::optional<int> FillPictures::measured_end(int width) const {
    if (width < 2 * m_area.height) return std::nullopt;
    const int row = m_area.height * m_scale / 2;
    const cairo_rectangle_int_t line{0, row, m_area.width * m_scale, 1};
    cairo_surface_t* image = cairo_surface_map_to_image(m_picture, &line);
    std::optional<int> end;
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_format(image) == CAIRO_FORMAT_ARGB32) {
        const auto* pixels = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(image));
        // From the middle of the fill's inside, the first pixel of another colour.
        const int inside = width * m_scale / 2;
        int column = inside;
        while (column < line.width && pixels[column] == pixels[inside]) ++column;
        if (column < line.width) end = column / m_scale;
    }
    cairo_surface_unmap_image(m_picture, image);
    return end;
}

bool FillPictures::can_draw(double fraction) const {
    if (!m_picture || !m_end_offset || !gtk_widget_get_mapped(m_bar) || m_scale != scale_now()) return false;
    const GdkRectangle now = area();
    return gdk_rectangle_equal(&now, &m_area) &&
           break_clock::fill_drawn_from(m_kept_width, break_clock::fill_width(m_area.width, fraction), m_area.height);
}

void FillPictures::paint(cairo_t* cr, double fraction) const {
    if (!m_picture || !m_end_offset) return;
    const int width = break_clock::fill_width(m_area.width, fraction);
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, m_area.x, m_area.y, m_area.width, m_area.height);
    cairo_clip(cr);
    cairo_set_source_surface(cr, m_picture, m_area.x, m_area.y);
    cairo_paint(cr);
    // The new columns take the fill's inside from just as far back.
    const int added = width - m_kept_width;
    if (added > 0) {
        cairo_rectangle(cr, m_area.x + m_kept_width + *m_end_offset, m_area.y, added, m_area.height);
        cairo_clip(cr);
        cairo_set_source_surface(cr, m_picture, m_area.x + added, m_area.y);
        cairo_paint(cr);
    }
    cairo_restore(cr);
}

}  // namespace calmora::ui
