#pragma once
// The history log: every break outcome is appended to the history file, and the dashboard's
// questions (counts per day and outcome) are answered from per-day counts that are read from the
// file the first time they are asked for. Reading and writing run on one worker thread of their
// own, in the order they were asked for, so the main loop never waits for the disk; until a
// page asks, the log keeps nothing in memory.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glib.h>
#include <nlohmann/json.hpp>

#include "core/base/clock.hpp"
#include "core/base/signal.hpp"
#include "core/history/daily_counts.hpp"
#include "core/history/outcome.hpp"
#include "core/system/time_zones.hpp"
#include "shared/result.hpp"

namespace calmora::history {

// Lines older than this are dropped when the file is rewritten, which happens at most daily.
inline constexpr Instant kept_history = 400LL * 24 * 60 * 60 * 1000;
inline constexpr Instant history_rewrite_period = 24LL * 60 * 60 * 1000;
// The longest range of days one question may cover.
inline constexpr DayNumber max_range_days = 400;

class HistoryLog {
public:
    // `file` empty: there is no data folder, so nothing is kept and every range is empty.
    // `zone_name` gives the zone the days are counted in, as the working hours name it (empty:
    // the system's zone); it is asked again at every question.
    HistoryLog(std::filesystem::path file, Clock& clock, std::function<std::string()> zone_name);
    // Waits for the lines already handed to the worker.
    ~HistoryLog();
    HistoryLog(const HistoryLog&) = delete;
    HistoryLog& operator=(const HistoryLog&) = delete;

    void record(const BreakOutcome& outcome);

    // The counts per day from `from` to `to` (both included; `to` defaults to today, `from` to six
    // days before `to`) in the user's zone: {"today", "firstDay" (null before any outcome),
    // "days": [{"date", "<outcome>": count, …}]}. Answered on the main loop.
    void days(std::optional<DayNumber> from, std::optional<DayNumber> to,
              std::function<void(Result<nlohmann::json>)> reply);

    // Writes the whole history as CSV (see history_csv) to `destination`, replacing it; `done`
    // gets the failure's text if it fails. Runs after every outcome recorded before.
    void export_csv(std::filesystem::path destination, std::function<void(Status)> done);

    // Today in the user's zone (nothing outside the calendar).
    std::optional<DayNumber> today();

    // An outcome was recorded.
    Signal<> changed;

private:
    struct Question {
        std::optional<DayNumber> from;
        std::optional<DayNumber> to;
        std::function<void(Result<nlohmann::json>)> reply;
    };
    enum class Counts { absent, loading, ready };

    void start_loading(const std::string& zone_name);
    void on_loaded(unsigned generation, DailyCounts counts);
    void answer(const Question& question);
    // Runs `work` on the worker thread, after everything handed to it before.
    void on_worker(std::function<void()> work);
    // Runs `done` on the main loop, unless the log is gone by then.
    void on_main(std::function<void()> done);

    std::filesystem::path m_file;
    Clock& m_clock;
    std::function<std::string()> m_zone_name;
    system::ZoneResolver m_zones;
    GMainContext* m_main_context;
    GThreadPool* m_worker = nullptr;
    // Only the worker thread touches this.
    std::optional<Instant> m_rewritten_at;

    Counts m_counts_state = Counts::absent;
    DailyCounts m_counts;
    std::string m_counts_zone_name;
    unsigned m_generation = 0;
    std::vector<Question> m_waiting;
    // Recorded after the file was handed to the reader, so not in what it reads.
    std::vector<HistoryRecord> m_recorded_while_loading;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace calmora::history
