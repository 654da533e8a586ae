// Launch at login following the setting: the SystemManager, the reconciliation at start and the
// direct enable or disable of a settings update.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/app/settings_effects.hpp"
#include "core/app/system_manager.hpp"
#include "core/base/log.hpp"
#include "core/model/key_value_store.hpp"
#include "core/model/settings_store.hpp"
#include "core/model/store_service.hpp"
#include "scheduler_fixture.hpp"
#include "system_fakes.hpp"
#include "test_support.hpp"

using namespace calmora;
using nlohmann::json;

namespace {

using calmora::testing::FakeLaunchAtLogin;

using scheduler::testing::LogLine;

// Checks how the login entry follows the launchAtStartup setting along three paths: the
// SystemManager, which asks first and switches only on a difference, the SettingsEffects, which
// act on any update carrying a boolean, and the reconciliation at start. A fake service records
// each question and change in order, and a log sink collects the lines, so the tests compare exact
// sequences. Both records are shared within a test and are cleared between steps.
class LaunchAtLoginTest : public ::testing::Test {
protected:
    LaunchAtLoginTest() {
        log::set_sink([this](log::Level level, const std::string& text) { logged.push_back({level, text}); });
    }
    // The sink captures this fixture, so it has to be replaced before the fixture goes away; a
    // later log line would otherwise write into a destroyed vector.
    ~LaunchAtLoginTest() override { log::set_sink({}); }

    // Clears both records after the update, so that a test sees only what its own steps cause.
    void store_setting(bool launch_at_startup) {
        settings.update({{"launchAtStartup", launch_at_startup}});
        launch_at_login.calls.clear();
        logged.clear();
    }

    calmora::testing::TemporaryDirectory directory{"calmora-system-manager"};
    calmora::testing::InertTimers timers;
    // The members build on one another in this order: the store, the values in it, the settings
    // over those, and the tray over the settings. Moving one up would hand a constructor an object
    // that does not exist yet.
    model::StoreService store{directory.path(), timers};
    model::KeyValueStore values{store};
    model::SettingsStore settings{values, "UTC"};
    FakeLaunchAtLogin launch_at_login;
    calmora::testing::FakeTrayIcons tray_icons;
    scheduler::testing::FakeWindowService windows;
    scheduler::testing::FakeClock clock;
    app::Tray tray{tray_icons, windows, settings, clock, std::nullopt, ""};
    std::vector<LogLine> logged;
};

// Ends in a space because the service's own error text is appended directly.
const std::string failed_warning =
    "[System] Failed to apply autostart setting (plugin might not be installed or configured). ";

}  // namespace

TEST_F(LaunchAtLoginTest, InitMakesTheRegistrationEqualToTheSettingAndLogsOnlyAChange) {
    struct Case {
        bool setting, registered;
        std::vector<std::string> calls;
        std::vector<LogLine> logged;
    };
    const std::vector<Case> cases = {
        {true, false, {"is_enabled", "enable"}, {{log::Level::info, "[System] Autostart enabled"}}},
        {false, true, {"is_enabled", "disable"}, {{log::Level::info, "[System] Autostart disabled"}}},
        {true, true, {"is_enabled"}, {}},
        {false, false, {"is_enabled"}, {}},
    };
    // The manager is made after the setting is stored, so init() meets the difference as a state
    // and not as a change it is told of.
    for (const auto& c : cases) {
        store_setting(c.setting);
        launch_at_login.registered = c.registered;
        app::SystemManager manager(settings, launch_at_login);
        manager.init();
        EXPECT_EQ(launch_at_login.registered, c.setting);
        EXPECT_EQ(launch_at_login.calls, c.calls) << "setting " << c.setting << ", registered " << c.registered;
        EXPECT_EQ(logged, c.logged);
    }
}

TEST_F(LaunchAtLoginTest, AFailingServiceIsOneWarningWithTheErrorAndNoRetry) {
    store_setting(true);
    launch_at_login.failure = "no autostart folder";
    app::SystemManager manager(settings, launch_at_login);
    manager.init();
    EXPECT_EQ(logged, (std::vector<LogLine>{{log::Level::warning, failed_warning + "no autostart folder"}}));
    // The failed question ends the attempt: enable is not tried without knowing the current state.
    EXPECT_EQ(launch_at_login.calls, std::vector<std::string>{"is_enabled"});

    // The question is answered but the change is refused: the same warning and no success line.
    launch_at_login.failure.reset();
    // This failure hits only enabling and disabling, while the one above already hit the question.
    // Together they cover both places where the service can fail.
    launch_at_login.change_failure = "permission denied";
    launch_at_login.calls.clear();
    logged.clear();
    manager.apply_autostart(true);
    EXPECT_EQ(launch_at_login.calls, (std::vector<std::string>{"is_enabled", "enable"}));
    EXPECT_EQ(logged, (std::vector<LogLine>{{log::Level::warning, failed_warning + "permission denied"}}));
    EXPECT_FALSE(launch_at_login.registered);
}

