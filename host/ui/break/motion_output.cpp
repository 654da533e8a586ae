#include "ui/break/motion_output.hpp"

namespace calmora::ui {
namespace {

// Any display: the area is redrawn in the window's next frame, whose drawing paints it.
class FrameMotionOutput final : public MotionOutput {
public:
    explicit FrameMotionOutput(GtkWidget* window) : m_window(window) {}
    void show(const GdkRectangle& area, const std::function<void(cairo_t*)>&) override {
        gtk_widget_queue_draw_area(m_window, area.x, area.y, area.width, area.height);
    }

private:
    GtkWidget* m_window;
};

}  // namespace

std::unique_ptr<MotionOutput> make_motion_output(GtkWidget* window) {
    if (auto output = make_x11_motion_output(window)) return output;
    return std::make_unique<FrameMotionOutput>(window);
}

}  // namespace calmora::ui
