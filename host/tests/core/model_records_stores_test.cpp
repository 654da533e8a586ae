// SettingsStore and BreakStore over a real store file in a temporary directory.

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <vector>

#include "core/base/log.hpp"
#include "core/model/break_store.hpp"
#include "core/model/defaults.hpp"
#include "core/model/key_value_store.hpp"
#include "core/model/settings_store.hpp"
#include "core/model/store_service.hpp"
#include "test_support.hpp"

namespace {

using calmora::TimerFactory;
using calmora::model::BreakStore;
using calmora::model::KeyValueStore;
using calmora::model::SettingsStore;
using calmora::model::StoreService;
using calmora::testing::InertTimers;
using calmora::testing::read_file;
using calmora::testing::TemporaryDirectory;
using nlohmann::json;
namespace fs = std::filesystem;

// Checks settings and breaks from three sides: the record in memory, what subscribers are told,
// and the file on disk. A test may first put a store file in place, then starts a Run, loads a
// store and changes it. A second Run over the same directory stands for a restart and shows what
// survived. Constructing a store does not load it, so a test can subscribe in between. Log
// messages are collected for the length of a test, so that a silent load can be told from one that
// complained.
class ModelStoresTest : public ::testing::Test {
protected:
    void SetUp() override {
        calmora::log::set_sink([this](calmora::log::Level, const std::string& text) { m_log.push_back(text); });
    }
    // The installed sink holds a pointer to this fixture, so it is removed before the fixture
    // goes; a later message would otherwise be pushed into a destroyed list.
    void TearDown() override { calmora::log::set_sink({}); }

    // The store file as it is on disk now (null when there is none).
    json file() const {
        const fs::path path = m_root / "calmora_store.json";
        if (!fs::exists(path)) return nullptr;
        return json::parse(read_file(path));
    }

    // Opening truncates, so the file is replaced whole. The stream is a temporary that closes at
    // the end of the statement, so the text is on disk before the next line runs.
    void store_on_disk(const json& members) { std::ofstream(m_root / "calmora_store.json") << members.dump(); }

    // One start of the application: a fresh service over the same directory.
    struct Run {
        // Builds the objects without loading settings or breaks; the test calls load when it is
        // ready.
        explicit Run(const fs::path& directory, TimerFactory& timers)
            : service(directory, timers), values(service), settings(values, "Europe/Berlin"), breaks(values) {}
        // Declaration order matters: members are initialised in this order whatever the
        // initialiser list says, and each takes a reference to an earlier one.
        StoreService service;
        KeyValueStore values;
        SettingsStore settings;
        BreakStore breaks;
    };
    // An earlier Run may still be alive when a new one starts. They share no memory, so the new
    // one knows of the old one's changes only through the file.
    std::unique_ptr<Run> start() { return std::make_unique<Run>(m_root, m_timers); }

    // Works on a copy of the built-in defaults and puts in the time zone that Run hands to
    // SettingsStore, since the store fills in that field itself.
    static json default_settings() {
        json settings = calmora::model::defaults().at("settings");
        settings["workingHours"]["timezone"] = "Europe/Berlin";
        return settings;
    }
    static json presets() { return calmora::model::defaults().at("presets"); }

