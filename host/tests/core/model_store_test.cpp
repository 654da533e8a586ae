// The store service (file layout, loading, saving, set-aside of unreadable files, delayed saves)
// and the KeyValueStore over it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/base/log.hpp"
#include "core/model/key_value_store.hpp"
#include "core/model/store_layout.hpp"
#include "core/model/store_service.hpp"
#include "shared/bounded_json.hpp"
#include "test_support.hpp"

namespace {

using calmora::Timer;
using calmora::TimerFactory;
using calmora::model::KeyValueStore;
using calmora::model::serialize_store;
using calmora::model::StoreChange;
using calmora::model::StoreHandle;
using calmora::model::StoreService;
using calmora::testing::EnvironmentOverride;
using calmora::testing::read_file;
using calmora::testing::TemporaryDirectory;
using calmora::testing::write_file;
using nlohmann::json;
namespace fs = std::filesystem;

// Timers that fire only when the test moves the time on. Unlike the scheduler tests' timers they
// need no clock, and they fail the test if the store ever starts a repeating timer.
class FakeTimerFactory final : public TimerFactory {
public:
    // A timer enters itself in the factory's set for as long as it lives, which is how advance()
    // finds it. The factory therefore has to outlive its timers.
    class FakeTimer final : public Timer {
    public:
        explicit FakeTimer(FakeTimerFactory& factory) : m_factory(factory) { m_factory.m_timers.insert(this); }
        ~FakeTimer() override { m_factory.m_timers.erase(this); }
        void start_repeating(std::chrono::milliseconds, std::function<void()>) override {
            ADD_FAILURE() << "the store uses one-shot timers only";
        }
        // Starting again replaces both deadline and callback, so a restarted timer waits its full
        // delay from now and the earlier deadline is forgotten.
        void start_once(std::chrono::milliseconds delay, std::function<void()> callback) override {
            m_deadline = m_factory.m_now + delay.count();
            m_callback = std::move(callback);
        }
        // The callback stays behind, but without a deadline advance() passes the timer by.
        void stop() override { m_deadline.reset(); }
        bool running() const override { return m_deadline.has_value(); }

        FakeTimerFactory& m_factory;
        // A point in the factory's own time, in milliseconds; empty while the timer is not
        // running.
        std::optional<std::int64_t> m_deadline;
        std::function<void()> m_callback;
    };

    std::unique_ptr<Timer> make_timer() override { return std::make_unique<FakeTimer>(*this); }

    // Moves the time in one jump and then fires what is due, at most once per timer. Timers that
    // fall due in the same jump fire in the order of the set, not by deadline.
    void advance(std::int64_t milliseconds) {
        m_now += milliseconds;
        // Walks a copy, because a callback may create or destroy timers and so change the set. The
        // copy holds plain pointers, so a callback must not destroy a timer that is still to be
        // visited.
        for (FakeTimer* timer : std::set<FakeTimer*>(m_timers)) {
            if (timer->m_deadline && *timer->m_deadline <= m_now) {
                // Cleared before the call, so that the callback finds the timer stopped and can
                // start it again without the new deadline being wiped.
                timer->m_deadline.reset();
                timer->m_callback();
            }
        }
    }

    // Counts from zero and has no link to the real clock.
    std::int64_t m_now = 0;
    std::set<FakeTimer*> m_timers;
};

struct LogLine {
    calmora::log::Level level;
    std::string text;
};

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink keeps a pointer to the fixture, which is why TearDown has to remove it.
        const auto keep = [this](calmora::log::Level level, const std::string& text) {
            m_log.push_back({level, text});
        };
        calmora::log::set_sink(keep);
    }
    void TearDown() override { calmora::log::set_sink({}); }

    fs::path store_file() const { return m_data / "calmora_store.json"; }

    // The file names in the data directory, so that a leftover temporary file shows up.
    std::vector<std::string> data_files() const {
        std::vector<std::string> names;
        // A missing directory gives an empty list; iterating over it would throw.
        if (fs::exists(m_data))
            for (const auto& entry : fs::directory_iterator(m_data)) names.push_back(entry.path().filename().string());
        // Directory order is not defined, so the names are sorted. A dot sorts before letters,
        // which puts temporary files ahead of the store file.
        std::sort(names.begin(), names.end());
        return names;
    }

    TemporaryDirectory m_directory{"calmora-model"};
    const fs::path m_root = m_directory.path();
    // Two levels below the temporary directory and not created here, so tests can see when the
    // store creates them.
    const fs::path m_data = m_root / "data" / "app.calmora";
    FakeTimerFactory m_timers;
    std::vector<LogLine> m_log;
};

// --- Layout ---------------------------------------------------------------------------------------

