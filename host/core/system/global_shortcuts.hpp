#pragma once
// Keyboard shortcuts that work in every application, where the desktop lets a program ask for
// them (and lets the person choose the keys). Where it does not, nothing happens.

#include <string>
#include <vector>

#include "core/base/signal.hpp"

namespace calmora::system {

struct GlobalShortcut {
    std::string id;
    std::string description;  // what the desktop's dialog shows
};

class GlobalShortcuts {
public:
    virtual ~GlobalShortcuts() = default;
    // Asks the desktop for `shortcuts`, once; their presses arrive as `activated`.
    virtual void offer(std::vector<GlobalShortcut> shortcuts) = 0;
    // The id of a shortcut that was pressed.
    Signal<const std::string&> activated;
};

// Where the desktop offers none.
class NoGlobalShortcuts final : public GlobalShortcuts {
public:
    void offer(std::vector<GlobalShortcut>) override {}
};

}  // namespace calmora::system
