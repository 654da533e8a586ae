/*
 * Keeps break outcomes in an append-only file and answers per-day questions from counts held in
 * memory. File work is queued to one worker thread, and its results return through the main
 * context, where the counts, waiting questions and load state are handled. The first question
 * starts a load; questions asked meanwhile wait for it, and outcomes recorded meanwhile are added
 * when it arrives. A change of zone starts a new load, because the zone decides which day an
 * outcome falls on.
 */
#include "core/history/history_log.hpp"

#include "core/base/log.hpp"
#include "core/base/atomic_file.hpp"
#include "core/base/main_context.hpp"
#include "core/history/history_csv.hpp"
#include "core/history/history_file.hpp"

namespace calmora::history {

using nlohmann::json;

namespace {

void run_work(gpointer data, gpointer) {
    // Takes ownership of the function allocated in `on_worker`, so it is freed once it has run.
    std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(data));
    (*work)();
}

}  // namespace

HistoryLog::HistoryLog(std::filesystem::path file, Clock& clock, std::function<std::string()> zone_name)
    : m_file(std::move(file)),
      m_clock(clock),
      m_zone_name(std::move(zone_name)),
      m_main_context(g_main_context_ref_thread_default()) {
    // One thread at most, so the work runs in the order it was handed over; it ends when idle.
    m_worker = g_thread_pool_new(run_work, nullptr, 1, FALSE, nullptr);
}

HistoryLog::~HistoryLog() {
    // Answers the worker posts from here on find `m_alive` gone with this log.
    if (m_worker) g_thread_pool_free(m_worker, FALSE, TRUE);
    // Released only after the worker has stopped, since its last work may still post to this
    // context.
    g_main_context_unref(m_main_context);
}

void HistoryLog::on_worker(std::function<void()> work) {
    g_thread_pool_push(m_worker, new std::function<void()>(std::move(work)), nullptr);
}

void HistoryLog::on_main(std::function<void()> done) {
    // The posted call holds only a weak pointer: a strong one would keep the flag alive and hide
    // that the log is gone.
    std::weak_ptr<bool> alive = m_alive;
    post_to_main_context(m_main_context, [alive, done = std::move(done)] {
        if (!alive.expired()) done();
    });
}

void HistoryLog::record(const BreakOutcome& outcome) {
    if (m_file.empty()) return;
    // The line and the time are captured by value here, so the worker reads neither the clock nor
    // the caller's outcome.
    on_worker([this, line = history_line(outcome), at = m_clock.now()] {
        if (auto written = append_history_line(m_file, line); !written)
            log::warning("[History] Could not record a break's outcome: " + written.error());
        // The rewrite that drops old lines, at most once a day.
        if (!m_rewritten_at || at - *m_rewritten_at >= history_rewrite_period) {
            // Set before the attempt, so a failed rewrite is not tried again with every outcome
            // but only after the period has passed.
            m_rewritten_at = at;
            if (auto dropped = drop_history_before(m_file, at - kept_history); !dropped)
                log::warning("[History] Could not drop old history: " + dropped.error());
        }
    });

    const HistoryRecord record{outcome.at, outcome.outcome};
    // With counts absent nothing needs adding: the append is already queued, so a later load reads
    // it from the file.
    if (m_counts_state == Counts::ready) {
        if (const auto day = day_of(record.at, m_zones.resolve(m_counts_zone_name))) m_counts.add(*day, record.outcome);
    } else if (m_counts_state == Counts::loading) {
        m_recorded_while_loading.push_back(record);
    }
    changed.emit();
}

void HistoryLog::export_csv(std::filesystem::path destination, std::function<void(Status)> done) {
    // The zone is resolved at the call, so a change of zone while the export waits in the queue
    // does not affect it.
    on_worker([this, destination = std::move(destination), done = std::move(done),
               zone = m_zones.resolve(m_zone_name())]() mutable {
        Status written = ok_status();
        auto text = m_file.empty() ? Result<std::string>(std::string()) : read_history_text(m_file);
        if (text)
            written = write_file_atomically(destination, history_csv(parse_history_outcomes(*text), zone));
        else
            written = Error{text.error()};
        on_main([done = std::move(done), written = std::move(written)] { done(written); });
    });
}

