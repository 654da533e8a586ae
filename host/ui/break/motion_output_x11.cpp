#include <cairo-xlib.h>
#include <gdk/gdkx.h>

#include "ui/break/motion_output.hpp"

namespace calmora::ui {
namespace {

// On X11 a step is drawn straight into the window, between the toolkit's frames: copying a
// picture the server already holds costs one request, where a frame of GTK 3 costs its layout,
// its style and a fresh back buffer. Nothing keeps what is drawn this way, so the window's own
// drawing paints the same whenever the server asks it to redraw.
class X11MotionOutput final : public MotionOutput {
public:
    explicit X11MotionOutput(GtkWidget* window) : m_window(window) {}
    ~X11MotionOutput() override {
        if (m_surface) cairo_surface_destroy(m_surface);
    }
    X11MotionOutput(const X11MotionOutput&) = delete;
    X11MotionOutput& operator=(const X11MotionOutput&) = delete;

    void show(const GdkRectangle& area, const std::function<void(cairo_t*)>& paint) override {
        GdkWindow* window = gtk_widget_get_window(m_window);
        if (!window || !gdk_window_is_viewable(window)) return;
        cairo_surface_t* surface = surface_for(window);
        cairo_t* cr = cairo_create(surface);
        cairo_rectangle(cr, area.x, area.y, area.width, area.height);
        cairo_clip(cr);
        paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        gdk_display_flush(gdk_window_get_display(window));
    }

private:
    // The window's own drawable, at the window's size and scale, kept while they hold.
    cairo_surface_t* surface_for(GdkWindow* window) {
        const int scale = gdk_window_get_scale_factor(window);
        const int width = gdk_window_get_width(window) * scale;
        const int height = gdk_window_get_height(window) * scale;
        const Window xid = GDK_WINDOW_XID(window);
        if (m_surface && m_xid == xid && m_scale == scale && m_width == width && m_height == height) return m_surface;
        if (m_surface) cairo_surface_destroy(m_surface);
        m_surface = cairo_xlib_surface_create(GDK_WINDOW_XDISPLAY(window), xid,
                                              GDK_VISUAL_XVISUAL(gdk_window_get_visual(window)), width, height);
        cairo_surface_set_device_scale(m_surface, scale, scale);
        m_xid = xid;
        m_scale = scale;
        m_width = width;
        m_height = height;
        return m_surface;
    }

    GtkWidget* m_window;
    cairo_surface_t* m_surface = nullptr;
    Window m_xid = 0;
    int m_scale = 0;
    int m_width = 0;
    int m_height = 0;
};

}  // namespace

std::unique_ptr<MotionOutput> make_x11_motion_output(GtkWidget* window) {
    GdkWindow* native = gtk_widget_get_window(window);
    if (!native || !GDK_IS_X11_WINDOW(native)) return nullptr;
    return std::make_unique<X11MotionOutput>(window);
}

}  // namespace calmora::ui
