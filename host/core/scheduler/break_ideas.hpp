#pragma once
// Something to do during a break, shown under its description when "Show Ideas During Breaks"
// is on. The core picks one idea per break session and gives the same text to every screen's
// window; each break gets a different one from the last break of its kind.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace calmora::scheduler {

// Which ideas fit a break, told by its icon.
enum class IdeaKind { eyes, movement, water, general };

IdeaKind idea_kind_of_icon(std::string_view icon);

// The ideas of one kind, in the table's order.
std::span<const std::string_view> ideas_of(IdeaKind kind);

class IdeaChooser {
public:
    // `random_below(n)` gives a whole number from 0 to n - 1; tests pass a fixed sequence.
    explicit IdeaChooser(std::function<std::size_t(std::size_t)> random_below);

    // An idea for a break with this icon, never the one the last break of its kind showed
    // (while its kind has another).
    std::string choose(std::string_view icon);

private:
    std::function<std::size_t(std::size_t)> m_random_below;
    // The last idea shown, by kind, as an index into its kind's ideas.
    std::optional<std::size_t> m_last[4];
};

}  // namespace calmora::scheduler
