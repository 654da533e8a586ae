#pragma once
// How the window server starts GTK.

namespace calmora::ui {

// Starts GTK (gtk_init_check's answer) without GL: the server draws its own windows with cairo,
// and GTK's GLX set-up at start would only load the system's GL driver (with Mesa, its software
// rasterizer and LLVM). GL is turned off for this process only; the environment is put back, so
// that a web process started later sets GL up as it needs.
bool init_gtk_without_gl(int* argc, char*** argv);

}  // namespace calmora::ui
