#pragma once
// Shared ground of the scheduler tests: a clock and timers that the test moves by hand, fakes of
// the services the Scheduler talks to, and the real model over a store file in a temporary
// directory.

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "core/base/log.hpp"
#include "core/model/break_store.hpp"
#include "core/model/key_value_store.hpp"
#include "core/model/settings_store.hpp"
#include "core/model/store_service.hpp"
#include "core/scheduler/scheduler.hpp"
#include "test_support.hpp"

namespace calmora::scheduler::testing {

using nlohmann::json;

// The wall clock is set by hand (a jump moves it alone); time passing moves both clocks.
class FakeClock final : public Clock {
public:
    Instant now() const override { return m_now; }
    std::int64_t monotonic() const override { return m_monotonic; }
    void set(Instant now) { m_now = now; }
    void pass(Instant milliseconds) {
        m_now += milliseconds;
        m_monotonic += milliseconds;
    }

private:
    Instant m_now = 0;
    std::int64_t m_monotonic = 0;
};

// Timers that fire only when the test lets time pass. Like the main loop's timers they run on
// monotonic time, so setting the wall clock back does not hold them up.
class FakeTimers final : public TimerFactory {
public:
    explicit FakeTimers(FakeClock& clock) : m_clock(clock) {}

    std::unique_ptr<Timer> make_timer() override {
        auto state = std::make_shared<State>();
        m_states.push_back(state);
        return std::make_unique<FakeTimer>(*this, state);
    }

    // Lets `milliseconds` pass, firing every timer that falls due on the way, in time order; the
    // wall clock moves along.
    void advance(Instant milliseconds) {
        const Instant target = m_monotonic + milliseconds;
        for (;;) {
            std::shared_ptr<State> next;
            for (auto& weak : m_states) {
                auto state = weak.lock();
                if (!state || !state->running || state->due > target) continue;
                if (!next || state->due < next->due || (state->due == next->due && state->order < next->order))
                    next = state;
            }
            if (!next) break;
            pass(next->due);
            if (next->repeating) {
                next->due += next->period + repeating_lateness;
                next->order = ++m_sequence;
            } else {
                next->running = false;
            }
            auto callback = next->callback;
            callback();
        }
        pass(target);
    }

    // Each run of a repeating timer comes this much later than its period after the one before,
    // as the main loop's repeating timers do on a busy machine.
    Instant repeating_lateness = 0;

    // How many running timers have this period (the tick: 1,000 ms, the idle check: 5,000 ms).
    int running_with_period(Instant period) const {
        int count = 0;
        for (auto& weak : m_states)
            if (auto state = weak.lock(); state && state->running && state->period == period) ++count;
        return count;
    }

private:
    struct State {
        bool running = false;
        bool repeating = false;
        Instant period = 0;
        Instant due = 0;  // monotonic
        std::uint64_t order = 0;
        std::function<void()> callback;
    };

    class FakeTimer final : public Timer {
    public:
        FakeTimer(FakeTimers& owner, std::shared_ptr<State> state) : m_owner(owner), m_state(std::move(state)) {}
        ~FakeTimer() override { stop(); }
        void start_repeating(std::chrono::milliseconds period, std::function<void()> callback) override {
            start(period.count(), std::move(callback), true);
        }
        void start_once(std::chrono::milliseconds delay, std::function<void()> callback) override {
            start(delay.count(), std::move(callback), false);
        }
        void stop() override { m_state->running = false; }
        bool running() const override { return m_state->running; }

    private:
        void start(Instant period, std::function<void()> callback, bool repeating) {
            m_state->running = true;
            m_state->repeating = repeating;
            m_state->period = period;
            m_state->due = m_owner.m_monotonic + period;
            m_state->order = ++m_owner.m_sequence;
            m_state->callback = std::move(callback);
        }
        FakeTimers& m_owner;
        std::shared_ptr<State> m_state;
    };

    void pass(Instant monotonic) {
        m_clock.pass(monotonic - m_monotonic);
        m_monotonic = monotonic;
    }

    FakeClock& m_clock;
    std::vector<std::weak_ptr<State>> m_states;
    std::uint64_t m_sequence = 0;
    Instant m_monotonic = 0;
};

class FakeWindowService final : public windows::WindowService {
public:
    struct Created {
        std::string label;
        windows::WindowOptions options;
    };
    int preparations = 0;