TEST(StoreLayout, WritesTheFileLayoutExactly) {
    // Keys out of order, empty containers at several depths, escapes and text beyond ASCII. The
    // last number is the largest unsigned 64-bit integer, which would be rounded if it passed
    // through a double.
    const json store = json::parse(R"({
        "zeta": {"b": 1, "a": {"y": [], "x": {}}, "\u00e9": "\u00fcn\u00efc\u00f8d\u00e9 \u2713", "Z": -3},
        "alpha": [1, 2.5, true, null, "tab\there \"q\" back\\slash \u0001", [[]], {}],
        "big": 18446744073709551615
    })");
    // Keys are sorted by byte, so "Z" comes before "a", and the accented key comes last. Empty
    // containers stay on one line. Accented text is written as plain UTF-8, while the control
    // character stays escaped. The literal is split before "c" and "d" because those letters would
    // be read as more digits of the hex escape in front of them.
    const std::string expected =
        "{\n"
        "  \"alpha\": [\n"
        "    1,\n"
        "    2.5,\n"
        "    true,\n"
        "    null,\n"
        "    \"tab\\there \\\"q\\\" back\\\\slash \\u0001\",\n"
        "    [\n"
        "      []\n"
        "    ],\n"
        "    {}\n"
        "  ],\n"
        "  \"big\": 18446744073709551615,\n"
        "  \"zeta\": {\n"
        "    \"Z\": -3,\n"
        "    \"a\": {\n"
        "      \"x\": {},\n"
        "      \"y\": []\n"
        "    },\n"
        "    \"b\": 1,\n"
        "    \"\xC3\xA9\": \"\xC3\xBCn\xC3\xAF"
        "c\xC3\xB8"
        "d\xC3\xA9 \xE2\x9C\x93\"\n"
        "  }\n"
        "}";
    auto text = serialize_store(store);
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_EQ(*text, expected);
    EXPECT_EQ(json::parse(*text), store);
    // With no members there is no line break either.
    EXPECT_EQ(*serialize_store(json::object()), "{}");
}

