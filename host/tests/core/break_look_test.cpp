// What the core gives a break's windows to show besides the break: the idea and the colour set.

#include <set>

#include "core/base/percent_encoding.hpp"
#include "core/scheduler/break_ideas.hpp"
#include "scheduler_fixture.hpp"

namespace calmora::scheduler::testing {
namespace {

// The value of one parameter of a window's address, still percent-encoded; none when absent.
std::optional<std::string> parameter(const std::string& url, const std::string& name) {
    // The leading & and the closing = keep a name from matching inside a longer one. A parameter
    // directly after the ? would not be found.
    const auto at = url.find("&" + name + "=");
    if (at == std::string::npos) return std::nullopt;
    // The 2 stands for the & and the =. In "&idea=a%20b&fade=1", idea is found at 0, so its value
    // starts at 0 + 4 + 2 = 6 and runs to the & at 11.
    const auto start = at + name.size() + 2;
    // For the last parameter find() gives npos; npos - start is still more than what is left, and
    // substr() stops at the end.
    return url.substr(start, url.find('&', start) - start);
}

// Encoded with the function the core offers for addresses, so that what parameter() returns can be
// looked up here without decoding it.
std::set<std::string> encoded_ideas(IdeaKind kind) {
    std::set<std::string> encoded;
    for (auto idea : ideas_of(kind)) encoded.insert(percent_encoded(std::string(idea)));
    return encoded;
}

class BreakLook : public SchedulerTest {
protected:
    // Side by side: the second begins at x = 1920, where the first one's width ends.
    static std::vector<windows::Monitor> two_monitors() {
        return {{"DP-1", 0, 0, 1920, 1080, 1.0, true}, {"HDMI-1", 1920, 0, 2560, 1440, 1.0, false}};
    }

