// The permission table against the operations the areas register, and what each window may call.

#include <functional>
#include <map>

#include "core/app/bridge_operations.hpp"
#include "core/app/permissions.hpp"
#include "core/app/settings_effects.hpp"
#include "core/app/system_manager.hpp"
#include "core/history/history_file.hpp"
#include "bridge_calls.hpp"
#include "scheduler_fixture.hpp"
#include "system_fakes.hpp"

namespace calmora::scheduler::testing {
namespace {

using calmora::testing::call;

// Calls bridge operations through a router built on the app's own permission table, varying the
// calling window's label and the page's origin. The constructor starts the core and registers the
// operations against it and against fakes that record what reaches them. The tests can therefore
// check the refusal text as well as the absence of an effect. Refusals are checked before granted
// calls where both touch the same fake, because its record is shared within a test.
class Permissions : public SchedulerTest {
protected:
    Permissions() {
        start();
        // Registration dereferences the store service, settings, breaks and scheduler, so start()
        // has to come first. The quit handler only counts, which lets a test call quit_app and
        // carry on.
        app::register_bridge_operations(
            router, {[this] { ++quit_requests; }, idle_time, window_service, *store_service, *settings, *breaks,
                     *scheduler, audio, launch_at_login, opener, history, desktop_break_reminders});
        // BreakWindowsMayNotHideThemselves hides "main" without creating it and makes only its
        // other windows itself, so it relies on this one.
        window_service.create_window("main", {});
    }

