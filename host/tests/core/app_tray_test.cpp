// The tray icon and its window: making and removing the icon as the setting says, the window's
// placement next to the click, and the click that shows or hides it.

#include <limits>

#include "core/app/settings_effects.hpp"
#include "core/app/tray.hpp"
#include "core/app/window_icon.hpp"
#include "scheduler_fixture.hpp"
#include "system_fakes.hpp"

namespace calmora::scheduler::testing {
namespace {

using app::ScreenSize;
using app::tray_window_position;
using system::ScreenPoint;

TEST(TrayWindowPosition, CentredOnTheClickInsideTheMonitorAboveOrBelowIt) {
    struct Case {
        std::optional<ScreenPoint> click;
        std::optional<ScreenSize> monitor;
        std::optional<ScreenPoint> position;
    };
    const ScreenSize wide{2880, 1800};
    const ScreenSize doubled{2880, 1800, 2.0};
    const std::vector<Case> cases = {
        {ScreenPoint{1000, 12}, wide, ScreenPoint{870, 22}},      // a tray at the top: below the click
        {ScreenPoint{2850, 12}, wide, ScreenPoint{2610, 22}},     // near the right edge: pulled inside
        {ScreenPoint{1000, 1780}, wide, ScreenPoint{870, 1430}},  // a tray at the bottom: above the click
        {ScreenPoint{2620, 900}, wide, ScreenPoint{2490, 910}},   // the middle counts as the upper half
        {ScreenPoint{2751, 901}, wide, ScreenPoint{2610, 551}},   // one pixel past both lines
        {ScreenPoint{40, 12}, wide, ScreenPoint{-90, 22}},        // the left edge is not guarded
        {std::nullopt, wide, std::nullopt},                       // a click without a position
        {ScreenPoint{1000, 12}, std::nullopt, std::nullopt},      // no monitor found
        // Doubled: the window is 520 x 680 physical pixels and the margin 20, so it stays inside.
        {ScreenPoint{1000, 12}, doubled, ScreenPoint{740, 32}},
        {ScreenPoint{2850, 12}, doubled, ScreenPoint{2340, 32}},
        {ScreenPoint{1000, 1780}, doubled, ScreenPoint{740, 1080}},
    };
    for (const auto& c : cases) EXPECT_EQ(tray_window_position(c.click, c.monitor), c.position);
}

TEST(TrayWindowPosition, AClickOffTheMonitorCountsAtItsNearestPixelWithoutOverflow) {
    constexpr int most = std::numeric_limits<int>::max();
    constexpr int least = std::numeric_limits<int>::min();
    struct Case {
        ScreenPoint click;
        ScreenPoint position;
    };
    const std::vector<Case> cases = {
        {{most, most}, {2610, 1449}},  // the bottom-right pixel: inside, above the click
        {{least, least}, {-130, 10}},  // the top-left pixel: below the click
        {{most, least}, {2610, 10}},  {{least, most}, {-130, 1449}}, {{-5, -40}, {-130, 10}},
        {{0, 0}, {-130, 10}},         {{5000, 900}, {2610, 910}},  // right of the monitor, on the middle line
        {{1000, 1800}, {870, 1449}},                               // one pixel below the last row
    };
    for (const auto& c : cases)
        EXPECT_EQ(tray_window_position(c.click, ScreenSize{2880, 1800}), c.position)
            << "a click at " << c.click.x << "," << c.click.y;
    EXPECT_EQ(tray_window_position(ScreenPoint{10, 10}, ScreenSize{0, 1800}), std::nullopt) << "an empty monitor";
    EXPECT_EQ(tray_window_position(ScreenPoint{most, most}, ScreenSize{most, most}),
              (ScreenPoint{most - 270, most - 351}));
}

TEST(DefaultWindowIcon, IsTheThirtyTwoPixelIconInStraightRgba) {
    auto icon = app::default_window_icon();
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->width, 32);
    EXPECT_EQ(icon->height, 32);
    ASSERT_EQ(icon->rgba.size(), 4096u);
    EXPECT_EQ(icon->rgba[3], 0) << "the rounded corner is transparent";
    EXPECT_EQ(icon->rgba[(16 * 32 + 16) * 4 + 3], 255) << "the middle is opaque";
}

class TrayTest : public SchedulerTest {
protected:
    TrayTest() {
        window_service.monitors = std::vector<windows::Monitor>{{"DUMMY1", 2880, 0, 1920, 1080, 1.0, false},
                                                                {"DUMMY0", 0, 0, 2880, 1800, 1.0, true}};
        logged.clear();
    }