TEST(StoreLayout, NumbersAreWrittenAsThePageWritesThem) {
    // The texts are JSON.stringify's for the same numbers.
    struct Case {
        json number;
        const char* text;
    };
    // The rows sit around the points where the form changes: 0.000001 is written out but 1e-7 has
    // an exponent, and 1.2345678901234568e20 is written out in digits but 1e21 is not. Whole
    // fractions lose their ".0", and negative zero loses its sign.
    const Case cases[] = {
        {json(42), "42"},
        {json(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {json(0.1), "0.1"},
        {json(0.1 + 0.2), "0.30000000000000004"},
        {json(3.0), "3"},
        {json(100.0), "100"},
        {json(100000.0), "100000"},
        {json(-2.5), "-2.5"},
        {json(-0.0), "0"},
        {json(0.0001), "0.0001"},
        {json(0.000001), "0.000001"},
        {json(1.5e-7), "1.5e-7"},
        {json(1e-7), "1e-7"},
        {json(123456.789), "123456.789"},
        {json(1.2345678901234568e20), "123456789012345680000"},
        {json(1e21), "1e+21"},
        {json(1.5e300), "1.5e+300"},
        {json(-1.5e300), "-1.5e+300"},
        {json(5e-324), "5e-324"},
        {json(1.7976931348623157e308), "1.7976931348623157e+308"},
    };
    for (const auto& c : cases) {
        auto text = serialize_store(json{{"n", c.number}});
        ASSERT_TRUE(text.ok()) << text.error();
        EXPECT_EQ(*text, std::string("{\n  \"n\": ") + c.text + "\n}");
        // Read back, the number has the same value.
        const json back = json::parse(*text)["n"];
        // Compared as doubles, because 3.0 is written as "3" and comes back as an integer.
        EXPECT_EQ(back.get<double>(), c.number.get<double>()) << c.text;
        // Integers are compared exactly as well: above 2^53 neighbouring integers can turn into
        // the same double, which would hide a wrong digit.
        if (c.number.is_number_integer()) {
            EXPECT_EQ(back, c.number) << c.text;
        }
    }
}

TEST(StoreLayout, FilesWrittenInTheEarlierNumberFormReadTheSame) {
    // Earlier files wrote whole fractions with ".0" and exponents without a sign.
    const json earlier = json::parse(R"({"a": 100.0, "b": 1e21, "c": 1e-7, "d": -0.0})");
    const json now = json::parse(*serialize_store(earlier));
    // Values are compared, not types: 100.0 is a fraction in the earlier text and an integer once
    // it has been rewritten.
    for (const char* key : {"a", "b", "c", "d"}) EXPECT_EQ(now[key].get<double>(), earlier[key].get<double>()) << key;
}

TEST(StoreLayout, ValuesWithoutJsonFormFailToSerialize) {
    // A sequence cut short, a byte that UTF-8 does not use, here in a key, an encoded surrogate,
    // and two numbers JSON has no form for. The library's own dump writes NaN and infinity as
    // null, so failing here keeps a number from quietly turning into null.
    const json cases[] = {
        json{{"text", std::string("bad \xC3")}},
        json{{std::string("key \xFF"), 1}},
        json{{"surrogate", std::string("\xED\xA0\x80")}},
        json{{"nan", std::nan("")}},
        json{{"inf", std::numeric_limits<double>::infinity()}},
    };
    for (const auto& value : cases) {
        auto text = serialize_store(value);
        ASSERT_FALSE(text.ok());
        // The fixed beginning is checked; what follows depends on the cause.
        EXPECT_EQ(text.error().rfind("Failed to serialize store.", 0), 0u) << text.error();
    }
}

// --- Loading and saving ---------------------------------------------------------------------------

TEST_F(StoreTest, FirstSaveCreatesTheDirectoriesAndTheFile) {
    StoreService service(m_data, m_timers);
    // Opening a store that has no file yet succeeds and leaves the disk alone; the directory is
    // still missing after the read below.
    auto handle = service.load("calmora_store.json");
    ASSERT_TRUE(handle.ok()) << handle.error();
    auto missing = service.get(*handle, "calmora_breaks_v1");
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(*missing, (std::pair<json, bool>{nullptr, false}));
    EXPECT_FALSE(fs::exists(m_data));

    ASSERT_TRUE(service.set(*handle, "k", json{{"b", 2}, {"a", 1}}).ok());
    // Both missing directory levels are made here, at the first write.
    ASSERT_TRUE(service.save(*handle).ok());
    EXPECT_EQ(read_file(store_file()), "{\n  \"k\": {\n    \"a\": 1,\n    \"b\": 2\n  }\n}");
    // The save leaves no temporary file next to the store.
    EXPECT_EQ(data_files(), std::vector<std::string>{"calmora_store.json"});
    EXPECT_TRUE(m_log.empty());
}

TEST_F(StoreTest, EveryCallerGetsTheSameStoreAndTheFileIsReadOnce) {
    write_file(store_file(), R"({"k": "on disk"})");
    StoreService service(m_data, m_timers);
    auto first = service.load("calmora_store.json");
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(service.set(*first, "k", "in memory").ok());
    // Changes the file behind the service's back. Had one of the loads below read it again, the
    // value at the end would be "changed on disk".
    write_file(store_file(), R"({"k": "changed on disk"})");

    // The bare name, the same with a leading dot, and the absolute path all lead to one file and
    // so to one handle.
    for (const std::string& path :
         std::vector<std::string>{"calmora_store.json", "./calmora_store.json", store_file().string()}) {
        auto again = service.load(path);
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(*again, *first) << path;
    }
    EXPECT_EQ(service.get(*first, "k")->first, "in memory");

    // A different name is a different store with its own handle, and its file does not have to
    // exist.
    auto other = service.load("other.json");
    ASSERT_TRUE(other.ok());
    EXPECT_NE(*other, *first);
}

TEST_F(StoreTest, RelativePathsNeedTheDataDirectory) {
    // With an empty data directory there is nothing to resolve a bare name against, so it is
    // refused, while an absolute path needs no base and works as usual.
    StoreService service(fs::path(), m_timers);
    EXPECT_FALSE(service.load("calmora_store.json").ok());
    auto absolute = service.load((m_root / "elsewhere.json").string());
    ASSERT_TRUE(absolute.ok());
    ASSERT_TRUE(service.set(*absolute, "k", 1).ok());
    ASSERT_TRUE(service.save(*absolute).ok());
    EXPECT_EQ(read_file(m_root / "elsewhere.json"), "{\n  \"k\": 1\n}");
}

TEST_F(StoreTest, UnloadableFilesAreSetAsideBeforeTheFirstSave) {
    // Valid JSON that is not an object, a file cut off in the middle, binary data, a lone number,
    // and text that is not UTF-8. The binary one is given a length because it begins with a NUL
    // and would otherwise be an empty string.
    const std::string contents[] = {
        "[1, 2, 3]",
        "{\"calmora_breaks_v1\": [{\"id\": \"water",
        std::string("\x00\x01\xFF\xFE binary\x89PNG", 16),
        "42",
        "{\"bad utf-8\": \"\xC3\x28\"}",
    };
    for (const auto& content : contents) {
        fs::remove_all(m_data);
        m_log.clear();
        write_file(store_file(), content);
        StoreService service(m_data, m_timers);
        auto handle = service.load("calmora_store.json");
        ASSERT_TRUE(handle.ok());
        // The store opens empty; the unreadable content is not reported as an error to the caller.
        EXPECT_FALSE(service.get(*handle, "calmora_breaks_v1")->second);
        EXPECT_EQ(read_file(store_file()), content) << "untouched until the next save";
        EXPECT_TRUE(m_log.empty());

        // The set itself does not touch the old file; the save after it moves the file aside and
        // then writes the new one.
        ASSERT_TRUE(service.set(*handle, "k", true).ok());
        ASSERT_TRUE(service.save(*handle).ok());
        EXPECT_EQ(read_file(store_file()), "{\n  \"k\": true\n}");

        const auto files = data_files();
        ASSERT_EQ(files.size(), 2u);
        // Picks whichever of the two names is not the store file, without relying on how they
        // sort.
        const std::string aside = files[0] == "calmora_store.json" ? files[1] : files[0];
        // The store file's name, then "corrupt-", eight digits, a T, six digits and a Z.
        EXPECT_TRUE(std::regex_match(aside, std::regex(R"(calmora_store\.json\.corrupt-\d{8}T\d{6}Z)"))) << aside;
        EXPECT_EQ(read_file(m_data / aside), content);

        // One warning for the whole move, naming both the old and the new path so that the user
        // can find the file.
        ASSERT_EQ(m_log.size(), 1u);
        EXPECT_EQ(m_log[0].level, calmora::log::Level::warning);
        EXPECT_NE(m_log[0].text.find(store_file().string()), std::string::npos) << m_log[0].text;
        EXPECT_NE(m_log[0].text.find((m_data / aside).string()), std::string::npos) << m_log[0].text;

        // Only once: the next save simply replaces the file.
        ASSERT_TRUE(service.save(*handle).ok());
        EXPECT_EQ(data_files().size(), 2u);
        EXPECT_EQ(m_log.size(), 1u);
    }
}

TEST_F(StoreTest, AnEarlierSetAsideFileIsNeverReplaced) {
    // Unreadable files found at several starts, all within one second: each keeps its bytes.
    const std::string contents[] = {"first {", "second [", "third \""};
    // Each round overwrites the file the last service saved and starts a new service, which again
    // finds something unreadable. No value is set: a save without changes sets the file aside too.
    for (const auto& content : contents) {
        write_file(store_file(), content);
        StoreService service(m_data, m_timers);
        auto handle = service.load("calmora_store.json");
        ASSERT_TRUE(handle.ok());
        ASSERT_TRUE(service.save(*handle).ok());
    }
    // Contents are collected, not names, because a time stamp in seconds can be the same for all
    // three. Three different texts in the set prove that none was written over.
    std::set<std::string> kept;
    for (const auto& name : data_files())
        if (name != "calmora_store.json") kept.insert(read_file(m_data / name));
    EXPECT_EQ(kept, (std::set<std::string>{"first {", "second [", "third \""}));
}

TEST_F(StoreTest, TemporaryFilesOfEndedSavesAreRemovedAtLoad) {
    // A process that is certainly gone: a child that has been waited for.
    const pid_t ended = fork();
    // The child leaves with _exit, which skips exit handlers and stream buffers inherited from the
    // test program.
    if (ended == 0) _exit(0);
    ASSERT_GT(ended, 0);
    // Until it has been waited for, an ended child still occupies its process id and could pass
    // for a running one.
    waitpid(ended, nullptr, 0);
    const std::string of_ended = ".calmora_store.json.tmp-" + std::to_string(ended) + "-0";
    // The parent of the test program serves as a process that is still running.
    const std::string of_running = ".calmora_store.json.tmp-" + std::to_string(getppid()) + "-0";
    // Left by an ended process as well, but for a different store, so loading this one must not
    // remove it.
    const std::string other = ".other.json.tmp-" + std::to_string(ended) + "-0";
    for (const auto& name : {of_ended, of_running, other}) write_file(m_data / name, "{");
    write_file(store_file(), "{}");

    StoreService service(m_data, m_timers);
    ASSERT_TRUE(service.load("calmora_store.json").ok());
    // Just the ended process's file for this store is gone. The two dot files sort ahead of the
    // store file.
    EXPECT_EQ(data_files(), (std::vector<std::string>{of_running, other, "calmora_store.json"}));
}

TEST_F(StoreTest, AFailedSaveKeepsTheValuesForTheNextSave) {
    // A regular file where the data directory should be: the directory cannot be created.
    write_file(m_data, "not a directory");
    // The path goes through a regular file, so creating the directory fails for any user, root
    // included, which a test based on permissions could not promise.
    StoreService service(m_data / "nested", m_timers);
    auto handle = service.load("calmora_store.json");
    // Opening still works; the trouble first shows when saving.
    ASSERT_TRUE(handle.ok());
    ASSERT_TRUE(service.set(*handle, "k", 1).ok());
    auto saved = service.save(*handle);
    ASSERT_FALSE(saved.ok());
    // The first letter is left out, so the check accepts "Not a directory" and "not a directory"
    // alike.
    EXPECT_NE(saved.error().find("ot a directory"), std::string::npos) << saved.error();

    fs::remove(m_data);
    // The value is not set again: it stayed in memory through the failed save.
    ASSERT_TRUE(service.save(*handle).ok());
    EXPECT_EQ(read_file(m_data / "nested" / "calmora_store.json"), "{\n  \"k\": 1\n}");
}

TEST_F(StoreTest, AValueWithoutJsonFormFailsTheSaveAndLeavesTheFile) {
    StoreService service(m_data, m_timers);
    auto handle = service.load("calmora_store.json");
    ASSERT_TRUE(service.set(*handle, "k", 1).ok());
    ASSERT_TRUE(service.save(*handle).ok());
    // Setting accepts the text, since its bytes are not checked until the store is turned into
    // JSON.
    ASSERT_TRUE(service.set(*handle, "bad", std::string("\xFF")).ok());
    auto saved = service.save(*handle);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().rfind("Failed to serialize store.", 0), 0u);
    // The earlier content is still complete. One value that cannot be written holds back the whole
    // save, including the good value beside it, and no temporary file remains.
    EXPECT_EQ(read_file(store_file()), "{\n  \"k\": 1\n}");
    EXPECT_EQ(data_files(), std::vector<std::string>{"calmora_store.json"});
}

TEST_F(StoreTest, DelayedSaveWaitsForTheLastChangeAndAnExplicitSaveCancelsIt) {
    StoreService service(m_data, m_timers);
    auto handle = service.load("calmora_store.json");
    ASSERT_TRUE(handle.ok());

    // Counted from the first change: the second comes at 60 ms, nothing is written at 120 and the
    // file is there at 160. A delay kept from the first change would have ended before 120,
    // because the wait turns out to be more than 60 and at most 100 ms.
    ASSERT_TRUE(service.set(*handle, "k", 1).ok());
    m_timers.advance(60);
    ASSERT_TRUE(service.set(*handle, "k", 2).ok());
    m_timers.advance(60);
    EXPECT_FALSE(fs::exists(store_file())) << "the second change restarted the delay";
    m_timers.advance(40);
    EXPECT_EQ(read_file(store_file()), "{\n  \"k\": 2\n}");

    // set, explicit save, then an outside edit: a cancelled delayed save must not rewrite it.
    ASSERT_TRUE(service.set(*handle, "k", 3).ok());
    ASSERT_TRUE(service.save(*handle).ok());
    write_file(store_file(), "edited");
    // Far beyond the delay, so a save still pending would fire here and overwrite the outside
    // edit.
    m_timers.advance(1000);
    EXPECT_EQ(read_file(store_file()), "edited");
}

TEST_F(StoreTest, SaveAllWritesPendingChangesAndGoesOnAfterAFailure) {
    write_file(m_root / "blocker", "a file, not a directory");
    StoreService service(m_data, m_timers);
    // The store that cannot be saved is opened first. Its path leads through a regular file, which
    // fails the save but not the load.
    auto failing = service.load((m_root / "blocker" / "store.json").string());
    auto handle = service.load("calmora_store.json");
    ASSERT_TRUE(failing.ok() && handle.ok());
    ASSERT_TRUE(service.set(*failing, "k", 1).ok());
    ASSERT_TRUE(service.set(*handle, "calmora_global_settings_v1", json{{"soundVolume", 80}}).ok());

    service.save_all();  // quitting right after the write, before the delayed save

    EXPECT_EQ(read_file(store_file()), "{\n  \"calmora_global_settings_v1\": {\n    \"soundVolume\": 80\n  }\n}");
    // One message, for the store that failed; the other one was written without a word.
    ASSERT_EQ(m_log.size(), 1u);
    // A failure here is an error, while a failed delayed save is logged as a warning.
    EXPECT_EQ(m_log[0].level, calmora::log::Level::error);
    EXPECT_EQ(m_log[0].text.rfind("failed to save store " + (m_root / "blocker" / "store.json").string(), 0), 0u)
        << m_log[0].text;
}

// During a pause the delayed save is the state's only write: its failures are seen, once per run.
TEST_F(StoreTest, FailingDelayedSavesWarnOncePerRunOfFailures) {
    const fs::path blocker = m_root / "blocker";
    write_file(blocker, "a file, not a directory");
    StoreService service(m_data, m_timers);
    auto handle = service.load((blocker / "store.json").string());
    ASSERT_TRUE(handle.ok());
    // Counts warnings alone, over everything logged since the test began.
    const auto warnings = [&] {
        return std::count_if(m_log.begin(), m_log.end(),
                             [](const LogLine& line) { return line.level == calmora::log::Level::warning; });
    };

    // Each round makes one change and waits beyond the delay, so three delayed saves fail in a row
    // and yield one warning.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(service.set(*handle, "k", i).ok());
        m_timers.advance(1000);
    }
    ASSERT_EQ(warnings(), 1);
    EXPECT_EQ(m_log.back().text.rfind("store file " + (blocker / "store.json").string() + " could not be saved", 0), 0u)
        << m_log.back().text;

    // A write that works ends the run; the next failure warns again.
    fs::remove(blocker);
    // With a directory in place of the regular file, the same store path can be written.
    fs::create_directory(blocker);
    ASSERT_TRUE(service.set(*handle, "k", 3).ok());
    m_timers.advance(1000);
    EXPECT_EQ(read_file(blocker / "store.json"), "{\n  \"k\": 3\n}");
    EXPECT_EQ(warnings(), 1);
    // Removes the directory with the store file in it, then puts the regular file back to make
    // saving fail once more.
    fs::remove_all(blocker);
    write_file(blocker, "a file again");
    ASSERT_TRUE(service.set(*handle, "k", 4).ok());
    m_timers.advance(1000);
    // The successful save in between ended the first run of failures, so this one is reported
    // anew.
    EXPECT_EQ(warnings(), 2);
}

