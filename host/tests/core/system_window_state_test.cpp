/*
 * Checks how two ways of reporting a window's state, an array of 32-bit values and a single word
 * of flags, are read into a WindowState and then judged by is_fullscreen_work. The tests set `own`
 * where a case needs it, let one of the two readers fill in the rest, and compare the verdict. A
 * window counts as work when it is active and full screen, and neither minimized nor our own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/system/window_state.hpp"

using calmora::system::is_fullscreen_work;
using calmora::system::is_own_app_id;
using calmora::system::read_plasma_flags;
using calmora::system::read_toplevel_states;
using calmora::system::WindowState;

namespace {

// zwlr_foreign_toplevel_handle_v1.state values, as sway sends them.
constexpr std::uint32_t maximized = 0, minimized = 1, activated = 2, fullscreen = 3;
// org_kde_plasma_window_management.state flags, as KWin sends them.
constexpr std::uint32_t active_flag = 1u << 0, minimized_flag = 1u << 1, fullscreen_flag = 1u << 3,
                        closeable_flag = 1u << 8;

bool toplevel_is_work(const std::vector<std::uint32_t>& states, const std::string& app_id) {
    WindowState state;
    // Set apart from the states, which say nothing of whose window it is. The case with our own id
    // passes only if the read below leaves `own` alone.
    state.own = is_own_app_id(app_id);
    // The length is given in bytes, not entries: two states are passed as 8.
    read_toplevel_states(states.data(), states.size() * sizeof(std::uint32_t), state);
    return is_fullscreen_work(state);
}

}  // namespace

TEST(WindowState, AToplevelIsFullScreenWorkWhenFocusedAndFullScreenAndNotOurs) {
    struct Case {
        std::vector<std::uint32_t> states;
        std::string app_id;
        bool work;
    };
    // Puts activated and fullscreen at places 65 and 66, behind 64 harmless values. Read in full,
    // the array would mean work, so the expected false shows that entries so far in are not used.
    const std::vector<std::uint32_t> many_maximized(64, maximized);
    std::vector<std::uint32_t> full_screen_past_the_first_entries = many_maximized;
    full_screen_past_the_first_entries.insert(full_screen_past_the_first_entries.end(), {activated, fullscreen});
    for (const auto& c : {
             Case{{activated, fullscreen}, "org.libreoffice.Impress", true},
             Case{{fullscreen, maximized, activated}, "", true},  // any order; no app_id is not ours
             Case{{fullscreen}, "zoom", false},                   // full screen behind the focused window
             Case{{activated, maximized}, "zoom", false}, Case{{activated, fullscreen, minimized}, "zoom", false},
             Case{{activated, fullscreen, 99}, "zoom", true},  // a state from a newer version
             Case{{}, "zoom", false},
             Case{{activated, fullscreen}, CALMORA_APPLICATION_ID, false},  // a break window of ours
             Case{{activated, fullscreen}, std::string(CALMORA_APPLICATION_ID) + ".Other", true},
             Case{full_screen_past_the_first_entries, "zoom", false},  // no toplevel has that many states
         }) {
        SCOPED_TRACE(c.app_id + " with " + std::to_string(c.states.size()) + " states");
        EXPECT_EQ(toplevel_is_work(c.states, c.app_id), c.work);
    }
}

TEST(WindowState, AToplevelsNewStatesReplaceTheOldOnes) {
    WindowState state;
    const std::uint32_t full[] = {activated, fullscreen};
    read_toplevel_states(full, sizeof full, state);
    EXPECT_TRUE(is_fullscreen_work(state));
    const std::uint32_t left_full_screen[] = {activated};
    // Goes into the same object on purpose: fullscreen is merely absent from the new array, so the
    // reader has to clear what the first read set, not just add to it.
    read_toplevel_states(left_full_screen, sizeof left_full_screen, state);
    EXPECT_FALSE(is_fullscreen_work(state));
    // A stray byte after the last whole value is no state.
    const unsigned char partial[] = {activated, 0, 0, 0, fullscreen};
    // Five bytes hold one whole value, activated, and a lone 3. Rounding the count up to two would
    // read past the end of the array.
    read_toplevel_states(partial, sizeof partial, state);
    EXPECT_FALSE(is_fullscreen_work(state));
}

TEST(WindowState, AKdeWindowIsFullScreenWorkByItsFlags) {
    struct Case {
        std::uint32_t flags;
        bool own;
        bool work;
    };
    // The last case sets every bit but the minimized one (0xFFFFFFFD), so flags without a name
    // here must not change the verdict.
    for (const auto& c :
         {Case{active_flag | fullscreen_flag | closeable_flag, false, true},
          Case{fullscreen_flag | closeable_flag, false, false}, Case{active_flag | closeable_flag, false, false},
          Case{active_flag | fullscreen_flag | minimized_flag, false, false},
          Case{active_flag | fullscreen_flag, true, false}, Case{0xFFFFFFFFu & ~minimized_flag, false, true}}) {
        SCOPED_TRACE(c.flags);
        WindowState state;
        state.own = c.own;
        // `own` must survive this read too, or the fifth case, active and full screen but ours,
        // would count as work.
        read_plasma_flags(c.flags, state);
        EXPECT_EQ(is_fullscreen_work(state), c.work);
    }
}
