#pragma once
// How a step of the break window's motion reaches the screen, chosen by the kind of display at run
// time, with a source per display server (motion_output.cpp for GTK's own frames,
// motion_output_x11.cpp). A step is a small rectangle redrawn from pictures made beforehand.

#include <functional>
#include <memory>

#include <gtk/gtk.h>

namespace calmora::ui {

class MotionOutput {
public:
    virtual ~MotionOutput() = default;
    // Shows `area` of the window (logical pixels, the window's coordinates) as `paint` draws it
    // there. The window's own drawing must paint the area the same way, whenever it is redrawn.
    virtual void show(const GdkRectangle& area, const std::function<void(cairo_t*)>& paint) = 0;
};

// `window` is realized and outlives the output.
std::unique_ptr<MotionOutput> make_motion_output(GtkWidget* window);

// The sources per display server; none when `window` is not on theirs.
std::unique_ptr<MotionOutput> make_x11_motion_output(GtkWidget* window);

}  // namespace calmora::ui