    windows::BridgeRouter router{app::permission_table()};
    calmora::testing::FakeLaunchAtLogin launch_at_login;
    calmora::testing::FakeLinkOpener opener;
    calmora::testing::FakeDesktopBreakReminders desktop_break_reminders;
    // The file lies in the fixture's directory, and the test clock with a fixed zone decides what
    // "today" is, whatever zone the machine runs in.
    history::HistoryLog history{directory() / history::history_file_name, clock, [] { return std::string("UTC"); }};
    int quit_requests = 0;
};

// Listed once so that the refusal test tries each of them from each label: 6 labels by 3
// operations give 18 refused calls.
const std::vector<const char*> launch_at_login_operations = {"autostart.isEnabled", "autostart.enable",
                                                             "autostart.disable"};

// Two whole sequences are compared, so the order counts as well as the names: the router has to
// list its operations in the order in which the table iterates.
TEST_F(Permissions, TheTableNamesExactlyTheRegisteredOperations) {
    std::vector<std::string> granted;
    for (const auto& entry : app::permission_table()) granted.push_back(entry.first);
    // A registered operation missing from the table would be refused to every window; one in the
    // table with no handler would be a grant for nothing.
    EXPECT_EQ(router.operations(), granted);
}

TEST_F(Permissions, LaunchAtLoginAnswersTheMainWindowAlone) {
    // "Main", "main " and the empty label are near misses. They hold the label comparison to an
    // exact match, without case folding or trimming.
    for (const char* label : {"tray", "break_window_0", "break_window_2", "Main", "main ", ""}) {
        for (const char* op : launch_at_login_operations) {
            auto refused = call(router, op, nullptr, label);
            EXPECT_FALSE(refused.ok) << op << " from \"" << label << "\"";
            EXPECT_NE(refused.error.find(std::string(op) + " not allowed"), std::string::npos) << refused.error;
        }
    }
    // The fake records questions as well as changes, so an empty list also shows that
    // autostart.isEnabled was stopped before it asked. This has to be checked before the granted
    // calls below fill the list.
    EXPECT_TRUE(launch_at_login.calls.empty()) << "a refused call has no effect";
    EXPECT_FALSE(launch_at_login.registered);

    EXPECT_TRUE(call(router, "autostart.enable", nullptr, "main").ok);
    EXPECT_TRUE(launch_at_login.registered);
    EXPECT_EQ(call(router, "autostart.isEnabled", nullptr, "main").value, true);
    EXPECT_TRUE(call(router, "autostart.disable", nullptr, "main").ok);
    EXPECT_FALSE(launch_at_login.registered);
}

TEST_F(Permissions, TheHistoryAnswersTheMainWindowAlone) {
    for (const char* label : {"tray", "break_window_0", "Main", ""}) {
        auto refused = call(router, "history.days", json::object(), label);
        EXPECT_NE(refused.error.find("history.days not allowed"), std::string::npos) << label << ": " << refused.error;
    }
    // Empty means that no answer has come yet, which the loop below must tell apart from an answer
    // that is an error.
    std::optional<Result<json>> answer;
    // The callback writes to a local by reference and runs later, from the main loop, so the test
    // has to turn that loop itself before it looks at the answer.
    router.dispatch({"main", windows::page_origin}, "history.days", json::object(),
                    [&](Result<json> result) { answer = std::move(result); });
    // The history is read on a thread of its own and answered on the main loop.
    for (int turns = 0; !answer && turns < 1000; ++turns) g_main_context_iteration(nullptr, TRUE);
    // The loop also ends after 1000 turns without an answer. The assertion stops the test there,
    // before the double dereference below unwraps first the optional and then the Result.
    ASSERT_TRUE(answer && answer->ok());
    EXPECT_EQ((**answer)["today"], "2025-01-15");
}

TEST_F(Permissions, HostCommandsAndTheSetForAllWindowsServeEveryWindow) {
    for (const char* label : {"main", "tray", "break_window_0"}) {
        EXPECT_TRUE(call(router, "greet", {{"name", "Ada"}}, label).ok) << label;
        EXPECT_TRUE(call(router, "get_system_idle_time", nullptr, label).ok) << label;
        EXPECT_TRUE(call(router, "settings.get", nullptr, label).ok) << label;
        EXPECT_TRUE(call(router, "scheduler.status", nullptr, label).ok) << label;
        EXPECT_TRUE(call(router, "opener.openUrl", {{"url", "https://calmora.example/"}}, label).ok) << label;
    }
    // One opening for each of the three labels: an "ok" that opened nothing would show up here.
    EXPECT_EQ(opener.opened.size(), 3u);
    EXPECT_TRUE(call(router, "quit_app", nullptr, "break_window_0").ok);
    EXPECT_EQ(quit_requests, 1);
}

TEST_F(Permissions, APageThatCalmoraDidNotServeGetsNothing) {
    // Arguments that would make every operation act, had it been allowed.
    const json args = {{"name", "x"},
                       {"url", "https://calmora.example/"},
                       {"partial", {{"soundVolume", 7}}},
                       {"seconds", 60},
                       {"path", "calmora_store.json"},
                       {"id", "water"},
                       {"x", 1},
                       {"y", 2}};
    // Taken before the refused calls and compared with the settings after them, so a change to any
    // field would be noticed, not just one to soundVolume.
    const json settings_before = settings->settings();
    for (const char* origin : {"https://calmora.example", "file://", "calmora://other", ""}) {
        // Walking the table itself covers a new operation as soon as it is listed. The label stays
        // "main", the one with the widest grants here, so the refusal has to come from the origin.
        for (const auto& [op, grant] : app::permission_table()) {
            auto refused = call(router, op, args, "main", origin);
            EXPECT_FALSE(refused.ok) << op << " from " << origin;
            EXPECT_NE(refused.error.find("not allowed"), std::string::npos) << refused.error;
        }
    }
    EXPECT_EQ(quit_requests, 0);
    EXPECT_TRUE(launch_at_login.calls.empty());
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_EQ(settings->settings(), settings_before);
    EXPECT_FALSE(scheduler->status().is_paused());
}

// Tries three routes from three windows in both directions, 18 runs in all, and checks separately
// what happens to the login entry and to the stored record.
TEST_F(Permissions, OnlyTheMainWindowSwitchesLaunchAtLoginWhateverRouteItTakes) {
    // Everything that follows the setting in the running core.
    calmora::testing::FakeTrayIcons tray_icons;
    // Needed only because SettingsEffects takes a tray; it has neither an image nor an icon name.
    app::Tray tray{tray_icons, window_service, *settings, clock, std::nullopt, ""};
    app::SystemManager manager(*settings, launch_at_login);
    app::SettingsEffects effects(*settings, launch_at_login, tray);
    // The manager follows later changes of the setting only once init() has run, so this comes
    // before the cases.
    manager.init();
    // The id of the opened store. The other windows' store calls below succeed with this id too,
    // although "main" loaded it.
    const json store = call(router, "store.load", {{"path", "calmora_store.json"}}, "main").value;

    using Route = std::function<calmora::testing::CallOutcome(const std::string& label, bool wanted)>;
    // Keyed by the text that the cases name and the failure messages print. A misspelt route makes
    // at() throw instead of passing unnoticed.
    const std::map<std::string, Route> routes = {
        {"settings.update",
         [&](const std::string& label, bool wanted) {
             return call(router, "settings.update", {{"partial", {{"launchAtStartup", wanted}}}}, label);
         }},
        {"store.set of the settings record",
         [&](const std::string& label, bool wanted) {
             // store.set replaces the whole value under the key, so the record starts as a copy of
             // the current settings and differs from them in this one field.
             json record = settings->settings();
             record["launchAtStartup"] = wanted;
             return call(router, "store.set", {{"rid", store}, {"key", model::settings_key}, {"value", record}}, label);
         }},
        {"autostart.enable or disable",
         [&](const std::string& label, bool wanted) {
             return call(router, wanted ? "autostart.enable" : "autostart.disable", nullptr, label);
         }},
    };
    // What the next start reconciles the registration from.
    auto stored_launch_at_startup = [&]() -> json {
        const json record = call(router, "store.get", {{"rid", store}, {"key", model::settings_key}}, "main").value[0];
        // A missing record or field gives a JSON null, which equals neither true nor false, so a
        // lost record fails the comparison instead of passing for "off".
        return record.is_object() ? record.value("launchAtStartup", json()) : json();
    };
    // "answered" is whether the call succeeds, "switches" whether the login entry follows the
    // wish, and "stores" whether the stored record does. They are separate because a call can
    // succeed while the wish in it is dropped.
    struct Case {
        std::string label, route;
        bool answered, switches, stores;
    };
    const std::vector<Case> cases = {
        {"main", "settings.update", true, true, true},
        // A raw write of the record reaches the running settings of no window; the next start
        // reads it.
        {"main", "store.set of the settings record", true, false, true},
        {"main", "autostart.enable or disable", true, true, false},
        // Another window's wish is left out: it reaches neither the entry nor the stored record,
        // and the rest of its change is kept.
        {"tray", "settings.update", true, false, false},
        {"tray", "store.set of the settings record", true, false, false},
        {"tray", "autostart.enable or disable", false, false, false},
        {"break_window_0", "settings.update", true, false, false},
        {"break_window_0", "store.set of the settings record", true, false, false},
        {"break_window_0", "autostart.enable or disable", false, false, false},
    };
    for (const auto& c : cases) {
        for (const bool wanted : {true, false}) {
            // Each run starts from the opposite of the wish, so an unchanged state cannot pass for
            // a granted one. The entry is set after the update because the update itself drives
            // the fake through the manager and the effects.
            settings->update({{"launchAtStartup", !wanted}});
            launch_at_login.registered = !wanted;
            auto outcome = routes.at(c.route)(c.label, wanted);
            EXPECT_EQ(outcome.ok, c.answered) << c.label << ", " << c.route << ": " << outcome.error;
            // With wanted true, both start as false. A store.set from "main" leaves the entry
            // false and the record true; the same call from "tray" leaves both false.
            EXPECT_EQ(launch_at_login.registered, c.switches ? wanted : !wanted)
                << c.label << ", " << c.route << " asking for " << wanted;
            EXPECT_EQ(stored_launch_at_startup(), c.stores ? wanted : !wanted)
                << c.label << ", " << c.route << " asking for " << wanted;
            // Only this route goes through the running settings, so only here must they agree with
            // the stored record.
            if (c.route == "settings.update") {
                EXPECT_EQ(settings->typed().launch_at_startup, c.stores ? wanted : !wanted) << c.label;
            }
        }
    }

    // The other fields of such a change are applied; the next start leaves the entry alone.
    settings->update({{"launchAtStartup", false}});
    launch_at_login.registered = false;
    EXPECT_TRUE(
        call(router, "settings.update", {{"partial", {{"launchAtStartup", true}, {"soundVolume", 0.25}}}}, "tray").ok);
    EXPECT_EQ(settings->settings()["soundVolume"], 0.25);
    // This copy already holds the 0.25 kept from the tray's update; 0.5 then shows that the raw
    // write arrived too.
    json record = settings->settings();
    record["launchAtStartup"] = true;
    record["soundVolume"] = 0.5;
    EXPECT_TRUE(
        call(router, "store.set", {{"rid", store}, {"key", model::settings_key}, {"value", record}}, "break_window_0")
            .ok);
    EXPECT_EQ(call(router, "store.get", {{"rid", store}, {"key", model::settings_key}}, "main").value[0]["soundVolume"],
              0.5);
    EXPECT_EQ(stored_launch_at_startup(), false);
    // Runs the start's reconciliation by hand: setting and entry are both off, so nothing may be
    // switched on.
    app::reconcile_launch_at_login(settings->typed().launch_at_startup, launch_at_login);
    EXPECT_FALSE(launch_at_login.registered);
}

TEST_F(Permissions, BreakWindowsMayNotHideThemselves) {
    for (const char* label : {"break_window_0", "break_window_3"}) {
        // The window exists, so the refusal below cannot be put down to a missing one.
        window_service.create_window(label, {});
        auto refused = call(router, "window.hide", nullptr, label);
        EXPECT_FALSE(refused.ok) << label;
        EXPECT_NE(refused.error.find("window.hide not allowed"), std::string::npos) << refused.error;
    }
    EXPECT_TRUE(window_service.actions.empty()) << "a refused call has no effect";
    window_service.create_window("tray", {});
    for (const char* label : {"main", "tray"}) EXPECT_TRUE(call(router, "window.hide", nullptr, label).ok) << label;
    // The list holds just the two granted calls in the order they were made, so the refused ones
    // left no trace even after later calls.
    EXPECT_EQ(window_service.actions, (std::vector<std::string>{"hide main", "hide tray"}));
}

TEST_F(Permissions, TheOpenerTakesOneAddressAndNoProgram) {
    // The tray may call this operation, so these failures come from the check of the arguments and
    // not from the permission table.
    EXPECT_NE(call(router, "opener.openUrl", json::object(), "tray").error.find("url"), std::string::npos);
    EXPECT_FALSE(call(router, "opener.openUrl", {{"url", 7}}, "tray").ok);
    auto refused = call(router, "opener.openUrl", {{"url", "javascript:alert(1)"}}, "tray");
    // This wording differs from the table's "opener.openUrl not allowed": the operation is
    // granted, but the address is turned down.
    EXPECT_NE(refused.error.find("not allowed to open"), std::string::npos) << refused.error;
    // The address alone would be accepted, as other tests show. The extra "with" makes the whole
    // call fail instead of being ignored.
    auto with = call(router, "opener.openUrl", {{"url", "https://calmora.example/"}, {"with", "xterm"}}, "main");
    EXPECT_FALSE(with.ok);
    EXPECT_TRUE(opener.opened.empty());
}

// Each event of the core's list is sent when its subject changes, with the payload the page's
// map gives it; an event listed but never sent would leave a page waiting.
TEST_F(Permissions, EveryEventOfTheListReachesThePagesWhenItsSubjectChanges) {
    // Drops whatever was sent while the core started, so that only the changes below can account
    // for an event.
    window_service.events.clear();
    settings->update({{"soundVolume", 12}});
    breaks->toggle(breaks->breaks()[0]["id"].get<std::string>());
    scheduler->pause_scheduler(60.0);
    const json store = call(router, "store.load", {{"path", "calmora_store.json"}}, "main").value;
    call(router, "store.set", {{"rid", store}, {"key", "someKey"}, {"value", 1}}, "main");
    window_service.monitors_changed.emit({windows::Monitor{"DP-1", 0, 0, 1920, 1080, 1.0, true, "Dell"}});
    history.changed.emit();

    // Repeated events collapse into one entry and the names come out sorted, which is why the
    // listed names are sorted before the comparison.
    std::map<std::string, json> sent;
    for (const auto& [name, payload] : window_service.events) sent[name] = payload;
    std::vector<std::string> names, listed;
    for (const auto& entry : sent) names.push_back(entry.first);
    for (const auto& entry : windows::page_event_names) listed.emplace_back(entry.name);
    std::sort(listed.begin(), listed.end());
    // Equality works in both directions: a listed event that was not sent fails, and so does one
    // that was sent without being listed.
    EXPECT_EQ(names, listed);

    EXPECT_EQ(sent["settings-changed"]["settings"]["soundVolume"], 12);
    EXPECT_TRUE(sent["breaks-changed"]["breaks"].is_array());
    EXPECT_EQ(sent["scheduler-status"]["status"]["isPaused"], true);
    EXPECT_EQ(sent["store://change"]["key"], "someKey");
    // The whole payload is compared, so an added, missing or renamed field fails as well as a
    // wrong value.
    EXPECT_EQ(sent["displays-changed"], (json{{"monitors", json::array({json{{"name", "DP-1"},
                                                                             {"x", 0},
                                                                             {"y", 0},
                                                                             {"width", 1920},
                                                                             {"height", 1080},
                                                                             {"scaleFactor", 1.0},
                                                                             {"primary", true},
                                                                             {"model", "Dell"}}})}}));
    EXPECT_EQ(sent["history-changed"], json::object());
}

TEST(BridgeRouter, AnOperationTheTableDoesNotNameIsGrantedToNoWindow) {
    windows::BridgeRouter router({{"listed", windows::Grant::all_windows}});
    // Shared by both handlers. It ends at 1, which shows that the refused operation's handler did
    // not run even though it was registered.
    int runs = 0;
    for (const char* op : {"listed", "unlisted"})
        router.add_sync(op, [&runs](const windows::CallContext&, const windows::CallArguments&) {
            ++runs;
            return Result<json>(nullptr);
        });
    EXPECT_TRUE(call(router, "listed", nullptr, "tray").ok);
    auto refused = call(router, "unlisted", nullptr, "main");
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("unlisted not allowed"), std::string::npos) << refused.error;
    EXPECT_EQ(runs, 1);
    // With no handler at all the answer is "not found", so a caller can tell an unknown operation
    // from a refused one.
    EXPECT_NE(call(router, "absent", nullptr).error.find("not found"), std::string::npos);
}

TEST_F(Permissions, TheThemeAndTheDesktopsRemindersAnswerTheMainWindowAlone) {
    desktop_break_reminders.on = true;
    for (const char* label : {"tray", "break_window_0", "Main"}) {
        // The theme argument is a valid one, so a setTheme that slipped through would change the
        // theme checked below.
        for (const char* op : {"settings.setTheme", "wellbeing.status", "wellbeing.openSettings"})
            EXPECT_FALSE(call(router, op, {{"theme", "dark"}}, label).ok) << op << " from " << label;
    }
    EXPECT_EQ(settings->theme(), model::Theme::system);
    EXPECT_EQ(desktop_break_reminders.openings, 0);

    EXPECT_TRUE(call(router, "settings.setTheme", {{"theme", "dark"}}, "main").ok);
    EXPECT_EQ(settings->theme(), model::Theme::dark);
    auto refused = call(router, "settings.setTheme", {{"theme", "sepia"}}, "main");
    EXPECT_NE(refused.error.find("invalid args `theme`"), std::string::npos) << refused.error;
    // The rejected value leaves the earlier choice in place; it does not fall back to the system
    // theme.
    EXPECT_EQ(settings->theme(), model::Theme::dark);
    EXPECT_FALSE(settings->settings().contains("theme")) << "the theme is never stored";

    EXPECT_EQ(call(router, "wellbeing.status", nullptr, "main").value, json({{"breakRemindersEnabled", true}}));
    EXPECT_TRUE(call(router, "wellbeing.openSettings", nullptr, "main").ok);
    // Exactly one opening: the three refused calls above added none.
    EXPECT_EQ(desktop_break_reminders.openings, 1);
}

}  // namespace
}  // namespace calmora::scheduler::testing