    std::vector<LogLine> errors() const {
        std::vector<LogLine> found;
        for (const auto& line : logged)
            if (line.level == log::Level::error) found.push_back(line);
        return found;
    }
    void click(std::optional<ScreenPoint> at) {
        ASSERT_TRUE(icons.click);
        icons.click(at);
    }

    calmora::testing::FakeTrayIcons icons;
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(16, 0xFF);
    app::Tray tray{icons, window_service, *settings, clock, system::TrayImage{2, 2, pixels}, "app.calmora.Calmora"};
};

TEST_F(TrayTest, InitMakesOneIconWhileTheSettingIsOn) {
    settings->update({{"showSystemTrayIcon", false}});
    tray.init_tray();
    EXPECT_TRUE(icons.created.empty()) << "the setting is off";

    settings->update({{"showSystemTrayIcon", true}});
    tray.init_tray();
    tray.init_tray();
    ASSERT_EQ(icons.created.size(), 1u);
    const auto& made = icons.created[0];
    EXPECT_EQ(made.id, "calmora_main");
    EXPECT_EQ(made.title, "Calmora");
    EXPECT_EQ(made.tooltip, "Calmora");
    EXPECT_EQ(made.icon_name, "app.calmora.Calmora");
    ASSERT_TRUE(made.image.has_value());
    EXPECT_EQ(made.image->width, 2);
    EXPECT_TRUE(tray.initialized());
    EXPECT_TRUE(tray.icon_shown());
    icons.tray_running = false;
    EXPECT_FALSE(tray.icon_shown()) << "an icon no tray holds is not shown";
}

TEST_F(TrayTest, AnIconUnderWayOrAlreadyThereIsNotMadeTwice) {
    icons.answer_later = true;
    tray.init_tray();
    tray.init_tray();  // the scheduler's and the main window's start, moments apart
    icons.tray_appeared.emit();
    EXPECT_EQ(icons.created.size(), 1u);
    icons.finish_creation();
    EXPECT_TRUE(tray.initialized());

    // An icon with the id that another holder made is taken over as it is.
    app::Tray second{icons, window_service, *settings, clock, std::nullopt, ""};
    second.init_tray();
    EXPECT_EQ(icons.created.size(), 1u);
    EXPECT_TRUE(second.initialized());
}

TEST_F(TrayTest, AFailedInitIsLoggedAndTriedAgainLaterAlsoWhenATrayAppears) {
    icons.creation_failure = "no StatusNotifierWatcher on the session bus (no tray is running)";
    tray.init_tray();
    EXPECT_FALSE(tray.initialized());
    EXPECT_EQ(errors(), (std::vector<LogLine>{{log::Level::error,
                                               "Failed to initialize Tray no StatusNotifierWatcher on the session bus "
                                               "(no tray is running)"}}));
    icons.creation_failure.reset();
    icons.tray_appeared.emit();
    EXPECT_EQ(icons.created.size(), 2u);
    EXPECT_TRUE(tray.initialized());
}

TEST_F(TrayTest, TheSettingTurnsTheIconOffAndOnAgain) {
    calmora::testing::FakeLaunchAtLogin launch_at_login;
    app::SettingsEffects effects(*settings, launch_at_login, tray);
    tray.init_tray();
    settings->update({{"showSystemTrayIcon", false}});
    EXPECT_EQ(icons.removed, std::vector<std::string>{"calmora_main"});
    EXPECT_FALSE(icons.icon.has_value());
    EXPECT_FALSE(tray.initialized());
    settings->update({{"showSystemTrayIcon", false}});
    EXPECT_EQ(icons.removed.size(), 1u) << "no icon held, nothing to remove";
    settings->update({{"showSystemTrayIcon", true}});
    EXPECT_EQ(icons.created.size(), 2u);
    EXPECT_TRUE(icons.icon.has_value());
    settings->update({{"soundVolume", 10}});
    EXPECT_EQ(icons.created.size(), 2u);
    EXPECT_EQ(icons.removed.size(), 1u);
    EXPECT_TRUE(launch_at_login.calls.empty());

    icons.removal_failure = "the bus is gone";
    settings->update({{"showSystemTrayIcon", false}});
    EXPECT_EQ(errors().back(), (LogLine{log::Level::error, "Failed to destroy tray the bus is gone"}));
    EXPECT_TRUE(tray.initialized()) << "a failed removal keeps the icon held";

    // Turned off while the icon is being made: it goes as soon as it is there.
    icons.removal_failure.reset();
    settings->update({{"showSystemTrayIcon", false}});
    icons.answer_later = true;
    settings->update({{"showSystemTrayIcon", true}});
    settings->update({{"showSystemTrayIcon", false}});
    icons.finish_creation();
    EXPECT_FALSE(icons.icon.has_value());
}

TEST_F(TrayTest, TheFirstClickMakesTheHiddenTrayWindowAndShowsItNextToTheClick) {
    tray.init_tray();
    click(ScreenPoint{1000, 12});
    ASSERT_EQ(created_labels(), std::vector<std::string>{"tray"});
    const auto& options = window_service.created[0].options;
    EXPECT_EQ(options.url, "/?window=tray");
    EXPECT_EQ(options.title, "Calmora Tray");
    EXPECT_EQ(options.width, 260);
    EXPECT_EQ(options.height, 340);
    EXPECT_FALSE(options.visible);
    EXPECT_FALSE(options.decorations);
    EXPECT_TRUE(options.transparent);
    EXPECT_TRUE(options.always_on_top);
    EXPECT_TRUE(options.skip_taskbar);
    EXPECT_FALSE(options.resizable);
    EXPECT_FALSE(options.x.has_value()) << "not centred, no place of its own";
    EXPECT_EQ(window_service.actions, (std::vector<std::string>{"move tray 870,22", "show tray", "focus tray"}));

    window_service.actions.clear();
    click(ScreenPoint{1000, 12});
    EXPECT_EQ(window_service.actions, std::vector<std::string>{"hide tray"})
        << "a click on the visible window hides it";

    window_service.actions.clear();
    click(ScreenPoint{1000, 1780});
    click(std::nullopt);
    click(std::nullopt);
    EXPECT_EQ(window_service.actions, (std::vector<std::string>{"move tray 870,1430", "show tray", "focus tray",
                                                                "hide tray", "show tray", "focus tray"}));
    EXPECT_EQ(window_service.created.size(), 1u) << "the window is kept, not made again";
    EXPECT_TRUE(errors().empty());
}

TEST_F(TrayTest, PlacementUsesThePrimaryMonitorInPhysicalPixels) {
    tray.init_tray();
    // A doubled desktop: GDK reports the monitor in logical units, the tray the click in
    // physical pixels, and the window service takes physical pixels. The window is 260 x 340
    // logical, so 520 x 680 physical, with a margin of 20.
    window_service.monitors = std::vector<windows::Monitor>{{"eDP-1", 0, 0, 1440, 900, 2.0, true}};
    const std::vector<std::pair<ScreenPoint, std::string>> clicks = {
        {{1000, 12}, "move tray 740,32"},
        {{2850, 12}, "move tray 2340,32"},     // inside the physical width, not the logical one
        {{1000, 1780}, "move tray 740,1080"},  // the lower half of the physical height
    };
    for (const auto& [at, move] : clicks) {
        window_service.actions.clear();
        click(at);
        EXPECT_EQ(window_service.actions, (std::vector<std::string>{move, "show tray", "focus tray"}));
        click(at);  // hides
    }

    window_service.actions.clear();
    window_service.monitors.reset();  // the monitors cannot be listed
    click(ScreenPoint{1000, 12});
    EXPECT_EQ(window_service.actions, (std::vector<std::string>{"show tray", "focus tray"}));
}

// The rule is applied on the monitor that holds the click, in that monitor's coordinates: beside
// the primary DUMMY0 (2880 x 1800) lies DUMMY1 (1920 x 1080) from x = 2880 on.
TEST_F(TrayTest, TheWindowOpensOnTheMonitorThatHoldsTheClick) {
    tray.init_tray();
    struct Case {
        ScreenPoint click;
        std::string move;
    };
    const std::vector<Case> cases = {
        {{4788, 30}, "move tray 4530,40"},      // DUMMY1's top-right corner: pulled inside its right edge
        {{3000, 1070}, "move tray 2870,720"},   // DUMMY1's lower half: above the click
        {{3500, 500}, "move tray 3370,510"},    // DUMMY1's upper half: below the click
        {{2879, 12}, "move tray 2610,22"},      // DUMMY0's last column
        {{4000, 1500}, "move tray 2610,1150"},  // on no monitor: the primary one, at its nearest pixel
    };
    for (const auto& c : cases) {
        window_service.actions.clear();
        click(c.click);
        ASSERT_FALSE(window_service.actions.empty());
        EXPECT_EQ(window_service.actions.front(), c.move) << c.click.x << "," << c.click.y;
        click(c.click);  // hides it again
    }

    // A doubled second monitor: its area in physical pixels is its logical one times two.
    window_service.monitors =
        std::vector<windows::Monitor>{{"eDP-1", 0, 0, 1440, 900, 2.0, true}, {"DP-1", 1440, 0, 1440, 900, 2.0, false}};
    window_service.actions.clear();
    click(ScreenPoint{5750, 20});
    EXPECT_EQ(window_service.actions.front(), "move tray 5220,40");
}

// A desktop whose icon opens a menu (GNOME's) takes the focus from the window as the menu opens,
// and the window hides itself; "Open Calmora" then toggles as a second click would: it leaves
// the window hidden when the window was on show as the menu opened, and shows it otherwise.
TEST_F(TrayTest, TheMenusOpenItemTogglesAlthoughTheOpeningMenuHidTheWindow) {
    struct Case {
        const char* why;
        bool window_shown;
        bool menu_before_focus_loss;  // the menu's opening reached us before the window's loss of the focus
        Instant focus_loss_to_menu;   // milliseconds
        bool shown_after;
    };
    const std::vector<Case> cases{
        {"on show, the menu heard first", true, true, 0, false},
        {"on show, the loss of the focus heard first", true, false, 50, false},
        {"put away by a click elsewhere a while ago", true, false, 10 * minute, true},
        {"never shown", false, false, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        tray.init_tray();
        if (c.window_shown) click(ScreenPoint{1000, 12});
        const auto lose_focus = [this] {
            window_service.window_events.emit({"tray", windows::WindowEventKind::focus_lost});
            // The page hides its window when it loses the focus.
            if (window_service.exists("tray")) window_service.hide("tray");
        };
        if (c.window_shown && c.menu_before_focus_loss) {
            icons.menu_opening.emit();
            lose_focus();
        } else if (c.window_shown) {
            lose_focus();
            run_for(c.focus_loss_to_menu);
            icons.menu_opening.emit();
        } else {
            icons.menu_opening.emit();
        }
        click(std::nullopt);
        EXPECT_EQ(window_service.is_visible("tray"), c.shown_after);
        // Put away for the next case.
        if (window_service.is_visible("tray")) click(ScreenPoint{1000, 12});
        run_for(minute);
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(TrayTest, ClosingTheTrayWindowHidesItAndTheNextClickShowsTheSameWindow) {
    tray.init_tray();
    click(ScreenPoint{1000, 12});
    window_service.actions.clear();
    window_service.window_events.emit({"tray", windows::WindowEventKind::close_requested});
    EXPECT_EQ(window_service.actions, std::vector<std::string>{"hide tray"});
    EXPECT_TRUE(window_service.closed.empty());
    EXPECT_FALSE(window_service.is_visible("tray"));

    window_service.window_events.emit({"main", windows::WindowEventKind::close_requested});
    EXPECT_EQ(window_service.actions, std::vector<std::string>{"hide tray"})
        << "another window's close is not the tray's";

    click(ScreenPoint{1000, 12});
    EXPECT_TRUE(window_service.is_visible("tray"));
    EXPECT_EQ(window_service.created.size(), 1u);
    EXPECT_TRUE(errors().empty());
}

TEST_F(TrayTest, AWindowThatCannotBeOpenedIsLoggedAndTheNextClickTriesAgain) {
    tray.init_tray();
    window_service.failing_shows.insert("tray");
    click(ScreenPoint{1000, 12});
    EXPECT_EQ(
        errors(),
        (std::vector<LogLine>{{log::Level::error, "Failed to toggle tray window the window could not be opened"}}));
    window_service.failing_shows.clear();
    click(ScreenPoint{1000, 12});
    EXPECT_EQ(created_labels(), (std::vector<std::string>{"tray", "tray"}));
    EXPECT_TRUE(window_service.is_visible("tray"));
    window_service.window_events.emit({"tray", windows::WindowEventKind::created});
    window_service.destroy("tray");  // the window server went away later: not the click's failure
    EXPECT_EQ(errors().size(), 1u);
}

}  // namespace
}  // namespace calmora::scheduler::testing
