// The model's bridge operations through the router, and the events they push to the pages.

#include <gtest/gtest.h>

#include <vector>

#include "core/app/permissions.hpp"
#include "core/base/log.hpp"
#include "core/model/key_value_store.hpp"
#include "core/model/model_operations.hpp"
#include "shared/bounded_json.hpp"
#include "test_support.hpp"

namespace {

using calmora::Result;
using calmora::model::BreakStore;
using calmora::model::KeyValueStore;
using calmora::model::SettingsStore;
using calmora::model::StoreService;
using calmora::testing::InertTimers;
using calmora::testing::read_file;
using calmora::testing::TemporaryDirectory;
using calmora::windows::BridgeRouter;
using calmora::windows::CallContext;
using nlohmann::json;
namespace fs = std::filesystem;

// Plays the part of a page calling the model: a test dispatches an operation name with JSON
// arguments to a BridgeRouter, and the registered handlers work on real stores over a temporary
// directory. The answer arrives through a callback, which the fixture turns into a return value,
// while pushed events land in this recording window service. Tests compare the answer, the
// recorded events and the store file as three views of one change. The stores are loaded before
// the operations are registered, and delayed saves are inert, so a file check sees what was saved
// at once.
class RecordingWindows final : public calmora::windows::WindowService {
public:
    void create_window(const std::string&, const calmora::windows::WindowOptions&) override {}
    bool exists(const std::string&) const override { return false; }
    bool is_visible(const std::string&) const override { return false; }
    void show(const std::string&) override {}
    void hide(const std::string&) override {}
    void focus(const std::string&) override {}
    void move(const std::string&, int, int) override {}
    void close(const std::string&) override {}
    // The callback runs before this returns, with nullopt, so a caller is not left waiting for an
    // answer.
    void list_monitors(std::function<void(std::optional<std::vector<calmora::windows::Monitor>>)> done) override {
        done(std::nullopt);
    }
    // Keeps the name the pages see instead of the enum value, and a copy of the payload, so later
    // changes to a store cannot alter what was recorded.
    void emit_to_all(calmora::windows::PageEvent event, const json& payload) override {
        events.emplace_back(name_of(event), payload);
    }
    // A send to a single window fails the test by itself, with no assertion needed there;
    // ADD_FAILURE records it and the test runs on.
    void emit_to(const std::string&, calmora::windows::PageEvent, const json&) override {
        ADD_FAILURE() << "model events go to every window";
    }

    // In the order sent. Store changes and the model's own events are mixed here, so a test that
    // counts one kind has to leave out the other.
    std::vector<std::pair<std::string, json>> events;
};

class ModelOperationsTest : public ::testing::Test {
protected:
    // Each object takes a reference to the one built before it, so the order is fixed. Loading
    // comes before registering: the window service is handed over in the last step, so the writes
    // that seed the presets leave no events behind and the tests start from an empty list.
    void SetUp() override {
        m_service = std::make_unique<StoreService>(m_root, m_timers);
        m_values = std::make_unique<KeyValueStore>(*m_service);
        // A fixed time zone keeps the expected working hours the same on every machine.
        m_settings = std::make_unique<SettingsStore>(*m_values, "UTC");
        m_breaks = std::make_unique<BreakStore>(*m_values);
        m_settings->load();
        m_breaks->load();
        calmora::model::register_model_operations(m_router, *m_service, *m_settings, *m_breaks, m_windows);
    }

    // Turns the callback style into a plain return value. The callback writes into a local
    // variable by reference, so it has to run before dispatch returns. When no answer came, the
    // expectation fails and an error takes its place, so the test can still look at the result.
    Result<json> call(const std::string& op, const json& args, const std::string& label = "tray") {
        std::optional<Result<json>> answer;
        m_router.dispatch(CallContext{label, calmora::windows::page_origin}, op, args,
                          [&](Result<json> result) { answer.emplace(std::move(result)); });
        EXPECT_TRUE(answer.has_value()) << op << " did not answer";
        return answer ? std::move(*answer) : Result<json>(calmora::Error{"no answer"});
    }

    // Reads the disk on each call and asks none of the stores, so a match proves that a write took
    // place. Text that is not JSON makes the parse throw, which fails the test.
    json file() const { return json::parse(read_file(m_root / "calmora_store.json")); }

