#pragma once
// The history file: one JSON object per line, one line per outcome, only ever appended to
// (and now and then rewritten whole without its oldest lines). A line is written with a single
// write and flushed, so a kill loses at most the line being written; a line that a kill cut
// short is skipped by the reader, and the next append starts on a line of its own, so it never
// joins a damaged line.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/history/outcome.hpp"
#include "shared/result.hpp"

namespace calmora::history {

inline constexpr const char* history_file_name = "calmora_history.jsonl";

// Lines longer than this are no line of ours and are skipped; names are cut to fit.
inline constexpr std::size_t max_line_bytes = 4096;
// The reader takes at most this much of the end of the file; a year of breaks takes a few MiB.
inline constexpr std::size_t max_read_bytes = 16 * 1024 * 1024;
// The daily rewrite reads the whole file, up to this much; a bigger file is not rewritten.
inline constexpr std::size_t max_rewrite_bytes = 4 * max_read_bytes;

// The line for `outcome`, newline included: {"at":…,"breakId":…,"breakName":…,"outcome":…}.
std::string history_line(const BreakOutcome& outcome);

// What the reader keeps of a line.
struct HistoryRecord {
    Instant at = 0;
    Outcome outcome = Outcome::taken;
    friend bool operator==(const HistoryRecord&, const HistoryRecord&) = default;
};

// Every well-formed line of `text` whose outcome this version knows; damaged, foreign and
// overlong lines are skipped, and so is an unfinished last line.
std::vector<HistoryRecord> parse_history(std::string_view text);

// Like `parse_history`, with each line's break as well.
std::vector<BreakOutcome> parse_history_outcomes(std::string_view text);

// Appends `line` (one complete line) to the file, creating it and its folder; when the file does
// not end with a newline (a kill cut its last line short) the line starts on a new one.
Status append_history_line(const std::filesystem::path& path, const std::string& line);

// The file's text, or its last `max_bytes` from the start of a line (with a warning in the log
// that older lines are left out); a missing file is empty. A symlink, a FIFO or anything else
// but a regular file in the file's place is refused, by the appender as well.
Result<std::string> read_history_text(const std::filesystem::path& path, std::size_t max_bytes = max_read_bytes);

// Rewrites the file without the lines from before `oldest_kept` and without damaged lines;
// leaves it untouched when there is nothing to drop, and when it is bigger than
// `max_rewrite_bytes`. The rewrite replaces the file atomically, never through a symlink.
Status drop_history_before(const std::filesystem::path& path, Instant oldest_kept);

}  // namespace calmora::history