std::optional<DayNumber> HistoryLog::today() { return day_of(m_clock.now(), m_zones.resolve(m_zone_name())); }

void HistoryLog::days(std::optional<DayNumber> from, std::optional<DayNumber> to,
                      std::function<void(Result<json>)> reply) {
    Question question{from, to, std::move(reply)};
    const std::string zone_name = m_zone_name();
    if (m_counts_state == Counts::ready && zone_name == m_counts_zone_name) {
        // Here the reply runs before `days` returns; otherwise it waits for `on_loaded`.
        answer(question);
        return;
    }
    m_waiting.push_back(std::move(question));
    // A load for the same zone is already under way and will answer this question too.
    if (m_counts_state == Counts::loading && zone_name == m_counts_zone_name) return;
    start_loading(zone_name);
}

void HistoryLog::start_loading(const std::string& zone_name) {
    m_counts_state = Counts::loading;
    m_counts_zone_name = zone_name;
    // These outcomes were queued for appending before the new read, which will find them in the
    // file; keeping them would count them twice.
    m_recorded_while_loading.clear();
    // Tells loads apart: if the zone changes during load 1, load 2 starts and the result of load 1
    // is ignored when it arrives.
    const unsigned generation = ++m_generation;
    if (m_file.empty()) {
        on_main([this, generation] { on_loaded(generation, DailyCounts()); });
        return;
    }
    on_worker([this, generation, zone = m_zones.resolve(zone_name), now = m_clock.now()] {
        // Runs before the read below, so lines dropped here are not counted.
        if (!m_rewritten_at || now - *m_rewritten_at >= history_rewrite_period) {
            m_rewritten_at = now;
            if (auto dropped = drop_history_before(m_file, now - kept_history); !dropped)
                log::warning("[History] Could not drop old history: " + dropped.error());
        }
        DailyCounts counts;
        if (auto text = read_history_text(m_file))
            counts.add_all(parse_history(*text), zone);
        else
            log::warning("[History] Could not read the history: " + text.error());
        on_main([this, generation, counts = std::move(counts)]() mutable { on_loaded(generation, std::move(counts)); });
    });
}

void HistoryLog::on_loaded(unsigned generation, DailyCounts counts) {
    // A later load (the zone changed meanwhile) replaces this one.
    if (generation != m_generation) return;
    m_counts = std::move(counts);
    // The same zone the file's lines were counted in, so both land on matching days.
    const system::TimeZone zone = m_zones.resolve(m_counts_zone_name);
    for (const HistoryRecord& record : m_recorded_while_loading)
        if (const auto day = day_of(record.at, zone)) m_counts.add(*day, record.outcome);
    m_recorded_while_loading.clear();
    m_counts_state = Counts::ready;
    // Taken out of the member first, because a reply may ask another question; with the state
    // already ready, that one is answered directly.
    std::vector<Question> waiting = std::move(m_waiting);
    m_waiting.clear();
    for (const Question& question : waiting) answer(question);
}

void HistoryLog::answer(const Question& question) {
    const auto today = day_of(m_clock.now(), m_zones.resolve(m_counts_zone_name));
    if (!today) {
        question.reply(Error{"today's date is outside the calendar"});
        return;
    }
    const DayNumber to = question.to.value_or(*today);
    // Six days back makes seven with both ends included: for day 100 the range is 94 to 100.
    const DayNumber from = question.from.value_or(to - 6);
    // Both ends count, so a difference of 399 is 400 days and passes, while 400 is refused.
    if (from > to || to - from >= max_range_days) {
        question.reply(Error{"invalid args: a range of 1 to " + std::to_string(max_range_days) + " days expected"});
        return;
    }
    const auto first = m_counts.first_day();
    question.reply(json{{"today", format_day(*today)},
                        {"firstDay", first ? json(format_day(*first)) : json(nullptr)},
                        {"days", m_counts.range_json(from, to)}});
}

}  // namespace calmora::history
