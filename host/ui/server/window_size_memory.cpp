/*
 * Turns a window size into a line of text and back, keeps that line in a file, and fits a size to
 * the room there is. Loading hands a bounded read to the same parser, so a file that is missing,
 * too long or malformed gives no size. Loading does not fit the size; that is a separate step for
 * the caller.
 */
#include "ui/server/window_size_memory.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <system_error>

#include <glib.h>

namespace calmora::ui {
namespace {

constexpr int largest_side = 100000;

std::optional<int> parse_side(std::string_view text) {
    // Six characters hold the largest side, 100000, and keep the number well inside an int.
    if (text.empty() || text.size() > 6) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing stops at the first character that is no digit, so "10a" is refused for its leftover.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < 1 || value > largest_side) return std::nullopt;
    return value;
}

}  // namespace

std::optional<WindowSize> parse_window_size(const std::string& text) {
    std::string_view line = text;
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    const auto cross = line.find('x');
    if (cross == std::string_view::npos) return std::nullopt;
    const auto width = parse_side(line.substr(0, cross));
    const auto height = parse_side(line.substr(cross + 1));
    if (!width || !height) return std::nullopt;
    return WindowSize{*width, *height};
}

std::string window_size_text(WindowSize size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height) + "\n";
}

WindowSize fit_window_size(WindowSize size, WindowSize area, WindowSize least) {
    const auto fit = [](int side, int room, int smallest) {
        if (room <= 0) return std::max(side, smallest);
        // The lower bound gives way to the room: a least of 400 in a room of 300 gives 300.
        // Otherwise clamp would get a lower bound above its upper one, which is undefined.
        return std::clamp(side, std::min(smallest, room), room);
    };
    return {fit(size.width, area.width, least.width), fit(size.height, area.height, least.height)};
}

std::filesystem::path window_size_file(const std::filesystem::path& folder) { return folder / "main-window-size"; }

std::optional<WindowSize> load_window_size(const std::filesystem::path& file) {
    // Not through a link, and not from anything but a plain file (a FIFO would block the read).
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    // The spare byte tells a file of exactly the limit from a longer one: 33 bytes filled means
    // too long.
    char buffer[max_window_size_file_bytes + 1];
    std::size_t filled = 0;
    ssize_t got = 0;
    while (filled < sizeof buffer && (got = read(fd, buffer + filled, sizeof buffer - filled)) > 0)
        filled += static_cast<std::size_t>(got);
    close(fd);
    if (got < 0 || filled > max_window_size_file_bytes) return std::nullopt;
    return parse_window_size(std::string(buffer, filled));
}

bool save_window_size(const std::filesystem::path& file, WindowSize size) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return false;
    const std::string text = window_size_text(size);
    // GLib writes a temporary file beside it and renames it over the old one.
    return g_file_set_contents(file.c_str(), text.c_str(), static_cast<gssize>(text.size()), nullptr);
}

}  // namespace calmora::ui
