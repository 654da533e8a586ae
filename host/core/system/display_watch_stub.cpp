// A system Calmora has no display backend for: the display is taken to be there for as long as
// Calmora runs, so it is never reported lost.

#include "core/system/display_watch.hpp"

namespace calmora::system {
namespace {

class UnwatchedDisplay final : public DisplayWatch {
public:
    UnwatchedDisplay() : DisplayWatch("display (not watched on this system)") {}
};

}  // namespace

Result<std::unique_ptr<DisplayWatch>> DisplayWatch::open() {
    return std::unique_ptr<DisplayWatch>(std::make_unique<UnwatchedDisplay>());
}

}  // namespace calmora::system