    // The ideas of the breaks shown, one per session, each checked to be the same on every screen.
    std::string idea_of_open_windows(std::size_t first_window) {
        // A failed EXPECT does not leave the helper; at() below then throws instead of reading
        // past the end.
        EXPECT_GT(window_service.created.size(), first_window);
        const auto idea = parameter(window_service.created.at(first_window).options.url, "idea");
        EXPECT_TRUE(idea.has_value());
        for (std::size_t i = first_window; i < window_service.created.size(); ++i)
            EXPECT_EQ(parameter(window_service.created[i].options.url, "idea"), idea) << "window " << i;
        // Still percent-encoded. An absent idea has failed above and becomes an empty string, so
        // the caller's own comparisons still run.
        return idea.value_or("");
    }
};

// Several icons may share a kind. The match is exact: "eye" in lower case falls back to general,
// as do the empty name and icons without a kind of their own.
TEST(BreakIdeas, TheBreaksIconChoosesTheKind) {
    const std::pair<const char*, IdeaKind> cases[] = {
        {"Eye", IdeaKind::eyes},      {"Footprints", IdeaKind::movement},
        {"Move", IdeaKind::movement}, {"Coffee", IdeaKind::water},
        {"Heart", IdeaKind::general}, {"Moon", IdeaKind::general},
        {"eye", IdeaKind::general},   {"", IdeaKind::general},
    };
    for (const auto& [icon, kind] : cases) EXPECT_EQ(idea_kind_of_icon(icon), kind) << icon;
}

TEST(BreakIdeas, EachBreakGetsAnIdeaOfItsKindOtherThanTheLastOfThatKind) {
    // A source that always says "the first": without the rule the same idea would come every time.
    IdeaChooser chooser([](std::size_t) { return std::size_t{0}; });
    const auto eyes = ideas_of(IdeaKind::eyes);
    const std::string first = chooser.choose("Eye");
    EXPECT_EQ(first, eyes[0]);
    const std::string water = chooser.choose("Coffee");
    EXPECT_EQ(water, ideas_of(IdeaKind::water)[0]) << "each kind keeps its own last idea";
    // The source says 0 again, but eyes[0] was the last idea for the eyes, so another must come.
    // The water idea drawn in between must not have made the chooser forget that.
    const std::string second = chooser.choose("Eye");
    EXPECT_NE(second, first);
    // Compared with the second only: the first may come back, as just the last idea of a kind is
    // ruled out.
    EXPECT_NE(chooser.choose("Eye"), second);

    // A source at the top of its range stays within the kind's ideas.
    IdeaChooser last([](std::size_t count) { return count - 1; });
    // The first draw has no earlier idea to avoid and the other four do, so the top index is tried
    // both ways.
    for (int i = 0; i < 5; ++i) {
        const std::string idea = last.choose("Move");
        const auto movement = ideas_of(IdeaKind::movement);
        EXPECT_NE(std::find(movement.begin(), movement.end(), idea), movement.end()) << idea;
    }
}

TEST_F(BreakLook, TheDefaultsAddNothingToTheBreaksAddress) {
    start_with_first_break_due(json::array({make_break("water", 45)}));
    ASSERT_EQ(window_service.created.size(), 1u);
    const std::string& url = window_service.created[0].options.url;
    // Tests for absence: a parameter present with an empty value would fail here too.
    EXPECT_FALSE(parameter(url, "idea")) << url;
    EXPECT_FALSE(parameter(url, "theme")) << url;
    EXPECT_FALSE(parameter(url, "fade")) << url;
}

// Of the four combinations only fade on with motion not reduced gives fade=1; in the others the
// parameter is left out, not set to 0.
TEST_F(BreakLook, TheFadeInIsAskedForOnlyWhenOnAndMotionIsNotReduced) {
    struct Case {
        bool fade;
        bool reduced_motion;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {false, false, std::nullopt},
        {true, false, "1"},
        {true, true, std::nullopt},
        {false, true, std::nullopt},
    };
    set_breaks(json::array({make_break("water", 45)}));
    for (const auto& c : cases) {
        // A trigger time one second ahead and no session under way bring the break within the
        // run_for(second) below, whatever its interval of 45.
        set_stored_state(
            json{{"nextTriggerTimes", {{"water", clock.now() + second}}}, {"activeBreakSession", nullptr}});
        restart();
        // Set before the clock moves, because the window and its address are made during
        // run_for().
        settings->update({{"fadeInBreakWindows", c.fade}, {"reducedMotion", c.reduced_motion}});
        // Leaves only this case's windows in the list, so back() cannot be one from an earlier
        // case.
        window_service.created.clear();
        run_for(second);
        ASSERT_FALSE(window_service.created.empty());
        EXPECT_EQ(parameter(window_service.created.back().options.url, "fade"), c.expected)
            << c.fade << " " << c.reduced_motion;
        for (const auto& label : window_service.open_labels()) window_service.destroy(label);
    }
}

TEST_F(BreakLook, OneIdeaPerBreakOnEveryScreenAndAgainWhenTheScreensChange) {
    window_service.monitors = two_monitors();
    settings->update({{"displayTarget", "all"}, {"showBreakIdeas", true}});
    start_with_first_break_due(
        json::array({make_break("eyes", 2, {{"icon", "Eye"}, {"durationSeconds", 20}, {"skipAfterSeconds", 0}})}));
    // One window for each of the two monitors, since displayTarget is "all".
    ASSERT_EQ(window_service.created.size(), 2u);
    const std::string first = idea_of_open_windows(0);
    EXPECT_EQ(encoded_ideas(IdeaKind::eyes).count(first), 1u) << first;

    // The screens change mid-break: the windows opened again keep the break's idea.
    window_service.monitors = {{{"DP-1", 0, 0, 1920, 1080, 1.0, true}}};
    // The clock has not moved, so the break is still running. The list also keeps windows opened
    // before: two from the start and one for the remaining monitor make three, and index 2 is the
    // new one.
    window_service.monitors_changed.emit(*window_service.monitors);
    ASSERT_EQ(window_service.created.size(), 3u);
    EXPECT_EQ(idea_of_open_windows(2), first);

    // The next breaks each bring another idea than the one before.
    std::string previous = first;
    for (int session = 0; session < 4; ++session) {
        // Runs out the break's 20 seconds; the 2 minutes further down then bring the next one.
        run_for(20 * second);
        for (const auto& label : window_service.open_labels()) window_service.destroy(label);
        // The list is not cleared in this test, so its length now marks where the next session's
        // windows begin.
        const std::size_t before = window_service.created.size();
        run_for(2 * minute);
        ASSERT_GT(window_service.created.size(), before) << "session " << session;
        const std::string idea = idea_of_open_windows(before);
        EXPECT_NE(idea, previous) << "session " << session;
        EXPECT_EQ(encoded_ideas(IdeaKind::eyes).count(idea), 1u) << idea;
        previous = idea;
    }
}

// With following off the address has no theme, whatever is chosen. With it on, the chosen name is
// passed as it stands; system is not resolved to light or dark here.
TEST_F(BreakLook, TheThemeGoesToTheWindowsOnlyWhileTheyFollowIt) {
    struct Case {
        bool follow;
        model::Theme theme;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {false, model::Theme::dark, std::nullopt},
        {false, model::Theme::system, std::nullopt},
        {true, model::Theme::dark, "dark"},
        {true, model::Theme::light, "light"},
        // The window server knows whether the desktop prefers dark.
        {true, model::Theme::system, "system"},
    };
    const json list = json::array({make_break("water", 45)});
    set_breaks(list);
    for (const auto& c : cases) {
        // The theme lives as long as the run: each case starts afresh and then tells it.
        set_stored_state(
            json{{"nextTriggerTimes", {{"water", clock.now() + second}}}, {"activeBreakSession", nullptr}});
        restart();
        // Shows that the theme set by the case before did not outlast the restart.
        EXPECT_EQ(settings->theme(), model::Theme::system);
        settings->update({{"breakWindowsFollowTheme", c.follow}});
        settings->set_theme(c.theme);
        window_service.created.clear();
        run_for(second);
        ASSERT_FALSE(window_service.created.empty());
        EXPECT_EQ(parameter(window_service.created.back().options.url, "theme"), c.expected)
            << c.follow << " " << model::text_of(c.theme);
        for (const auto& label : window_service.open_labels()) window_service.destroy(label);
    }
}

// Covers settings stored without these keys, with real booleans and with values of other types.
// "yes" and 1 are not converted: only a JSON true turns a setting on.
TEST(Settings, TheBreakLookSettingsReadOffUnlessStoredOn) {
    const auto earlier = model::read_settings(json{{"soundVolume", 20}}, "UTC");
    EXPECT_FALSE(earlier.show_break_ideas);
    EXPECT_FALSE(earlier.break_windows_follow_theme);
    const auto on = model::read_settings(json{{"showBreakIdeas", true}, {"breakWindowsFollowTheme", true}}, "UTC");
    EXPECT_TRUE(on.show_break_ideas);
    EXPECT_TRUE(on.break_windows_follow_theme);
    const auto wrong = model::read_settings(json{{"showBreakIdeas", "yes"}, {"breakWindowsFollowTheme", 1}}, "UTC");
    EXPECT_FALSE(wrong.show_break_ideas);
    EXPECT_FALSE(wrong.break_windows_follow_theme);
}

TEST(Settings, TheThemeIsReadOnlyFromItsThreeNames) {
    // Text and value must lead back to each other, so a theme written by text_of() can be read
    // again.
    for (auto theme : {model::Theme::system, model::Theme::light, model::Theme::dark})
        EXPECT_EQ(model::theme_from_text(model::text_of(theme)), theme);
    // No trimming, no change of case and no default: each of these gives an empty result, which
    // the caller has to handle.
    for (const char* text : {"Dark", "", "auto", "dark "}) EXPECT_FALSE(model::theme_from_text(text)) << text;
}

}  // namespace
}  // namespace calmora::scheduler::testing
