#pragma once
// The main window's size between runs: a one-line file "WIDTHxHEIGHT" in the user's state
// folder, not in the store, which keeps what the person chose rather than where windows were.
// The file is read with a bound and checked; anything else in its place is ignored.

#include <filesystem>
#include <optional>
#include <string>

namespace calmora::ui {

struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

// Nothing in a remembered size file is read past this; a longer file is none of ours.
inline constexpr std::size_t max_window_size_file_bytes = 32;

// "1024x700" with an optional line end; none for anything else, or a side outside 1..100000.
std::optional<WindowSize> parse_window_size(const std::string& text);
std::string window_size_text(WindowSize size);
// `size` made to fit `area` (a monitor's work area), and no smaller than `least` where the area
// allows.
WindowSize fit_window_size(WindowSize size, WindowSize area, WindowSize least);

// `folder`/main-window-size; `folder` is the user's state folder for Calmora.
std::filesystem::path window_size_file(const std::filesystem::path& folder);
std::optional<WindowSize> load_window_size(const std::filesystem::path& file);
// Writes the file through a temporary one (made with the folder when missing); false on failure.
bool save_window_size(const std::filesystem::path& file, WindowSize size);

}  // namespace calmora::ui
