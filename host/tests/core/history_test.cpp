// The history file (writes that survive a kill, a reader that skips damaged lines, the rewrite
// that drops old lines), the counts per day in the user's zone, and the log that ties them to the
// dashboard's questions.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "core/base/atomic_file.hpp"
#include "core/base/log.hpp"
#include "core/history/daily_counts.hpp"
#include "core/history/history_csv.hpp"
#include "core/history/history_file.hpp"
#include "core/history/history_log.hpp"
#include "core/history/history_operations.hpp"
#include "scheduler_fixture.hpp"
#include "test_support.hpp"

namespace calmora::history {
namespace {

using nlohmann::json;
using scheduler::testing::instant_in;

// Instants count milliseconds, so this is 86 400 000 of them. It is a span of elapsed time, not a
// calendar day: adding it keeps the wall-clock time only where no clock change lies between.
constexpr Instant day_length = 24LL * 60 * 60 * 1000;

// Reads the bytes as they are. A file that cannot be opened gives an empty string, so a missing
// file and an empty one look alike here.
std::string read_all(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Replaces whatever the file held. The stream is a temporary, so it is flushed and closed when the
// statement ends and the next line of a test may read or stat the file.
void write_all(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The line comes with its newline, so tests build whole files by joining these. The break id is
// fixed; with the same name, outcome and number of digits in the instant, two lines have the same
// length, which the tests of the size bound rely on.
std::string line_at(Instant at, Outcome outcome, const std::string& name = "Water") {
    return history_line({at, "water", name, outcome});
}

// Each test gets a directory of its own, and the history file does not exist until a test writes
// it. The path is built from the directory, so the directory must stay declared first.
class HistoryFile : public ::testing::Test {
protected:
    calmora::testing::TemporaryDirectory directory{"calmora-history"};
    std::filesystem::path path = directory.path() / history_file_name;
};

TEST_F(HistoryFile, AppendedLinesReadBackInOrder) {
    const std::vector<HistoryRecord> written{{1000, Outcome::taken},
                                             {2000, Outcome::skipped},
                                             {3000, Outcome::bypassed},
                                             {4000, Outcome::postponed},
                                             {5000, Outcome::paused_while_idle}};
    // The first append finds no file and has to create it; the mode checked at the end is the one
    // it was created with.
    for (const auto& record : written) ASSERT_TRUE(append_history_line(path, line_at(record.at, record.outcome)).ok());
    EXPECT_EQ(parse_history(*read_history_text(path)), written);

    // Compares the whole object of the first line, so a renamed, missing or extra key fails here
    // even when the reader would still accept the line.
    const json first = json::parse(read_all(path).substr(0, read_all(path).find('\n')));
    EXPECT_EQ(first, (json{{"at", 1000}, {"breakId", "water"}, {"breakName", "Water"}, {"outcome", "taken"}}));
    struct stat status = {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The mask leaves only the permission bits, since st_mode also carries the file type.
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "the history is the user's alone";
}

TEST_F(HistoryFile, TheReaderSkipsWhatIsNoLineOfOurs) {
    const std::string good = line_at(1000, Outcome::taken);
    struct Case {
        const char* what;
        std::string damaged;
    };
    // Each entry breaks one rule of a line. The overlong one is valid JSON with a valid instant
    // and outcome, so only its length can rule it out. The NUL entry gives its length of 2 because
    // a plain literal would end at the NUL.
    const std::vector<Case> cases{
        {"cut short, then a line after it", std::string(R"({"at":2000,"br)") + "\n"},
        {"not JSON", "garbage\n"},
        {"no instant", R"({"outcome":"taken"})"
                       "\n"},
        {"an instant that is no integer", R"({"at":"2000","outcome":"taken"})"
                                          "\n"},
        {"an outcome of a newer version", R"({"at":2000,"outcome":"meditated"})"
                                          "\n"},
        {"an array", R"([2000,"taken"])"
                     "\n"},
        {"nested too deep", std::string(100, '[') + std::string(100, ']') + "\n"},
        {"overlong", R"({"at":2000,"outcome":"taken","pad":")" + std::string(max_line_bytes, 'x') + "\"}\n"},
        {"a NUL byte", std::string("\0\n", 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The damaged text stands between two good lines: the first shows that nothing before it
        // is lost, the second that reading goes on behind it. The two good lines are identical and
        // both come back, so the reader does not merge duplicates.
        EXPECT_EQ(parse_history(good + c.damaged + good),
                  (std::vector<HistoryRecord>{{1000, Outcome::taken}, {1000, Outcome::taken}}));
    }
    // A last line that a kill cut short.
    EXPECT_EQ(parse_history(good + R"({"at":2000,"breakId":"wa)"),
              (std::vector<HistoryRecord>{{1000, Outcome::taken}}));
}

// A line cut short at the end stays a damaged line of its own: the next line never joins it.
TEST_F(HistoryFile, AnAppendAfterACutLineStartsOnANewLine) {
    // The file ends in the middle of a line, without a newline. If the append simply continued
    // there, the outcome at 3000 would become part of the broken JSON and be lost with it.
    write_all(path, line_at(1000, Outcome::taken) + R"({"at":2000,"breakId":"wat)");
    ASSERT_TRUE(append_history_line(path, line_at(3000, Outcome::skipped)).ok());
    EXPECT_EQ(parse_history(*read_history_text(path)),
              (std::vector<HistoryRecord>{{1000, Outcome::taken}, {3000, Outcome::skipped}}));
}

// A writer killed at random moments: every line it finished reads back, and at most the line it
// was writing is lost.
TEST_F(HistoryFile, AKilledWriterLosesAtMostTheLineItWasWriting) {
    // The child sends one byte through this pipe for each append that has returned, which tells
    // the parent how many lines must be readable after the kill.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ::close(report[0]);
        // Long names, so a kill often lands inside a write.
        const std::string name(2000, 'n');
        // The loop has no end of its own: the child leaves by the kill or by _exit, which skips
        // the test framework's exit path and the destructors of the fixture it copied in the fork.
        // The counter doubles as the instant, so a record's position in the file must equal its
        // instant.
        for (Instant i = 0;; ++i) {
            if (!append_history_line(path, history_line({i, "water", name, Outcome::taken})).ok()) ::_exit(1);
            const char done = 1;
            // Written only after the append returned, so the parent never counts a line that was
            // still being written.
            if (::write(report[1], &done, 1) != 1) ::_exit(1);
        }
    }
    ::close(report[1]);
    // The parent has closed its copy of the write end, so if the child exits early the read
    // returns 0 and the loop below ends instead of waiting forever.
    int finished = 0;
    char done = 0;
    while (finished < 200 && ::read(report[0], &done, 1) == 1) ++finished;
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    ::close(report[0]);

    // Read only after waitpid has returned, when the writer is gone and the file can no longer
    // change.
    const std::string text = *read_history_text(path);
    const auto records = parse_history(text);
    // At least, not exactly: the writer runs on while the parent counts to 200, so the file may
    // hold finished lines whose bytes were never read from the pipe.
    ASSERT_GE(static_cast<int>(records.size()), finished);
    // Instants 0, 1, 2 and so on without a gap show that no line was lost, doubled or reordered on
    // the way.
    for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].at, static_cast<Instant>(i));
    // Everything after the last whole line is the one line a kill may have cut short.
    EXPECT_EQ(text.find('\n', text.rfind('\n') + 1), std::string::npos);

    // The next run appends as if nothing had happened.
    ASSERT_TRUE(append_history_line(path, line_at(999999, Outcome::skipped)).ok());
    const auto after = parse_history(*read_history_text(path));
    // The count grows by exactly one: the new outcome gets a line of its own, and what the kill
    // left behind neither swallows it nor turns into another record.
    ASSERT_EQ(after.size(), records.size() + 1);
    EXPECT_EQ(after.back(), (HistoryRecord{999999, Outcome::skipped}));
}

TEST_F(HistoryFile, TheRewriteDropsOldAndDamagedLinesAndKeepsTheRestAsTheyWere) {
    // The name with an accent shows that kept lines are carried over byte for byte; writing them
    // anew from parsed values could change how it is encoded.
    const std::string kept = line_at(5000, Outcome::taken, "Stretch \u00e9") + line_at(6000, Outcome::skipped);
    write_all(path, line_at(1000, Outcome::taken) + "garbage\n" + line_at(4999, Outcome::bypassed) + kept);
    // The limit itself is kept: the line at 4999 goes, the one at 5000 stays. The damaged line
    // goes too, although it has no instant to compare.
    ASSERT_TRUE(drop_history_before(path, 5000).ok());
    EXPECT_EQ(read_all(path), kept);

    // Nothing to drop: the file is not written at all.
    struct stat before = {}, after = {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ASSERT_TRUE(drop_history_before(path, 5000).ok());
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // A replaced file would normally get another inode number, so the same number shows that the
    // second call left the file in place.
    EXPECT_EQ(before.st_ino, after.st_ino);
    // No file yet: nothing to do either.
    EXPECT_TRUE(drop_history_before(directory.path() / "absent.jsonl", 5000).ok());
}

TEST_F(HistoryFile, AFileBeyondTheBoundIsReadFromItsEndAtALineStart) {
    std::string text;
    // Instants of one width, so every line has the same length.
    for (Instant i = 1000; i < 1100; ++i) text += line_at(i, Outcome::taken);
    write_all(path, text);
    const std::size_t line_size = line_at(1000, Outcome::taken).size();
    // The bound reaches back over ten lines and 5 bytes more, into the end of the line at 1089.
    // That fragment must be dropped, which leaves the ten lines from 1090 to 1099.
    const auto tail = parse_history(*read_history_text(path, 10 * line_size + 5));
    ASSERT_EQ(tail.size(), 10u);
    EXPECT_EQ(tail.front().at, 1090);

    std::filesystem::create_directory(directory.path() / "folder");
    EXPECT_FALSE(read_history_text(directory.path() / "folder").ok());
    // A missing file is an empty history and no error, unlike the folder above, which is there but
    // cannot be read as a file.
    EXPECT_EQ(*read_history_text(directory.path() / "absent"), "");
}

// Another program puts something else in the history's place: the appender, the reader and the
// daily rewrite refuse it, and whatever it points at keeps its bytes and its mode.
TEST_F(HistoryFile, NothingButARegularFileInItsPlaceIsReadWrittenOrRewritten) {
    const auto target = directory.path() / "elsewhere.txt";
    // The first line is a valid old outcome, so a reader that followed the link would succeed and
    // a rewrite with the limit 5000 would have something to drop. Either would show in the checks
    // below.
    const std::string target_text = line_at(1000, Outcome::taken) + "someone else's\n";
    struct Case {
        const char* what;
        std::function<void()> put;
    };
    const std::vector<Case> cases{
        {"a symlink to another file", [&] { std::filesystem::create_symlink(target, path); }},
        {"a symlink to nowhere", [&] { std::filesystem::create_symlink(directory.path() / "absent", path); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The target is set up anew for each case, with a mode other than the history's 0600, so
        // that a change of mode through the link would be seen.
        write_all(target, target_text);
        ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
        // Creating a link or a FIFO fails when the name is taken. Removing a symlink removes the
        // link itself, not what it points at.
        std::filesystem::remove(path);
        c.put();

        // For the FIFO it matters that these calls return at all: a plain blocking open of a FIFO
        // waits until another process opens the other end, and the test would hang.
        EXPECT_FALSE(append_history_line(path, line_at(2000, Outcome::skipped)).ok());
        EXPECT_FALSE(read_history_text(path).ok());
        EXPECT_FALSE(drop_history_before(path, 5000).ok());
        EXPECT_EQ(read_all(target), target_text);
        struct stat status = {};
        ASSERT_EQ(::stat(target.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0644u);
        // Matters for the link to nowhere: an open that creates missing files and follows links
        // would have made this file.
        EXPECT_FALSE(std::filesystem::exists(directory.path() / "absent"));
        std::filesystem::remove(path);
    }
}

// A rewrite that replaces the file while a symlink stands there writes a file of its own, with
// the history's mode, and leaves the link's target alone.
TEST_F(HistoryFile, AnAtomicReplaceOfASymlinkLeavesItsTargetAndModeAlone) {
    const auto target = directory.path() / "elsewhere.txt";
    write_all(target, "theirs\n");
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    std::filesystem::create_symlink(target, path);
    // The mode is passed in, and the new file must take it from there rather than from the target
    // of the link, which has 0644.
    ASSERT_TRUE(write_file_atomically(path, "ours\n", 0600).ok());
    EXPECT_EQ(read_all(target), "theirs\n");
    struct stat status = {};
    // lstat looks at the name itself. stat would follow a link still standing there and report the
    // target as a regular file.
    ASSERT_EQ(::lstat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(read_all(path), "ours\n");
}

// The reader's bound leaves the oldest outcomes out, and says so; the rewrite never loses them.
TEST_F(HistoryFile, TheReadersCutIsLoggedAndTheRewriteNeverDropsWhatItDidNotRead) {
    std::vector<std::string> warnings;
    // The sink is set for the whole process and writes into this test's local vector, so it is
    // taken out again on the last line, before the vector is gone. Messages of other levels are
    // ignored.
    log::set_sink([&](log::Level level, const std::string& text) {
        if (level == log::Level::warning) warnings.push_back(text);
    });
    std::string text;
    for (Instant i = 1000; i < 1100; ++i) text += line_at(i, Outcome::taken);
    write_all(path, text);
    const std::size_t line_size = line_at(1000, Outcome::taken).size();
    // The bound is exactly ten lines of a file of a hundred, so the cut falls on a line start and
    // no line is broken; the warning must come all the same, because ninety outcomes are left out.
    ASSERT_TRUE(read_history_text(path, 10 * line_size).ok());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("only its last"), std::string::npos) << warnings[0];
    ASSERT_TRUE(read_history_text(path).ok());
    EXPECT_EQ(warnings.size(), 1u) << "a file within the bound is read without a word";

    // Bigger than a rewrite reads: left whole, though its first line is old.
    const std::string old_line = line_at(1, Outcome::skipped);
    // Repeats the hundred lines until the file is just past the rewrite's limit. The old line in
    // front is what a rewrite before 1000 would drop if it went ahead.
    std::string big = old_line;
    while (big.size() <= max_rewrite_bytes) big += text;
    write_all(path, big);
    // The rewrite has to fail rather than work on a part of the file: writing back only what it
    // had read would delete the rest.
    EXPECT_FALSE(drop_history_before(path, 1000).ok());
    EXPECT_EQ(std::filesystem::file_size(path), big.size());
    log::set_sink({});
}

TEST(HistoryLines, NamesAreCutToFitAndInvalidTextIsReplaced) {
    // The id alone is far longer than a readable line, and the name ends in a byte that is never
    // valid UTF-8.
    const std::string line = history_line({1, std::string(10000, 'i'), "Caf\xC3\xA9 \xFF", Outcome::taken});
    EXPECT_LE(line.size(), max_line_bytes);
    const json parsed = json::parse(line);
    // The five bytes are C, a, f and the two of the accented letter: valid text before the bad
    // byte survives, and the overlong id does not cost the name its start.
    EXPECT_EQ(parsed["breakName"].get<std::string>().substr(0, 5), "Caf\xC3\xA9");
    EXPECT_EQ(parse_history(line), (std::vector<HistoryRecord>{{1, Outcome::taken}}));
}

TEST(Days, DatesConvertBothWays) {
    struct Case {
        const char* text;
        // No value means that the text must be refused.
        std::optional<DayNumber> day;
    };
    // Days are counted from 1970-01-01 as 0, with negative numbers before it. From 2024-02-29 to
    // 2025-03-01 it is 20148 - 19782 = 366 days. The refused texts are a 29 February outside a
    // leap year, a month 13, a month of one digit, a trailing character and letters for the year.
    for (const auto& c : std::vector<Case>{{"1970-01-01", 0},
                                           {"2024-02-29", 19782},
                                           {"2025-03-01", 20148},
                                           {"1969-12-31", -1},
                                           {"2025-02-29", std::nullopt},
                                           {"2025-13-01", std::nullopt},
                                           {"2025-1-01", std::nullopt},
                                           {"2025-01-01T", std::nullopt},
                                           {"abcd-01-01", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_day(c.text), c.day);
        if (c.day) {
            EXPECT_EQ(format_day(*c.day), c.text);
        }
    }
}

// The day an outcome counts for is the date on the wall clock of the user's zone, across the
// date line and the changes of daylight saving time.
TEST(Days, AnOutcomeCountsOnTheLocalDateOfItsZone) {
    struct Case {
        const char* zone;
        Instant at;
        const char* day;
    };
    // Instants are given in UTC, so the shift to the local date is left to the code under test. In
    // Berlin midnight falls at 23:00 UTC before the change and at 22:00 UTC after it, which makes
    // 30 March a day of 23 hours; in New York it moves from 04:00 to 05:00 UTC.
    const std::vector<Case> cases{
        {"UTC", instant_in("UTC", 2025, 1, 15, 23, 59, 59.999), "2025-01-15"},
        {"UTC", instant_in("UTC", 2025, 1, 16, 0, 0), "2025-01-16"},
        {"Pacific/Kiritimati", instant_in("UTC", 2025, 1, 15, 10, 0), "2025-01-16"},  // UTC+14
        {"Pacific/Pago_Pago", instant_in("UTC", 2025, 1, 15, 10, 0), "2025-01-14"},   // UTC−11
        // Berlin springs forward on 30 March 2025 (02:00 → 03:00).
        {"Europe/Berlin", instant_in("UTC", 2025, 3, 29, 22, 59), "2025-03-29"},
        {"Europe/Berlin", instant_in("UTC", 2025, 3, 29, 23, 0), "2025-03-30"},
        {"Europe/Berlin", instant_in("UTC", 2025, 3, 30, 21, 59), "2025-03-30"},
        {"Europe/Berlin", instant_in("UTC", 2025, 3, 30, 22, 0), "2025-03-31"},
        // New York falls back on 2 November 2025 (02:00 → 01:00): a day of 25 hours.
        {"America/New_York", instant_in("UTC", 2025, 11, 2, 3, 59), "2025-11-01"},
        {"America/New_York", instant_in("UTC", 2025, 11, 2, 4, 0), "2025-11-02"},
        {"America/New_York", instant_in("UTC", 2025, 11, 3, 4, 59), "2025-11-02"},
        {"America/New_York", instant_in("UTC", 2025, 11, 3, 5, 0), "2025-11-03"},
    };
    // One resolver serves all cases, so going from one zone to the next must not carry over the
    // rules of the previous one.
    system::ZoneResolver zones;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.day);
        const auto day = day_of(c.at, zones.resolve(c.zone));
        ASSERT_TRUE(day);
        EXPECT_EQ(format_day(*day), c.day);
    }
}

TEST(Days, CountsCoverEveryDayOfTheRangeWithEveryOutcome) {
    system::ZoneResolver zones;
    DailyCounts counts;
    const Instant monday = instant_in("Europe/Berlin", 2025, 3, 24, 12, 0);
    // Noon on Monday the 24th plus two days is noon on Wednesday the 26th. Berlin's clocks change
    // only on the 30th, so the elapsed days match the calendar here.
    counts.add_all({{monday, Outcome::taken},
                    {monday + 1000, Outcome::taken},
                    {monday + 2 * day_length, Outcome::skipped},
                    {monday + 2 * day_length, Outcome::bypassed},
                    {monday + 2 * day_length, Outcome::paused_while_idle}},
                   zones.resolve("Europe/Berlin"));
    EXPECT_EQ(format_day(*counts.first_day()), "2025-03-24");
    // Both ends belong to the range, so the 23rd to the 26th gives four entries, including a day
    // before the first outcome and one without any.
    const json days = counts.range_json(*parse_day("2025-03-23"), *parse_day("2025-03-26"));
    ASSERT_EQ(days.size(), 4u);
    // A day carries a number for each outcome, also for those that never occurred, so whoever
    // reads the answer need not handle missing keys.
    const json zero{{"taken", 0},           {"skipped", 0},          {"bypassed", 0}, {"postponed", 0},
                    {"pausedWhileIdle", 0}, {"countedWhileAway", 0}, {"held", 0}};
    // Starts from zeros and overwrites only the keys named. As whole objects are compared, an
    // outcome counted under the wrong key fails as well.
    auto with = [&](const char* date, json changes) {
        json day = zero;
        day["date"] = date;
        day.update(changes);
        return day;
    };
    EXPECT_EQ(days[0], with("2025-03-23", json::object()));
    EXPECT_EQ(days[1], with("2025-03-24", {{"taken", 2}}));
    EXPECT_EQ(days[2], with("2025-03-25", json::object()));
    EXPECT_EQ(days[3], with("2025-03-26", {{"skipped", 1}, {"bypassed", 1}, {"pausedWhileIdle", 1}}));
}

class HistoryLogs : public ::testing::Test {
protected:
    // The clock stands still at 10:00 UTC on 15 January, which fixes what today means in the
    // answers.
    HistoryLogs() { clock.set(instant_in("UTC", 2025, 1, 15, 10, 0)); }

    std::unique_ptr<HistoryLog> open() {
        // The zone is handed over as a function that reads the fixture's member, so a test can
        // change the zone while the log stays open. The log must not outlive the fixture.
        return std::make_unique<HistoryLog>(path, clock, [this] { return zone; });
    }
    // Asks and runs the main loop until the answer comes.
    Result<json> ask(HistoryLog& log, std::optional<DayNumber> from = {}, std::optional<DayNumber> to = {}) {
        std::optional<Result<json>> answer;
        log.days(from, to, [&](Result<json> result) { answer = std::move(result); });
        // Each turn blocks until the main loop has something to do, and the loop ends as soon as
        // the answer is in. The limit of 1000 turns stops a loop that is busy with other events
        // while no answer comes.
        for (int turns = 0; !answer && turns < 1000; ++turns) g_main_context_iteration(nullptr, TRUE);
        EXPECT_TRUE(answer);
        // The check above does not end the test, so a missing answer is turned into an error that
        // the caller can test like any other.
        return answer ? std::move(*answer) : Result<json>(Error{"no answer"});
    }
    static json counts_on(const json& answer, const std::string& date) {
        for (const auto& day : answer["days"])
            if (day["date"] == date) return day;
        // A day that is not in the answer gives null. Null equals no number, so even a comparison
        // with 0 fails instead of passing by accident.
        return nullptr;
    }

    calmora::testing::TemporaryDirectory directory{"calmora-history-log"};
    std::filesystem::path path = directory.path() / history_file_name;
    scheduler::testing::FakeClock clock;
    std::string zone = "UTC";
};

TEST_F(HistoryLogs, OutcomesSurviveARestartAndCountInTheZoneOfTheMoment) {
    // Later than the fixture's clock but still on the same date in UTC. In Berlin, an hour ahead
    // in January, it is 00:30 on the 16th.
    const Instant evening = instant_in("UTC", 2025, 1, 15, 23, 30);
    {
        auto log = open();
        int changes = 0;
        log->changed.subscribe([&] { ++changes; });
        log->record({instant_in("UTC", 2025, 1, 15, 9, 0), "water", "Water", Outcome::taken});
        log->record({evening, "walk", "Walk", Outcome::skipped});
        // Subscribers have been told by the time record returns: the main loop has not run yet.
        EXPECT_EQ(changes, 2);
    }  // the lines handed over are written before the log is gone
    auto log = open();
    const auto week = ask(*log);
    ASSERT_TRUE(week.ok()) << week.error();
    EXPECT_EQ((*week)["today"], "2025-01-15");
    EXPECT_EQ((*week)["firstDay"], "2025-01-15");
    // Without a range the answer covers seven days that end today, the 9th to the 15th, and the
    // days before the first outcome are filled in.
    ASSERT_EQ((*week)["days"].size(), 7u);
    EXPECT_EQ((*week)["days"][0]["date"], "2025-01-09");
    EXPECT_EQ(counts_on(*week, "2025-01-15")["taken"], 1);
    EXPECT_EQ(counts_on(*week, "2025-01-15")["skipped"], 1);

    // In Berlin the evening's skip is already the next day.
    zone = "Europe/Berlin";
    // The same open log must now count by the new zone, so counts made for UTC cannot simply be
    // reused.
    const auto berlin = ask(*log, parse_day("2025-01-15"), parse_day("2025-01-16"));
    ASSERT_TRUE(berlin.ok());
    EXPECT_EQ(counts_on(*berlin, "2025-01-15")["skipped"], 0);
    EXPECT_EQ(counts_on(*berlin, "2025-01-16")["skipped"], 1);

    // Counted at once once the counts are there, and written for the next start.
    log->record({evening + 1000, "walk", "Walk", Outcome::taken});
    EXPECT_EQ(counts_on(*ask(*log, parse_day("2025-01-16"), parse_day("2025-01-16")), "2025-01-16")["taken"], 1);
    // Destroying the log waits for the line just recorded; reading the file before that could miss
    // it.
    log.reset();
    EXPECT_EQ(parse_history(read_all(path)).size(), 3u);
}

TEST_F(HistoryLogs, AnOutcomeRecordedWhileTheFileIsReadCountsOnce) {
    ASSERT_TRUE(append_history_line(path, line_at(clock.now() - 1000, Outcome::taken)).ok());
    auto log = open();
    std::optional<Result<json>> answer;
    log->days(std::nullopt, std::nullopt, [&](Result<json> result) { answer = std::move(result); });
    // No main loop turn has run since the question, so its answer is still open. This outcome
    // could be seen both in the file and in memory: a count of 1 would mean it was lost, 3 that it
    // was counted twice.
    log->record({clock.now(), "water", "Water", Outcome::taken});
    for (int turns = 0; !answer && turns < 1000; ++turns) g_main_context_iteration(nullptr, TRUE);
    ASSERT_TRUE(answer && answer->ok());
    EXPECT_EQ(counts_on(**answer, "2025-01-15")["taken"], 2);
}

TEST_F(HistoryLogs, RangesAreCheckedAndAnEmptyHistoryHasNoFirstDay) {
    auto log = open();
    const auto empty = ask(*log);
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE((*empty)["firstDay"].is_null());
    EXPECT_FALSE(ask(*log, parse_day("2025-01-16"), parse_day("2025-01-15")).ok());
    // Both ends count: 366 days lead to 12 December 2024 and 34 more to 15 January, which makes
    // 401 with the first day. One day less is the longest range allowed.
    EXPECT_FALSE(ask(*log, parse_day("2023-12-12"), parse_day("2025-01-15")).ok());  // 401 days
    EXPECT_TRUE(ask(*log, parse_day("2023-12-13"), parse_day("2025-01-15")).ok());   // 400 days

    // Without a data folder nothing is kept, and the questions are answered all the same.
    HistoryLog nowhere({}, clock, [] { return std::string(); });
    nowhere.record({clock.now(), "water", "Water", Outcome::taken});
    // The outcome recorded just before leaves no trace: without a file it is not counted in memory
    // either.
    EXPECT_TRUE((*ask(nowhere))["firstDay"].is_null());
}

TEST_F(HistoryLogs, LinesOlderThanTheKeptSpanGoAtTheFirstWriteOfTheDay) {
    // One millisecond past the kept span, while the next line is a day inside it. The clock does
    // not move, so the limit is the same when the log works it out.
    const std::string old_line = line_at(clock.now() - kept_history - 1, Outcome::taken);
    const std::string recent_line = line_at(clock.now() - kept_history + day_length, Outcome::skipped);
    write_all(path, old_line + recent_line);
    {
        auto log = open();
        log->record({clock.now(), "water", "Water", Outcome::taken});
    }
    // The recent line stays in front and the new outcome follows it: dropping the old line must
    // not cost the line whose recording set it off.
    EXPECT_EQ(read_all(path), recent_line + line_at(clock.now(), Outcome::taken));
}

TEST(Csv, RowsGiveTheLocalDateAndTimeAndQuoteWhatNeedsIt) {
    system::ZoneResolver zones;
    // 23:30 UTC is 00:30 on the 30th in Berlin, so a row that took its date or time from UTC would
    // differ in both columns.
    const Instant at = instant_in("UTC", 2025, 3, 29, 23, 30);
    const std::vector<BreakOutcome> outcomes{
        {at, "water", "Water", Outcome::taken},
        {at + 60000, "walk", "Walk, then \"stretch\"", Outcome::skipped},
        {at + 120000, "eyes", "Eyes\nclosed", Outcome::paused_while_idle},
    };
    // Rows end in CRLF, while the line feed inside a name stays as it is and is held together by
    // quotes. A comma also calls for quotes, and quotes inside a name are doubled.
    EXPECT_EQ(history_csv(outcomes, zones.resolve("Europe/Berlin")),
              "date,time,break,outcome\r\n"
              "2025-03-30,00:30,Water,taken\r\n"
              "2025-03-30,00:31,\"Walk, then \"\"stretch\"\"\",skipped\r\n"
              "2025-03-30,00:32,\"Eyes\nclosed\",pausedWhileIdle\r\n");
    // An empty history still gives the header row.
    EXPECT_EQ(history_csv({}, zones.resolve("UTC")), "date,time,break,outcome\r\n");
}

TEST(Csv, NamesAreNeverReadAsFormulasAndLoseTheirControlCharacters) {
    system::ZoneResolver zones;
    const Instant at = instant_in("UTC", 2025, 1, 15, 9, 0);
    // Pairs of a name and its cell. A leading =, +, -, @, tab or carriage return gets an
    // apostrophe in front; the same characters further in do not. Control characters other than
    // tabs and line breaks are removed first, so a NUL before = cannot hide it. Names with a NUL
    // need their length, as a literal would end there.
    const std::vector<std::pair<std::string, std::string>> names{
        {"=HYPERLINK(\"https://x.example\",\"y\")", "\"'=HYPERLINK(\"\"https://x.example\"\",\"\"y\"\")\""},
        {"+1", "'+1"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tTab", "'\tTab"},
        {"\r=1", "\"'\r=1\""},
        {std::string("Wa\0ter", 6), "Water"},
        {std::string("\0=1", 3), "'=1"},
        {"\x01\x1b[31mRed\x7f", "[31mRed"},
        {"Mid-day = rest @ 3", "Mid-day = rest @ 3"},
        {"Eyes\tclosed", "Eyes\tclosed"},
        {"\xc3\x84pfel", "\xc3\x84pfel"},
    };
    for (const auto& [name, cell] : names) {
        const std::string csv = history_csv({{at, "b", name, Outcome::taken}}, zones.resolve("UTC"));
        EXPECT_EQ(csv, "date,time,break,outcome\r\n2025-01-15,09:00," + cell + ",taken\r\n") << name;
    }
}

TEST_F(HistoryLogs, TheExportGoesOnlyWhereTheDialogSaysAndCarriesEveryOutcome) {
    auto log = open();
    log->record({instant_in("UTC", 2025, 1, 15, 9, 0), "water", "Water", Outcome::taken});
    log->record({instant_in("UTC", 2025, 1, 15, 9, 45), "water", "Water", Outcome::skipped});
    scheduler::testing::FakeWindowService window_service;
    windows::BridgeRouter router(
        {{"history.days", windows::Grant::main_window}, {"history.export", windows::Grant::main_window}});
    register_history_operations(router, *log, window_service);
    // Takes the same way as a call from a page: the router checks the window label against the
    // grants before the operation runs. The answer may come later, so the main loop is run until
    // it does.
    auto export_from = [&](const std::string& label, json args) {
        std::optional<Result<json>> answer;
        router.dispatch({label, windows::page_origin}, "history.export", args,
                        [&](Result<json> result) { answer = std::move(result); });
        for (int turns = 0; !answer && turns < 1000; ++turns) g_main_context_iteration(nullptr, TRUE);
        return answer ? std::move(*answer) : Result<json>(Error{"no answer"});
    };

    // Cancelled: nothing is written.
    auto cancelled = export_from("main", json::object());
    // Cancelling is a normal answer with saved set to false, not an error.
    ASSERT_TRUE(cancelled.ok());
    EXPECT_EQ(*cancelled, (json{{"saved", false}}));
    // The name offered carries today's date in the user's zone.
    EXPECT_EQ(window_service.save_dialogs,
              (std::vector<std::string>{"main Export History calmora-history-2025-01-15.csv"}));

    // A path in the call's arguments names nothing; the dialog's does.
    const auto chosen = directory.path() / "chosen.csv";
    // Passed in as an argument only to show that it is ignored: a page must not be able to choose
    // where a file is written.
    const auto named = directory.path() / "named.csv";
    window_service.save_path = chosen.string();
    auto saved = export_from("main", {{"path", named.string()}});
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(*saved, (json{{"saved", true}, {"path", chosen.string()}}));
    EXPECT_FALSE(std::filesystem::exists(named));
    EXPECT_EQ(read_all(chosen),
              "date,time,break,outcome\r\n2025-01-15,09:00,Water,taken\r\n2025-01-15,09:45,Water,skipped\r\n");

    // A place that cannot be written to fails with the reason.
    window_service.save_path = (directory.path() / "missing" / "history.csv").string();
    // The folder does not exist, and the export must report that rather than create it.
    auto failed = export_from("main", json::object());
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error().find("could not export the history"), std::string::npos) << failed.error();

    // Only the main window may ask.
    EXPECT_FALSE(export_from("tray", json::object()).ok());
    // Three dialogs for the cancelled, the saved and the failed export. The call from the other
    // window was refused before a dialog opened.
    EXPECT_EQ(window_service.save_dialogs.size(), 3u);
}

}  // namespace
}  // namespace calmora::history