TEST_F(LaunchAtLoginTest, ChangesOfTheSettingAreFollowedOnceAndOtherSettingsAreIgnored) {
    store_setting(false);
    app::SystemManager manager(settings, launch_at_login);
    manager.init();
    manager.init();  // a second init subscribes no second time
    // Removes the question init() asked, so that the empty list below speaks for the two updates
    // alone.
    launch_at_login.calls.clear();

    settings.update({{"soundVolume", 80}});
    settings.update({{"launchAtStartup", false}});  // carried, but not changed: the manager stays out
    EXPECT_TRUE(launch_at_login.calls.empty());

    settings.update({{"launchAtStartup", true}});
    // A second subscription would ask again after this and add another "is_enabled" to the list.
    EXPECT_EQ(launch_at_login.calls, (std::vector<std::string>{"is_enabled", "enable"}));
    EXPECT_TRUE(launch_at_login.registered);
    EXPECT_EQ(logged, (std::vector<LogLine>{{log::Level::info, "[System] Autostart enabled"}}));
}

TEST_F(LaunchAtLoginTest, AnUpdateCarryingTheFieldEnablesOrDisablesDirectlyWhateverItWasBefore) {
    store_setting(false);
    app::SystemManager manager(settings, launch_at_login);
    // The effects exist before manager.init() runs, yet the manager's calls come first in the
    // sequence expected below.
    app::SettingsEffects effects(settings, launch_at_login, tray);
    manager.init();
    launch_at_login.calls.clear();

    settings.update({{"launchAtStartup", false}});
    EXPECT_EQ(launch_at_login.calls, std::vector<std::string>{"disable"}) << "false while false still disables";

    launch_at_login.calls.clear();
    settings.update({{"launchAtStartup", true}});
    // The manager asks and enables (and logs); the update's own enable follows and finds it done.
    EXPECT_EQ(launch_at_login.calls, (std::vector<std::string>{"is_enabled", "enable", "enable"}));
    EXPECT_TRUE(launch_at_login.registered);
    EXPECT_EQ(logged, (std::vector<LogLine>{{log::Level::info, "[System] Autostart enabled"}}));

    launch_at_login.calls.clear();
    settings.update({{"startMinimized", true}});
    EXPECT_TRUE(launch_at_login.calls.empty());
    // Not a boolean: the update itself asks for nothing, while the setting now reads as its
    // default, off, which the manager follows.
    settings.update({{"launchAtStartup", "yes"}});
    // The entry was left on by the earlier update, so the manager finds a difference and disables.
    // A direct disable from the update would have added a third call.
    EXPECT_EQ(launch_at_login.calls, (std::vector<std::string>{"is_enabled", "disable"}));

    launch_at_login.failure = "read-only file system";
    logged.clear();
    settings.update({{"launchAtStartup", true}});
    // Only the last line is compared, because the manager meets the same failure first and logs
    // its own warning.
    EXPECT_EQ(logged.back(), (LogLine{log::Level::error, "Failed to change launch at login: read-only file system"}));
}

TEST_F(LaunchAtLoginTest, TheStartReconciliationSwitchesOnlyWhenTheAnswerDiffers) {
    struct Case {
        bool setting, registered;
        std::vector<std::string> calls;
    };
    for (const auto& c : std::vector<Case>{{true, false, {"is_enabled", "enable"}},
                                           {false, true, {"is_enabled", "disable"}},
                                           {true, true, {"is_enabled"}},
                                           {false, false, {"is_enabled"}}}) {
        // Cleared by hand, since this test passes the wanted state as an argument and does not go
        // through store_setting().
        launch_at_login.calls.clear();
        launch_at_login.registered = c.registered;
        app::reconcile_launch_at_login(c.setting, launch_at_login);
        EXPECT_EQ(launch_at_login.registered, c.setting);
        EXPECT_EQ(launch_at_login.calls, c.calls);
    }
    EXPECT_TRUE(logged.empty()) << "the reconciliation logs no success";
    launch_at_login.failure = "gone";
    app::reconcile_launch_at_login(true, launch_at_login);
    // Here a failure is an error with its own text, not the manager's warning, and it is logged
    // once.
    EXPECT_EQ(logged, (std::vector<LogLine>{{log::Level::error, "Failed to reconcile launch at login: gone"}}));
}
