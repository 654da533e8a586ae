#pragma once
// The icon in the desktop's tray: created with an id, a title, a tooltip and an image, found by
// its id, removed. A click on it reaches the click handler with the position on the screen when
// the tray tells one.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "core/base/signal.hpp"
#include "shared/result.hpp"

namespace calmora::system {

// Straight (not premultiplied) 8-bit RGBA, row by row from the top, no padding.
struct TrayImage {
    int width = 0;
    int height = 0;
    std::span<const std::uint8_t> rgba;
};

struct TrayIconOptions {
    std::string id;
    std::string title;
    std::string tooltip;
    // A themed icon's name, used by trays that prefer names; empty when none is installed.
    std::string icon_name;
    std::optional<TrayImage> image;
};

// A point on the screen in physical pixels.
struct ScreenPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

using TrayClickHandler = std::function<void(std::optional<ScreenPoint>)>;

class TrayIconService {
public:
    virtual ~TrayIconService() = default;

    // Whether the icon `id` exists (it was created and not removed).
    virtual bool exists(const std::string& id) const = 0;
    // Creates the icon; `done` learns whether a tray took it. The icon exists only after success.
    virtual void create(const TrayIconOptions& options, TrayClickHandler on_click,
                        std::function<void(Status)> done) = 0;
    virtual Status remove(const std::string& id) = 0;
    // Whether a tray on the desktop holds the icon `id` now.
    virtual bool shown(const std::string& id) const = 0;

    // A tray became available (it started, or started again): an icon that could not be made
    // before may be tried again now.
    Signal<> tray_appeared;
    // The icon's menu is opening: the desktop shows it and gives it the keyboard, which takes the
    // focus from a window of ours on show.
    Signal<> menu_opening;
};

}  // namespace calmora::system