    // Declared first because m_root is taken from it. Members are destroyed in reverse order, so
    // the directory outlives the stores and the service that work in it.
    TemporaryDirectory m_directory{"calmora-model"};
    const fs::path m_root = m_directory.path();
    // Delayed saves never fire here: everything the tests read from the file is saved at once.
    InertTimers m_timers;
    RecordingWindows m_windows;
    // Built from the application's own permission table, so the labels the tests call with must be
    // allowed the operations they use.
    BridgeRouter m_router{calmora::app::permission_table()};
    std::unique_ptr<StoreService> m_service;
    std::unique_ptr<KeyValueStore> m_values;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<BreakStore> m_breaks;
};

TEST_F(ModelOperationsTest, ArgumentErrorsAreAnswersNotCrashes) {
    struct Case {
        const char* op;
        json args;
        // The start of the expected message; the wording after it is left open.
        const char* error;
    };
    // Argument checks come before the handle lookup: a call with rid 1 but no key is told about
    // the key, while the complete call with rid 99 gets as far as looking for the store. A rid of
    // 1.5 is a number but not an integer, so it is refused as well.
    const Case cases[] = {
        {"store.load", json::object(), "invalid args: missing required key path"},
        {"store.load", {{"path", 5}}, "invalid args `path`: expected a string, found number"},
        {"store.load", {{"path", "/etc/passwd"}}, "invalid args `path`"},
        {"store.load", {{"path", "../../.bashrc"}}, "invalid args `path`"},
        {"store.load", {{"path", "sub/../../x.json"}}, "invalid args `path`"},
        {"store.load", {{"path", ""}}, "invalid args `path`"},
        {"store.get", {{"key", "k"}}, "invalid args: missing required key rid"},
        {"store.get", {{"rid", "1"}, {"key", "k"}}, "invalid args `rid`: expected an integer, found string"},
        {"store.get", {{"rid", 1.5}, {"key", "k"}}, "invalid args `rid`: expected an integer"},
        {"store.get", {{"rid", 1}}, "invalid args: missing required key key"},
        {"store.get", {{"rid", 99}, {"key", "k"}}, "no store with handle 99"},
        {"store.set", {{"rid", 1}, {"key", "k"}}, "invalid args: missing required key value"},
        {"store.set", {{"rid", 1}, {"key", 3}, {"value", 1}}, "invalid args `key`: expected a string"},
        {"store.save", json::array(), "invalid args: expected an object, found array"},
        {"store.save", json::object(), "invalid args: missing required key rid"},
        {"settings.update", json::object(), "invalid args: missing required key partial"},
        {"settings.update", {{"partial", 3}}, "invalid args `partial`: expected an object, found number"},
        {"breaks.add", {{"definition", json::array()}}, "invalid args `definition`: expected an object, found array"},
        {"breaks.update", {{"id", "eye-rest"}}, "invalid args: missing required key partial"},
        {"breaks.update", {{"id", "eye-rest"}, {"partial", "x"}}, "invalid args `partial`: expected an object"},
        {"breaks.update", {{"partial", json::object()}}, "invalid args: missing required key id"},
        {"breaks.delete", {{"id", 1}}, "invalid args `id`: expected a string, found number"},
        {"breaks.toggle", json::object(), "invalid args: missing required key id"},
    };
    // Copies, not references: they are compared with the stores again after the loop to show that
    // a refused call changed nothing.
    const json breaks_before = m_breaks->breaks();
    const json settings_before = m_settings->settings();
    for (const auto& c : cases) {
        auto answer = call(c.op, c.args);
        ASSERT_FALSE(answer.ok()) << c.op << " " << c.args.dump();
        // Searching backwards from position 0 can match only at the start, so the result is 0 when
        // the message begins with the expected text and npos otherwise.
        EXPECT_EQ(answer.error().rfind(c.error, 0), 0u) << c.op << " " << c.args.dump() << ": " << answer.error();
    }
    EXPECT_EQ(m_breaks->breaks(), breaks_before);
    EXPECT_EQ(m_settings->settings(), settings_before);
    EXPECT_TRUE(m_windows.events.empty());
    // An absolute path was not taken as one below the data directory, which would have left a
    // folder here.
    EXPECT_FALSE(fs::exists(m_root / "etc"));
}

TEST_F(ModelOperationsTest, StoreOperationsShareTheCoresStoreAndAnnounceChanges) {
    auto handle = call("store.load", {{"path", "calmora_store.json"}});
    ASSERT_TRUE(handle.ok()) << handle.error();
    // A second window gets the handle the first one got, so both work on the same values in
    // memory.
    EXPECT_EQ(call("store.load", {{"path", "calmora_store.json"}}, "main").value(), handle.value());

    // The core's own KeyValueStore wrote the presets into this same store.
    auto breaks = call("store.get", {{"rid", handle.value()}, {"key", "calmora_breaks_v1"}});
    ASSERT_TRUE(breaks.ok());
    // The answer is a pair of value and existence. An absent key gives null and false, which keeps
    // it apart from a key whose stored value is null.
    EXPECT_EQ(breaks.value(), json::array({m_breaks->breaks(), true}));
    EXPECT_EQ(call("store.get", {{"rid", handle.value()}, {"key", "absent"}}).value(), json::array({nullptr, false}));

    ASSERT_TRUE(call("store.set", {{"rid", handle.value()}, {"key", "k"}, {"value", {{"a", 1}}}}).ok());
    // Exactly one event: the loads and reads above pushed none.
    ASSERT_EQ(m_windows.events.size(), 1u);
    EXPECT_EQ(m_windows.events[0].first, "store://change");
    // The event carries the full path, although the page opened the store by its bare name.
    EXPECT_EQ(m_windows.events[0].second, (json{{"path", (m_root / "calmora_store.json").string()},
                                                {"resourceId", handle.value()},
                                                {"key", "k"},
                                                {"value", {{"a", 1}}},
                                                {"exists", true}}));

    // The set above changed memory alone, since delayed saves do not fire here; this call is what
    // puts the value in the file. Success is answered with null.
    EXPECT_EQ(call("store.save", {{"rid", handle.value()}}).value(), nullptr);
    EXPECT_EQ(file()["k"], (json{{"a", 1}}));
}

TEST_F(ModelOperationsTest, OnlyTheStoreFilesOwnNameOpensAStoreAndNothingIsLost) {
    auto handle = call("store.load", {{"path", "calmora_store.json"}}, "main");
    ASSERT_TRUE(handle.ok()) << handle.error();
    // The first two need their lengths spelled out: the name has 18 characters, so 19 takes in the
    // NUL and 20 the x after it. Built from the bare literal, both strings would end at the NUL
    // and become the accepted name.
    const std::string hostile[] = {
        std::string("calmora_store.json\0x", 20),
        std::string("calmora_store.json\0", 19),
        "./calmora_store.json",
        "calmora_store.json/",
        "sub/../calmora_store.json",
        "CALMORA_STORE.JSON",
        "other.json",
        (m_root / "calmora_store.json").string(),
        "/etc/passwd",
        "../calmora_store.json",
    };
    for (const auto& path : hostile) {
        auto answer = call("store.load", {{"path", path}});
        ASSERT_FALSE(answer.ok()) << path;
        // The whole message is compared. Spellings that lead to the same file, such as one
        // starting with "./", are refused like the rest, though StoreService itself would resolve
        // them to the same store.
        EXPECT_EQ(answer.error(), "invalid args `path`: expected \"calmora_store.json\", the store file's name")
            << path;
    }

    // Changes made after the attempts are what the file holds at exit: no second copy of the
    // store, loaded before them, is saved over them.
    m_settings->update(json{{"soundVolume", 33}});
    // The update is saved by itself; this writes whatever else the service holds, which is when an
    // older copy would overwrite the 33.
    m_service->save_all();
    EXPECT_EQ(file()["calmora_global_settings_v1"]["soundVolume"], 33);
    EXPECT_EQ(call("store.load", {{"path", "calmora_store.json"}}).value(), handle.value());
}

TEST_F(ModelOperationsTest, CallsNestedTooDeepAreRefusedAndChangeNothing) {
    auto handle = call("store.load", {{"path", "calmora_store.json"}});
    ASSERT_TRUE(handle.ok());
    // `depth` arrays one inside the other, read from text: building them in code would copy them
    // once per level.
    auto nested = [](int depth) { return json::parse(std::string(depth, '[') + std::string(depth, ']')); };
    const int limit = calmora::max_json_depth;
    // A call {op, args: {rid, key, value}} nests two levels above its value.
    auto store_set = [&](int value_depth) {
        // The answer is returned unchecked, because the callers expect success at one depth and
        // refusal at others.
        return call("store.set", {{"rid", handle.value()}, {"key", "k"}, {"value", nested(value_depth)}});
    };
    ASSERT_TRUE(store_set(limit - 2).ok());
    // The first depth is the smallest one refused, the second is far beyond it; both get the same
    // answer.
    for (const int depth : {limit - 1, 20000}) {
        auto answer = store_set(depth);
        ASSERT_FALSE(answer.ok()) << depth;
        // The message counts from the arguments, one level inside the call, hence limit - 1. A
        // value of limit - 2 plus the args object just fits; a value of limit - 1 is one level too
        // many.
        EXPECT_EQ(answer.error(), "invalid args: JSON nested deeper than " + std::to_string(limit - 1) + " levels");
    }
    // A break whose field nests as deep as a call allows still fits the store file.
    json definition = json{{"id", "deep"}, {"name", "Deep"}, {"extra", nested(limit - 3)}};
    // The sums agree on both sides. In the call, the call, args and definition objects add three
    // levels to limit - 3; in the file, the root object, the list and the break add three as well.
    ASSERT_TRUE(call("breaks.add", {{"definition", definition}}).ok());
    definition["extra"] = nested(limit - 2);
    EXPECT_FALSE(call("breaks.add", {{"definition", definition}}).ok());
    auto settings = call("settings.update", {{"partial", {{"workingHours", nested(limit)}}}});
    EXPECT_FALSE(settings.ok());

    m_service->save_all();
    // A second service has to read everything from disk, which shows that what the calls accepted
    // also passes the depth check on loading.
    StoreService reloaded(m_root, m_timers);
    auto again = reloaded.load("calmora_store.json");
    ASSERT_TRUE(again.ok());
    // Still the value of the one accepted set; the refused ones did not replace it.
    EXPECT_EQ(reloaded.get(*again, "k")->first, nested(limit - 2));
    EXPECT_EQ(reloaded.get(*again, "calmora_breaks_v1")->first, m_breaks->breaks());
    EXPECT_EQ(m_breaks->breaks().back()["id"], "deep");
    EXPECT_EQ(m_settings->settings()["workingHours"]["timezone"], "UTC");
}

TEST_F(ModelOperationsTest, SettingsAndBreaksAnswerTheNewStateAndTellEveryPage) {
    EXPECT_EQ(call("settings.get", json::object()).value(), m_settings->settings());

    auto settings = call("settings.update", {{"partial", {{"soundVolume", 70}}}}, "main");
    ASSERT_TRUE(settings.ok());
    EXPECT_EQ(settings.value()["soundVolume"], 70);
    EXPECT_EQ(settings.value()["workingHours"]["timezone"], "UTC");

    auto toggled = call("breaks.toggle", {{"id", "eye-rest"}}, "main");
    ASSERT_TRUE(toggled.ok());
    // Index 1 is eye-rest, the second preset. It starts enabled, so one toggle turns it off.
    EXPECT_EQ(toggled.value()[1]["enabled"], false);

    auto added = call("breaks.add", {{"definition", {{"id", "mine"}, {"name", "Mine"}}}});
    ASSERT_TRUE(added.ok());
    EXPECT_EQ(added.value().back()["id"], "mine");
    auto updated = call("breaks.update", {{"id", "mine"}, {"partial", {{"name", "Ours"}}}});
    EXPECT_EQ(updated.value().back()["name"], "Ours");
    auto deleted = call("breaks.delete", {{"id", "mine"}});
    // Four presets plus the added break made five; deleting it leaves four again.
    EXPECT_EQ(deleted.value().size(), 4u);
    EXPECT_EQ(call("breaks.list", json::object()).value(), deleted.value());

    std::vector<std::string> names;
    std::vector<json> payloads;
    // Changes to the store announce themselves too, so those events are skipped to leave the
    // model's own.
    for (const auto& [name, payload] : m_windows.events) {
        if (name == "store://change") continue;
        names.push_back(name);
        payloads.push_back(payload);
    }
    // One settings update, then toggle, add, update and delete on the breaks. Reading with
    // settings.get and breaks.list pushes nothing.
    EXPECT_EQ(names, (std::vector<std::string>{"settings-changed", "breaks-changed", "breaks-changed", "breaks-changed",
                                               "breaks-changed"}));
    ASSERT_EQ(payloads.size(), 5u);
    EXPECT_EQ(payloads.front(), (json{{"settings", settings.value()}}));
    EXPECT_EQ(payloads.back(), (json{{"breaks", deleted.value()}}));

    // No save was asked for in this test: updates to settings and breaks reach the file by
    // themselves, unlike store.set.
    EXPECT_EQ(file()["calmora_global_settings_v1"], settings.value());
    EXPECT_EQ(file()["calmora_breaks_v1"], deleted.value());
}

}  // namespace
