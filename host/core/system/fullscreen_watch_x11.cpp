#include <cstring>

#include "core/system/busy_watch_linux.hpp"

// Xlib defines macros such as Status and None; it comes after every header of ours.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace calmora::system {
namespace {

// Our own windows carry this class (the window server's program class).
constexpr const char* own_class = CALMORA_APPLICATION_ID;
// _NET_WM_STATE holds a handful of atoms; more than this is not a state list.
constexpr long max_states = 64;

// Connects while watching, and asks the X server on each look: two small property reads.
class X11FullscreenWatch final : public BusyWatch {
public:
    ~X11FullscreenWatch() override { set_watching(false); }

    void set_watching(bool watching) override {
        if (watching && !m_display) {
            const char* name = XDisplayName(nullptr);
            if (!name || !*name) return;
            m_display = XOpenDisplay(nullptr);
            if (!m_display) return;
            m_active = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
            m_state = XInternAtom(m_display, "_NET_WM_STATE", False);
            m_fullscreen = XInternAtom(m_display, "_NET_WM_STATE_FULLSCREEN", False);
        } else if (!watching && m_display) {
            XCloseDisplay(m_display);
            m_display = nullptr;
        }
    }

    bool busy() const override {
        if (!m_display) return false;
        const Window window = active_window();
        return window != 0 && is_fullscreen(window) && !is_own(window);
    }

private:
    Window active_window() const {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        Window window = 0;
        if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), m_active, 0, 1, False, XA_WINDOW, &type,
                               &format, &count, &after, &data) == Success &&
            data && type == XA_WINDOW && format == 32 && count == 1)
            window = reinterpret_cast<unsigned long*>(data)[0];
        if (data) XFree(data);
        return window;
    }

    bool is_fullscreen(Window window) const {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        bool fullscreen = false;
        // A window that went away meanwhile answers with an error: trap it rather than exit.
        auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        if (XGetWindowProperty(m_display, window, m_state, 0, max_states, False, XA_ATOM, &type, &format, &count,
                               &after, &data) == Success &&
            data && type == XA_ATOM && format == 32) {
            const auto* atoms = reinterpret_cast<unsigned long*>(data);
            for (unsigned long i = 0; i < count; ++i) fullscreen = fullscreen || atoms[i] == m_fullscreen;
        }
        if (data) XFree(data);
        XSync(m_display, False);
        XSetErrorHandler(previous);
        return fullscreen;
    }

    bool is_own(Window window) const {
        XClassHint hint{};
        auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        bool own = false;
        if (XGetClassHint(m_display, window, &hint)) {
            own = (hint.res_class && std::strcmp(hint.res_class, own_class) == 0) ||
                  (hint.res_name && std::strcmp(hint.res_name, own_class) == 0);
            if (hint.res_name) XFree(hint.res_name);
            if (hint.res_class) XFree(hint.res_class);
        }
        XSync(m_display, False);
        XSetErrorHandler(previous);
        return own;
    }

    Display* m_display = nullptr;
    Atom m_active = 0;
    Atom m_state = 0;
    Atom m_fullscreen = 0;
};

}  // namespace

std::unique_ptr<BusyWatch> make_x11_fullscreen_watch() { return std::make_unique<X11FullscreenWatch>(); }

}  // namespace calmora::system