TEST_F(StoreTest, EverySetIsAnnounced) {
    StoreService service(m_data, m_timers);
    auto handle = service.load("calmora_store.json");
    std::vector<StoreChange> changes;
    service.changed.subscribe([&](const StoreChange& change) { changes.push_back(change); });
    ASSERT_TRUE(service.set(*handle, "k", json::array({1})).ok());
    // Null is a value like any other here and does not remove the key.
    ASSERT_TRUE(service.set(*handle, "k", nullptr).ok());
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].path, store_file().string());
    EXPECT_EQ(changes[0].resource_id, *handle);
    EXPECT_EQ(changes[0].key, "k");
    EXPECT_EQ(changes[0].value, json::array({1}));
    EXPECT_TRUE(changes[0].exists);
    EXPECT_EQ(changes[1].value, nullptr);
    EXPECT_TRUE(changes[1].exists) << "a key set to null still exists";
}

TEST(StoreDataDirectory, FollowsTheEnvironment) {
    struct Case {
        const char* data_home;
        const char* home;
        const char* expected;
    };
    // A data home that is relative, empty or unset is passed over in favour of .local/share below
    // the home directory. If the home directory is unset or relative too, the result is an empty
    // path, and with that the service refuses bare store names.
    const Case cases[] = {
        {"/x/data", "/home/u", "/x/data/app.id"},
        {"relative/data", "/home/u", "/home/u/.local/share/app.id"},
        {"", "/home/u", "/home/u/.local/share/app.id"},
        {nullptr, "/home/u", "/home/u/.local/share/app.id"},
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
    };
    for (const auto& c : cases) {
        // A null pointer stands for a variable that is not set, which is a different case from one
        // set to an empty text.
        EnvironmentOverride data_home("XDG_DATA_HOME", c.data_home);
        EnvironmentOverride home("HOME", c.home);
        EXPECT_EQ(calmora::model::application_data_directory("app.id"), fs::path(c.expected))
            << (c.data_home ? c.data_home : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}

// --- Hostile files and values -------------------------------------------------------------------

// `depth` arrays one inside the other around a 1, as JSON text: "[[1]]" is two deep.
std::string nested_arrays(int depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); }

TEST_F(StoreTest, DeeplyNestedFilesAreSetAsideLikeAnyUnloadableFile) {
    const int limit = calmora::max_json_depth;
    struct Case {
        std::string content;
        bool loads;
    };
    // The file's own object is one level, so a value of limit - 1 fills the limit exactly and a
    // value of limit goes one over. The third file has a harmless list ahead of the deep value,
    // and the last one opens a million arrays and closes none.
    const Case cases[] = {
        {"{\"k\": " + nested_arrays(limit - 1) + "}", true},
        {"{\"k\": " + nested_arrays(limit) + "}", false},
        {"{\"calmora_breaks_v1\": [], \"deep\": " + nested_arrays(20000) + "}", false},
        {nested_arrays(20000), false},
        {std::string(1000000, '['), false},
    };
    for (const auto& c : cases) {
        // The beginning of the content is enough to name the case; the longest one would put a
        // million characters into a failure message.
        const std::string shown = c.content.substr(0, 40);
        fs::remove_all(m_data);
        m_log.clear();
        write_file(store_file(), c.content);
        StoreService service(m_data, m_timers);
        auto handle = service.load("calmora_store.json");
        ASSERT_TRUE(handle.ok()) << shown;
        EXPECT_EQ(service.get(*handle, "k")->second, c.loads) << shown;
        // For the third file this shows that nothing is kept from a file that fails: the list
        // before the deep value is not loaded either.
        EXPECT_FALSE(service.get(*handle, "calmora_breaks_v1")->second) << shown;

        ASSERT_TRUE(service.set(*handle, "calmora_global_settings_v1", json{{"soundVolume", 80}}).ok());
        ASSERT_TRUE(service.save(*handle).ok()) << shown;
        EXPECT_EQ(json::parse(read_file(store_file()))["calmora_global_settings_v1"], (json{{"soundVolume", 80}}));
        // The file that just fits behaves like an ordinary one: no message, and nothing beside the
        // store file.
        if (c.loads) {
            EXPECT_TRUE(m_log.empty()) << shown;
            EXPECT_EQ(data_files().size(), 1u) << shown;
            continue;
        }
        // Set aside whole, as any file that fails to load.
        const auto files = data_files();
        ASSERT_EQ(files.size(), 2u) << shown;
        // The complete original, although reading it was given up at the depth limit.
        EXPECT_EQ(read_file(m_data / (files[0] == "calmora_store.json" ? files[1] : files[0])), c.content);
        // Named as soon as it is found, and again when it is moved.
        ASSERT_EQ(m_log.size(), 2u) << shown;
        EXPECT_EQ(m_log[0].level, calmora::log::Level::warning);
        EXPECT_EQ(m_log[0].text, "store file " + store_file().string() + " cannot be loaded: JSON nested deeper than " +
                                     std::to_string(limit) + " levels; it will be set aside and the defaults apply");
        EXPECT_NE(m_log[1].text.find("it was moved to"), std::string::npos) << m_log[1].text;
    }
}

TEST_F(StoreTest, ValuesTooDeepToReadBackAreRefusedAndTheRestIsSaved) {
    StoreService service(m_data, m_timers);
    auto handle = service.load("calmora_store.json");
    ASSERT_TRUE(handle.ok());
    ASSERT_TRUE(service.set(*handle, "kept", json{{"a", 1}}).ok());
    const int limit = calmora::max_json_depth;
    // The file's object is one level: a value may nest one level less than the file.
    const json deepest = json::parse(nested_arrays(limit - 1));
    ASSERT_TRUE(service.set(*handle, "deepest", deepest).ok());
    // One level too many, and far too many; both are refused when set, not later when saving.
    for (const int depth : {limit, 4000}) {
        auto set = service.set(*handle, "deep", json::parse(nested_arrays(depth)));
        ASSERT_FALSE(set.ok()) << depth;
        // The message gives the limit for a value, one less than for the file, since the store's
        // own object takes up a level.
        EXPECT_EQ(set.error(), "the value of deep is JSON nested deeper than " + std::to_string(limit - 1) + " levels");
    }
    // The refused values did not enter the store, so they do not stand in the way of saving the
    // others.
    ASSERT_TRUE(service.save(*handle).ok());
    const std::string written = read_file(store_file());
    // Indentation grows with depth; at the limit the file stays small.
    EXPECT_LT(written.size(), 10000u);
    EXPECT_EQ(json::parse(written), (json{{"kept", {{"a", 1}}}, {"deepest", deepest}}));

    // A new service reads the deepest allowed value from disk, so what can be set can also be
    // loaded.
    StoreService again(m_data, m_timers);
    auto reloaded = again.load("calmora_store.json");
    ASSERT_TRUE(reloaded.ok());
    EXPECT_EQ(again.get(*reloaded, "deepest")->first, deepest);
    EXPECT_TRUE(m_log.empty());

    // What the store would never hold is not written either.
    auto text = serialize_store(json{{"deep", json::parse(nested_arrays(limit))}});
    // The serializer checks depth on its own: the value of limit levels plus the object around it
    // is one over. It measures the store as a whole, so its message names the limit itself and not
    // limit - 1.
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error(),
              "Failed to serialize store. a value is JSON nested deeper than " + std::to_string(limit) + " levels");
}