    void create_window(const std::string& label, const windows::WindowOptions& options) override {
        created.push_back({label, options});
        if (open.count(label)) close(label);  // replaced: the earlier window of the label goes first
        if (failing_labels.count(label)) {
            // How the core's window service reports a window the server could not make.
            window_events.emit({label, windows::WindowEventKind::destroyed, "no such monitor"});
            return;
        }
        open.insert(label);
        if (options.visible) visible.insert(label);
        // The window server reports a window made (and so on screen) unless it has not got to it.
        if (shows_windows) window_events.emit({label, windows::WindowEventKind::created});
    }
    bool exists(const std::string& label) const override { return open.count(label) != 0; }
    bool is_visible(const std::string& label) const override { return exists(label) && visible.count(label) != 0; }
    // Showing a window that fails to appear reports it destroyed, as the core's service does.
    void show(const std::string& label) override {
        if (!exists(label)) return;
        actions.push_back("show " + label);
        if (failing_shows.count(label)) {
            destroy(label);
            return;
        }
        visible.insert(label);
    }
    void hide(const std::string& label) override {
        if (!exists(label)) return;
        actions.push_back("hide " + label);
        visible.erase(label);
    }
    void focus(const std::string& label) override {
        if (exists(label)) actions.push_back("focus " + label);
    }
    void move(const std::string& label, int x, int y) override {
        if (exists(label)) actions.push_back("move " + label + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void prepare_for_windows() override { ++preparations; }
    // Like the window server, a closed window may be confirmed later (`confirm_closes`); until
    // then the label is free for a new window.
    void close(const std::string& label) override {
        closed.push_back(label);
        if (!confirm_closes_later) {
            destroy(label);
            return;
        }
        visible.erase(label);
        if (open.erase(label) != 0) unconfirmed_closes.push_back(label);
    }
    void confirm_closes() {
        auto labels = std::move(unconfirmed_closes);
        unconfirmed_closes.clear();
        for (const auto& label : labels) window_events.emit({label, windows::WindowEventKind::destroyed});
    }

    void list_monitors(std::function<void(std::optional<std::vector<windows::Monitor>>)> done) override {
        if (defer_listing) {
            pending_listing = std::move(done);
            return;
        }
        done(monitors);
    }

    void emit_to_all(windows::PageEvent event, const nlohmann::json& payload) override {
        events.push_back({std::string(name_of(event)), payload});
    }
    void emit_to(const std::string&, windows::PageEvent event, const nlohmann::json& payload) override {
        events.push_back({std::string(name_of(event)), payload});
    }

    // The save dialog answers with `save_path` (nothing: cancelled) and notes what it was asked.
    void choose_save_path(const std::string& parent_label, const std::string& title, const std::string& suggested_name,
                          std::function<void(std::optional<std::string>)> done) override {
        save_dialogs.push_back(parent_label + " " + title + " " + suggested_name);
        done(save_path);
    }
    std::optional<std::string> save_path;
    std::vector<std::string> save_dialogs;

    // The window goes away, as when its page closes it or it is killed.
    void destroy(const std::string& label) {
        visible.erase(label);
        if (open.erase(label) == 0) return;
        window_events.emit({label, windows::WindowEventKind::destroyed});
    }
    std::vector<std::string> open_labels() const { return {open.begin(), open.end()}; }

    std::optional<std::vector<windows::Monitor>> monitors = std::vector<windows::Monitor>{};
    bool defer_listing = false;
    std::function<void(std::optional<std::vector<windows::Monitor>>)> pending_listing;
    std::set<std::string> failing_labels;
    std::set<std::string> failing_shows;
    bool shows_windows = true;
    bool confirm_closes_later = false;
    std::vector<std::string> unconfirmed_closes;

    std::vector<Created> created;
    std::vector<std::string> closed;
    // "show L", "hide L", "focus L", "move L X,Y", in order.
    std::vector<std::string> actions;
    std::vector<std::pair<std::string, json>> events;

private:
    std::set<std::string> open;
    std::set<std::string> visible;
};

class FakeAudio final : public sound::AudioService {
public:
    void play_sound() override { ++plays; }
    int plays = 0;
};

class FakeNotifier final : public system::Notifier {
public:
    void notify(const std::string& title, const std::string& body, std::function<void(Status)> done) override {
        posted.push_back({title, body});
        if (done) done(failure ? Status(Error{*failure}) : ok_status());
    }
    void notify_with_action(const std::string& title, const std::string& body, Action action,
                            std::function<void(Status)> done) override {
        actions.push_back(action);
        notify(title, body, std::move(done));
    }
    // The action of every notice that offered one, in order.
    std::vector<Action> actions;
    std::vector<std::pair<std::string, std::string>> posted;
    std::optional<std::string> failure;
};

class FakeBusyWatch final : public system::BusyWatch {
public:
    void set_watching(bool on) override {
        watching = on;
        ++switches;
    }
    bool busy() const override { return watching && busy_now; }
    bool watching = false;
    bool busy_now = false;
    int switches = 0;
};

class FakeIdleTime final : public system::IdleTimeSource {
public:
    Result<std::int64_t> idle_milliseconds() override {
        if (!idle) return Error{"no idle time here"};
        return *idle;
    }
    std::optional<std::int64_t> idle = 0;
};

struct LogLine {
    log::Level level;
    std::string text;
    bool operator==(const LogLine&) const = default;
};

// An instant from a wall-clock time in a named zone.
inline Instant instant_in(const char* zone_name, int year, int month, int day, int hour, int minute,
                          double seconds = 0) {
    GTimeZone* zone = g_time_zone_new_identifier(zone_name);
    EXPECT_NE(zone, nullptr) << zone_name;
    GDateTime* time = g_date_time_new(zone, year, month, day, hour, minute, seconds);
    const Instant result =
        g_date_time_to_unix(time) * 1000 + static_cast<Instant>(g_date_time_get_microsecond(time) / 1000);
    g_date_time_unref(time);
    g_time_zone_unref(zone);
    return result;
}

// Working hours that never hold a break back: every day, the whole day.
inline json open_hours(const char* zone = "UTC") {
    return json{
        {"activeDays", {0, 1, 2, 3, 4, 5, 6}}, {"startTime", "00:00"}, {"endTime", "24:00"}, {"timezone", zone}};
}

// A break that may come at any time of any day unless the test narrows it.
inline json make_break(const std::string& id, std::int64_t interval_minutes, json overrides = json::object()) {
    json record{{"id", id},
                {"name", id + " name"},
                {"description", ""},
                {"icon", "Coffee"},
                {"enabled", true},
                {"intervalMinutes", interval_minutes},
                {"durationSeconds", 120},
                {"skipAfterSeconds", 30},
                {"soundEnabled", true},
                {"activeDays", {0, 1, 2, 3, 4, 5, 6}},
                {"startTime", "00:00"},
                {"endTime", "24:00"}};
    record.update(overrides);
    return record;
}

class SchedulerTest : public ::testing::Test {
protected:
    static constexpr Instant second = 1000;
    static constexpr Instant minute = 60 * second;

    SchedulerTest() {
        log::set_sink([this](log::Level level, const std::string& text) { logged.push_back({level, text}); });
        // A Wednesday morning, away from every edge.
        clock.set(instant_in("UTC", 2025, 1, 15, 10, 0));
        make_model();
        settings->update({{"workingHours", open_hours()}});
    }

    ~SchedulerTest() override {
        scheduler.reset();
        log::set_sink({});
    }

    // The model as a fresh start of the application finds it in the store file.
    void make_model() {
        scheduler.reset();
        breaks.reset();
        settings.reset();
        key_value.reset();
        store_service.reset();
        store_service.emplace(m_directory.path(), timers);
        key_value.emplace(*store_service);
        settings.emplace(*key_value, "UTC");
        settings->load();
        breaks.emplace(*key_value);
        breaks->load();
    }

    void set_breaks(const json& list) {
        key_value->write_value(model::breaks_key, list);
        breaks->load();
    }
    void set_stored_state(const json& state) { key_value->write_value(schedule_state_key, state); }
    json stored_state() { return key_value->read_value(schedule_state_key); }

    void start() {
        scheduler.emplace(SchedulerServices{clock, timers, *key_value, *settings, *breaks, window_service, audio,
                                            notifier, idle_time, calls, fullscreen});
        scheduler->init();
    }
    // Stops the application (the store is saved as at exit) and starts it again on the same file.
    void restart() {
        scheduler.reset();
        store_service->save_all();
        make_model();
        start();
    }

    // Starts afresh with `list`, its first break due at the first tick, and runs that tick.
    void start_with_first_break_due(const json& list) {
        set_breaks(list);
        set_stored_state(json{{"nextTriggerTimes", {{list.at(0).at("id").get<std::string>(), clock.now() + second}}},
                              {"activeBreakSession", nullptr}});
        restart();
        window_service.created.clear();
        window_service.closed.clear();
        audio.plays = 0;
        logged.clear();
        run_for(second);
    }

    const std::filesystem::path& directory() const { return m_directory.path(); }

    void run_for(Instant milliseconds) { timers.advance(milliseconds); }
    void run_until(Instant instant) { timers.advance(instant - clock.now()); }

    Instant entry(const std::string& id) const { return scheduler->state().next_trigger_times.at(id); }
    std::optional<Instant> next_at() const { return scheduler->status().next_break_at(); }
    std::string next_id() const {
        const auto& next = scheduler->status().next_break();
        return next.is_null() ? std::string() : next.at("id").get<std::string>();
    }

    int count_logged(const std::string& text) const {
        return static_cast<int>(
            std::count_if(logged.begin(), logged.end(), [&](const LogLine& line) { return line.text == text; }));
    }
    std::vector<std::string> created_labels() const {
        std::vector<std::string> labels;
        for (const auto& window : window_service.created) labels.push_back(window.label);
        return labels;
    }

    std::vector<LogLine> logged;
    FakeClock clock;
    FakeTimers timers{clock};
    FakeWindowService window_service;
    FakeAudio audio;
    FakeNotifier notifier;
    FakeIdleTime idle_time;
    FakeBusyWatch calls;
    FakeBusyWatch fullscreen;
    std::optional<model::StoreService> store_service;
    std::optional<model::KeyValueStore> key_value;
    std::optional<model::SettingsStore> settings;
    std::optional<model::BreakStore> breaks;
    std::optional<Scheduler> scheduler;

private:
    calmora::testing::TemporaryDirectory m_directory{"calmora-scheduler"};
};

}  // namespace calmora::scheduler::testing