    TemporaryDirectory m_directory{"calmora-model"};
    const fs::path m_root = m_directory.path();
    // Every write here is followed by an explicit save, so delayed saves never need to fire.
    InertTimers m_timers;
    std::vector<std::string> m_log;
};

// --- Settings -------------------------------------------------------------------------------------

TEST_F(ModelStoresTest, NothingStoredKeepsTheDefaultsAndWritesNothing) {
    auto run = start();
    int changes = 0;
    run->settings.changed.subscribe([&](const json&, const json&, calmora::model::ChangedBy) { ++changes; });
    run->settings.load();
    EXPECT_EQ(run->settings.settings(), default_settings());
    // Compared with a written-out number, because default_settings() reads the same built-in
    // defaults as the store and would move along with them.
    EXPECT_EQ(run->settings.settings()["soundVolume"], 50);
    // A setting without a default is left out of the record; it is not present as null.
    EXPECT_FALSE(run->settings.settings().contains("selectedMonitorName"));
    EXPECT_EQ(changes, 0);
    // Loading settings creates no file, unlike loading breaks, which writes its presets on a first
    // start.
    EXPECT_EQ(file(), nullptr);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(ModelStoresTest, StoredSettingsOverlayTheDefaultsShallowly) {
    struct Case {
        const char* what;
        json stored;
        // JSON pointer → expected value in the loaded record; null means "absent".
        std::vector<std::pair<const char*, json>> expected;
    };
    // Shallow means field by field at the top level. Stored working hours of just a start time of
    // 08:00 take the place of the whole default object, so its time zone is gone, while a record
    // holding only soundVolume 80 still gets the default working hours.
    const Case cases[] = {
        {"an older record lacks fields",
         {{"soundVolume", 80}},
         {{"/soundVolume", 80}, {"/idleBehavior", "postpone"}, {"/workingHours/timezone", "Europe/Berlin"}}},
        {"stored working hours replace the default whole",
         {{"workingHours", {{"startTime", "08:00"}}}},
         {{"/workingHours", {{"startTime", "08:00"}}}, {"/workingHours/timezone", nullptr}}},
        {"unknown fields are carried along",
         {{"futureOption", {1, 2}}, {"selectedMonitorName", "DP-1"}},
         {{"/futureOption", {1, 2}}, {"/selectedMonitorName", "DP-1"}, {"/soundType", "chime"}}},
        {"wrong-typed fields are kept as stored",
         {{"soundVolume", "loud"}, {"workingHours", 7}},
         {{"/soundVolume", "loud"}, {"/workingHours", 7}}},
        {"a stored value that is not an object has no fields", json::array({1, 2}), {{"/soundVolume", 50}}},
    };
    for (const auto& c : cases) {
        fs::remove(m_root / "calmora_store.json");
        store_on_disk({{"calmora_global_settings_v1", c.stored}});
        auto run = start();
        run->settings.load();
        const json& settings = run->settings.settings();
        for (const auto& [pointer, value] : c.expected) {
            const json::json_pointer at(pointer);
            // An expected null needs its own check, since reading with a null fallback, as below,
            // cannot tell an absent field from a null one. In the other branch that fallback turns
            // a missing field into a failed comparison instead of an exception.
            if (value.is_null())
                EXPECT_FALSE(settings.contains(at)) << c.what << ": " << pointer;
            else
                EXPECT_EQ(settings.value(at, json()), value) << c.what << ": " << pointer;
        }
        // Loading never writes; typed reading copes with whatever is there.
        EXPECT_EQ(file()["calmora_global_settings_v1"], c.stored) << c.what;
        // With "loud" stored as the volume, the typed view still yields a number that is not
        // negative, while the record keeps the text.
        EXPECT_GE(run->settings.typed().sound_volume, 0) << c.what;
    }
}

TEST_F(ModelStoresTest, UpdateChangesMemoryTellsSubscribersWritesThenApplies) {
    // One field the application does not know and one it is about to change, so the test can
    // follow both through the write.
    store_on_disk({{"calmora_global_settings_v1", {{"futureOption", true}, {"launchAtStartup", false}}}});
    auto run = start();
    run->settings.load();

    std::vector<std::string> order;
    const auto changed =
        run->settings.changed.subscribe([&](const json& now, const json& before, calmora::model::ChangedBy) {
            EXPECT_EQ(now["launchAtStartup"], true);
            EXPECT_EQ(before["launchAtStartup"], false);
            // At this moment memory is new and the file is still old. The fallback of true makes a
            // missing field fail here as well, instead of passing as false.
            EXPECT_EQ(file()["calmora_global_settings_v1"].value("launchAtStartup", true), false)
                << "told before written";
            order.push_back("changed");
        });
    const auto applied = run->settings.applied.subscribe([&](const json& partial, calmora::model::ChangedBy) {
        // Subscribers of applied receive just the fields passed to update, where changed hands
        // over the complete records before and after.
        EXPECT_EQ(partial, (json{{"launchAtStartup", true}}));
        EXPECT_EQ(file()["calmora_global_settings_v1"]["launchAtStartup"], true) << "applied after the write";
        order.push_back("applied");
    });
    // Both subscribers have run by the time this returns, so the order can be checked on the next
    // line.
    run->settings.update({{"launchAtStartup", true}});
    EXPECT_EQ(order, (std::vector<std::string>{"changed", "applied"}));
    // The two handlers expect exactly the update above; the later updates in this test would fail
    // their checks.
    run->settings.changed.unsubscribe(changed);
    run->settings.applied.unsubscribe(applied);

    // The whole record is written, the unknown field included.
    json expected = default_settings();
    expected["futureOption"] = true;
    expected["launchAtStartup"] = true;
    EXPECT_EQ(file()["calmora_global_settings_v1"], expected);

    // Two updates in a row both survive.
    run->settings.update({{"soundVolume", 10}});
    run->settings.update({{"soundType", "digital"}});
    // A fresh Run has nothing but the file to go by, so both values must have been written, the
    // second without undoing the first.
    auto restarted = start();
    restarted->settings.load();
    EXPECT_EQ(restarted->settings.settings()["soundVolume"], 10);
    EXPECT_EQ(restarted->settings.settings()["soundType"], "digital");
    EXPECT_EQ(restarted->settings.settings()["futureOption"], true);
}

// --- Breaks ---------------------------------------------------------------------------------------

TEST_F(ModelStoresTest, FirstStartSeedsAndWritesThePresetsInOrder) {
    auto run = start();
    // Loading counts as under way from construction until load has finished, even before load is
    // called.
    EXPECT_TRUE(run->breaks.is_loading());
    run->breaks.load();
    EXPECT_FALSE(run->breaks.is_loading());
    std::vector<std::string> ids;
    for (const auto& definition : run->breaks.breaks()) ids.push_back(definition["id"]);
    EXPECT_EQ(ids, (std::vector<std::string>{"water-break", "eye-rest", "walking-break", "stretch-break"}));
    // A written-out value, so a change to the built-in presets is noticed here.
    EXPECT_EQ(run->breaks.breaks()[1]["intervalMinutes"], 30);
    EXPECT_EQ(file()["calmora_breaks_v1"], run->breaks.breaks());
}

TEST_F(ModelStoresTest, UnusableStoredListsAreReplacedByThePresets) {
    // An empty list counts as unusable too, just like an object, a text or false where a list
    // belongs.
    for (const json& stored : {json::array(), json{{"id", "not-a-list"}}, json("text"), json(false)}) {
        store_on_disk({{"calmora_breaks_v1", stored}});
        auto run = start();
        run->breaks.load();
        EXPECT_EQ(run->breaks.breaks(), presets()) << stored.dump();
        EXPECT_EQ(file()["calmora_breaks_v1"], presets()) << stored.dump();
    }
}

TEST_F(ModelStoresTest, DeletingEveryBreakWritesAnEmptyListAndTheNextStartReseeds) {
    auto run = start();
    run->breaks.load();
    // The loop runs over its own copy of the presets, so removing from the store does not disturb
    // it.
    for (const auto& definition : presets()) run->breaks.remove(definition["id"]);
    EXPECT_EQ(run->breaks.breaks(), json::array());
    EXPECT_EQ(file()["calmora_breaks_v1"], json::array());

    // The empty list on disk is treated like no list at all, so the presets return at the next
    // start.
    auto restarted = start();
    restarted->breaks.load();
    EXPECT_EQ(restarted->breaks.breaks(), presets());
    EXPECT_EQ(file()["calmora_breaks_v1"], presets());
}

TEST_F(ModelStoresTest, WrongTypedStoredBreaksLoadAndStayAsStored) {
    // Four kinds of oddity: fields of the wrong type, a break without an id, an element that is
    // not an object, and an id that is a number.
    const json stored = json::array({
        {{"id", "a"}, {"intervalMinutes", "45"}, {"enabled", "yes"}, {"custom", {{"x", 1}}}},
        {{"name", "no id"}, {"activeDays", "weekdays"}},
        7,
        {{"id", 12}, {"intervalMinutes", 10}},
    });
    store_on_disk({{"calmora_breaks_v1", stored}});
    auto run = start();
    run->breaks.load();
    EXPECT_EQ(run->breaks.breaks(), stored);
    // Each element can be read as a typed record, but none may be scheduled, not even the last,
    // whose interval is a proper number.
    for (const auto& definition : run->breaks.typed()) EXPECT_FALSE(definition.schedulable());

    // Changes leave the odd records alone and carry unknown fields through.
    run->breaks.toggle("a");
    run->breaks.update("b-missing", {{"name", "x"}});
    run->breaks.remove("12");  // a number id is not the text "12"
    json expected = stored;
    expected[0]["enabled"] = false;  // "yes" counts as on
    EXPECT_EQ(run->breaks.breaks(), expected);
    EXPECT_EQ(file()["calmora_breaks_v1"], expected);
}

TEST_F(ModelStoresTest, ChangesKeepOrderAndWriteTheWholeList) {
    auto run = start();
    run->breaks.load();
    // The lambda is called on the spot, which lets the finished definition be const.
    const json new_break = [] {
        json definition = calmora::model::defaults().at("newBreak");
        definition["id"] = "3f2b8c1e-0d4a-4c6e-9b7a-2e1f0c9d8b7a";
        definition["name"] = "Mine";
        return definition;
    }();
    int writes = 0;
    // Subscribed after load, so the write that seeds the presets is not part of the count.
    run->service.changed.subscribe([&](const calmora::model::StoreChange&) { ++writes; });
    std::vector<std::pair<json, json>> told;
    // The lists arrive by reference and are copied here, which keeps each step's before and after
    // for the checks at the end.
    run->breaks.changed.subscribe([&](const json& now, const json& before) { told.emplace_back(now, before); });

    json expected = presets();
    run->breaks.add(new_break);
    expected.push_back(new_break);
    EXPECT_EQ(run->breaks.breaks(), expected) << "a new break goes to the end";

    run->breaks.update("eye-rest", {{"intervalMinutes", 20}, {"custom", true}});
    // The expected list is edited by position: eye-rest is second, walking-break third.
    expected[1]["intervalMinutes"] = 20;
    expected[1]["custom"] = true;
    EXPECT_EQ(run->breaks.breaks(), expected) << "edited in place, id kept";

    run->breaks.toggle("walking-break");
    expected[2]["enabled"] = false;
    EXPECT_EQ(run->breaks.breaks(), expected) << "only `enabled` flips";
    run->breaks.toggle("walking-break");
    expected[2]["enabled"] = true;

    run->breaks.update("no-such-id", {{"name", "ghost"}});
    EXPECT_EQ(run->breaks.breaks(), expected);

    run->breaks.remove("water-break");
    expected.erase(0);
    EXPECT_EQ(run->breaks.breaks(), expected);

    // Add, update, toggle twice, update of an unknown id and remove make six.
    EXPECT_EQ(writes, 6) << "every operation writes, an unknown id included";
    ASSERT_EQ(told.size(), 6u);
    EXPECT_EQ(told[4].first, told[4].second) << "an unknown id leaves the list unchanged";
    // The last report is the removal: its list from before still begins with the break that was
    // removed.
    EXPECT_EQ(told[5].second[0]["id"], "water-break");
    EXPECT_EQ(file()["calmora_breaks_v1"], expected);
}

TEST_F(ModelStoresTest, AFailureWhileLoadingLeavesThePresetsUnwritten) {
    auto run = start();
    // Stands in for any error during load: the subscriber is called while the presets are being
    // put in place, and throws.
    run->breaks.changed.subscribe([](const json&, const json&) -> void { throw std::runtime_error("boom"); });
    // The exception does not leave load. The presets stay in memory and loading ends, but since
    // subscribers are told before the write, the file is not created.
    run->breaks.load();
    EXPECT_EQ(run->breaks.breaks(), presets());
    EXPECT_FALSE(run->breaks.is_loading());
    EXPECT_EQ(file(), nullptr);
    EXPECT_EQ(m_log, (std::vector<std::string>{"Failed to load breaks: boom"}));
}

}  // namespace