TEST_F(StoreTest, APathWithANulIsRefused) {
    StoreService service(m_data, m_timers);
    // The length of 20 covers the 18 characters of the name, the NUL and the x. System calls read
    // a path up to the first NUL, so without the refusal this would open the ordinary store file.
    auto refused = service.load(std::string("calmora_store.json\0x", 20));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "a store path cannot contain NUL");
}

TEST_F(StoreTest, NewFoldersAndFilesAreForTheUserAloneExistingOnesKeepTheirModes) {
    // This mask alone would give new directories 0755 and new files 0644, so the stricter modes
    // below must come from the store. The mask belongs to the whole process and is put back at the
    // end.
    const mode_t previous_mask = ::umask(022);
    auto mode_of = [](const fs::path& path) {
        struct stat status = {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
        // Drops the file type and keeps the permission bits, so the result can be compared with an
        // octal mode.
        return status.st_mode & 07777;
    };
    {
        StoreService service(m_data, m_timers);
        auto handle = service.load("calmora_store.json");
        ASSERT_TRUE(service.set(*handle, "k", 1).ok());
        ASSERT_TRUE(service.save(*handle).ok());
        EXPECT_EQ(mode_of(m_data), 0700u);
        EXPECT_EQ(mode_of(m_data.parent_path()), 0700u) << "every level the store creates";
        EXPECT_EQ(mode_of(store_file()), 0600u);
    }
    // A folder and a file made before, or chosen by the user, stay as they are.
    ASSERT_EQ(::chmod(m_data.c_str(), 0750), 0);
    // Neither the directory nor the file now has the mode the store would choose, so a save that
    // applied its own modes would show.
    ASSERT_EQ(::chmod(store_file().c_str(), 0640), 0);
    {
        // A new service, so nothing remembered from creating the files can play a part.
        StoreService service(m_data, m_timers);
        auto handle = service.load("calmora_store.json");
        ASSERT_TRUE(service.set(*handle, "k", 2).ok());
        ASSERT_TRUE(service.save(*handle).ok());
    }
    // The content did change, so the modes below belong to a file that was really saved again.
    EXPECT_EQ(read_file(store_file()), "{\n  \"k\": 2\n}");
    EXPECT_EQ(mode_of(m_data), 0750u);
    EXPECT_EQ(mode_of(store_file()), 0640u);
    ::umask(previous_mask);
}

// --- KeyValueStore --------------------------------------------------------------------------------

TEST_F(StoreTest, ReadValueGivesNullForNothingUsable) {
    StoreService service(m_data, m_timers);
    const StoreHandle handle = *service.load("calmora_store.json");
    struct Case {
        json stored;
        bool usable;
    };
    // Unusable are the values a script counts as false: false, zero in either number form, the
    // empty text and null. Empty lists and objects are usable.
    const Case cases[] = {
        {false, false},         {0, false}, {0.0, false}, {"", false},           {nullptr, false},
        {true, true},           {1, true},  {"x", true},  {json::array(), true}, {json::object(), true},
        {json{{"a", 0}}, true},
    };
    KeyValueStore values(service);
    for (const auto& c : cases) {
        // Written through the service and read through KeyValueStore: both reach the same store.
        ASSERT_TRUE(service.set(handle, "k", c.stored).ok());
        EXPECT_EQ(values.read_value("k"), c.usable ? c.stored : json(nullptr)) << c.stored.dump();
    }
    EXPECT_EQ(values.read_value("never written"), nullptr);
    // Finding nothing usable is an ordinary result and is not logged.
    EXPECT_TRUE(m_log.empty());
}

TEST_F(StoreTest, WriteValueSavesAtOnceAndNeverFailsOutward) {
    {
        StoreService service(m_data, m_timers);
        KeyValueStore values(service);
        // The file is there right after the call, with no time moved on, so the write did not wait
        // for the delayed save.
        values.write_value("calmora_breaks_v1", json::array());
        EXPECT_EQ(read_file(store_file()), "{\n  \"calmora_breaks_v1\": []\n}");
    }

    // A data directory that cannot be created: the write is logged and stays in memory.
    write_file(m_root / "blocker", "file");
    StoreService service(m_root / "blocker" / "app", m_timers);
    KeyValueStore values(service);
    // The call has no result to check; a failed save shows only in the log.
    values.write_value("k", "v");
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].level, calmora::log::Level::error);
    EXPECT_EQ(m_log[0].text.rfind("[KeyValueStore] write error: ", 0), 0u) << m_log[0].text;
    // The value can still be read in this session although it did not reach the disk.
    EXPECT_EQ(values.read_value("k"), "v");
}

TEST_F(StoreTest, AFailedLoadIsLoggedOnEveryUse) {
    // With an empty data directory the store's bare file name cannot be resolved, so opening it
    // fails.
    StoreService service(fs::path(), m_timers);
    KeyValueStore values(service);
    EXPECT_EQ(values.read_value("k"), nullptr);
    values.write_value("k", 1);
    // One message per use: the failure of the read is not remembered, and the write tries to open
    // the store again and reports for itself.
    ASSERT_EQ(m_log.size(), 2u);
    EXPECT_EQ(m_log[0].text.rfind("[KeyValueStore] read error: ", 0), 0u) << m_log[0].text;
    EXPECT_EQ(m_log[1].text.rfind("[KeyValueStore] write error: ", 0), 0u) << m_log[1].text;
}

}  // namespace
