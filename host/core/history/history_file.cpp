#include "core/history/history_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/base/atomic_file.hpp"
#include "core/base/log.hpp"
#include "core/base/os_error.hpp"
#include "shared/bounded_json.hpp"

namespace calmora::history {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Room for the instant, the outcome and the JSON around them; the two names share the rest.
constexpr std::size_t max_name_bytes = (max_line_bytes - 256) / 2;

// Cut at a character boundary, so the line stays valid UTF-8.
std::string cut_to(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

struct ParsedLine {
    HistoryRecord record;
    bool known = false;  // false: a well-formed line whose outcome this version does not know
};

std::optional<ParsedLine> parse_line(std::string_view line) {
    if (line.empty() || line.size() > max_line_bytes) return std::nullopt;
    auto value = parse_bounded_json(line);
    if (!value || !value->is_object()) return std::nullopt;
    const auto at = value->find("at");
    const auto outcome = value->find("outcome");
    if (at == value->end() || !at->is_number_integer() || outcome == value->end() || !outcome->is_string())
        return std::nullopt;
    ParsedLine parsed;
    parsed.record.at = at->get<Instant>();
    if (const auto known = outcome_from_name(outcome->get_ref<const std::string&>())) {
        parsed.record.outcome = *known;
        parsed.known = true;
    }
    return parsed;
}

// Calls `each` with every complete line of `text` (without its newline).
template <typename Each>
void for_each_line(std::string_view text, Each each) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) return;  // unfinished: a kill cut it short
        each(text.substr(start, end - start));
        start = end + 1;
    }
}

bool is_regular_file(int descriptor) {
    struct stat status = {};
    return ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

bool ends_with_newline(int descriptor) {
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0 || status.st_size == 0) return true;
    char last = '\n';
    return ::pread(descriptor, &last, 1, status.st_size - 1) != 1 || last == '\n';
}

}  // namespace

std::string history_line(const BreakOutcome& outcome) {
    const json line{{"at", outcome.at},
                    {"breakId", cut_to(outcome.break_id, max_name_bytes)},
                    {"breakName", cut_to(outcome.break_name, max_name_bytes)},
                    {"outcome", outcome_name(outcome.outcome)}};
    // Invalid UTF-8 in a name is replaced rather than failing the whole line.
    return line.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

std::vector<HistoryRecord> parse_history(std::string_view text) {
    std::vector<HistoryRecord> records;
    for_each_line(text, [&](std::string_view line) {
        if (auto parsed = parse_line(line); parsed && parsed->known) records.push_back(parsed->record);
    });
    return records;
}

std::vector<BreakOutcome> parse_history_outcomes(std::string_view text) {
    std::vector<BreakOutcome> outcomes;
    for_each_line(text, [&](std::string_view line) {
        const auto parsed = parse_line(line);
        if (!parsed || !parsed->known) return;
        // A line that parsed once parses again; reading the names only here keeps the counts cheap.
        const json value = json::parse(line);
        auto text_of = [&](const char* key) {
            const auto it = value.find(key);
            return it != value.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        outcomes.push_back({parsed->record.at, text_of("breakId"), text_of("breakName"), parsed->record.outcome});
    });
    return outcomes;
}

Status append_history_line(const fs::path& path, const std::string& line) {
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    // O_NOFOLLOW: a symlink put in the file's place is refused, not written through; O_NONBLOCK:
    // a FIFO there must not hold the writer, and is refused as no regular file below.
    const int descriptor =
        ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (descriptor < 0) return Error{os_error("could not open", path, errno)};
    if (!is_regular_file(descriptor)) {
        ::close(descriptor);
        return Error{"could not write " + path.string() + ": not a regular file"};
    }
    // Read and write: the last byte tells whether a kill cut the last line short. One write for
    // the whole line: a kill either keeps it whole or cuts this line alone.
    const std::string bytes = ends_with_newline(descriptor) ? line : "\n" + line;
    ssize_t written = -1;
    do written = ::write(descriptor, bytes.data(), bytes.size());
    while (written < 0 && errno == EINTR);
    const int write_error = errno;
    const bool flushed = written >= 0 && ::fdatasync(descriptor) == 0;
    const int flush_error = errno;
    ::close(descriptor);
    if (written < 0) return Error{os_error("could not write", path, write_error)};
    if (static_cast<std::size_t>(written) != bytes.size())
        return Error{"could not write " + path.string() + ": disk full"};
    if (!flushed) return Error{os_error("could not flush", path, flush_error)};
    return ok_status();
}

Result<std::string> read_history_text(const fs::path& path, std::size_t max_bytes) {
    // O_NONBLOCK: a FIFO put in the file's place must not hold the reader; O_NOFOLLOW: nor is a
    // symlink there read as the history.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (descriptor < 0) {
        if (errno == ENOENT) return std::string();
        return Error{os_error("could not open", path, errno)};
    }
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return Error{"could not read " + path.string() + ": not a regular file"};
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    const std::size_t start = size > max_bytes ? size - max_bytes : 0;
    if (start > 0)
        log::warning("[History] " + path.string() + " holds " + std::to_string(size) + " bytes; only its last " +
                     std::to_string(max_bytes) + " are read, the older outcomes are left out");
    std::string text(size - start, '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t count =
            ::pread(descriptor, text.data() + done, text.size() - done, static_cast<off_t>(start + done));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            const int error_number = errno;
            ::close(descriptor);
            return Error{os_error("could not read", path, error_number)};
        }
        if (count == 0) break;  // the file shrank meanwhile
        done += static_cast<std::size_t>(count);
    }
    ::close(descriptor);
    text.resize(done);
    // Started inside a line: its rest is no line.
    if (start > 0) {
        const std::size_t newline = text.find('\n');
        text.erase(0, newline == std::string::npos ? text.size() : newline + 1);
    }
    return text;
}

Status drop_history_before(const fs::path& path, Instant oldest_kept) {
    // The rewrite must see the whole file: what it does not read it would drop. A file too big
    // for that is left whole.
    struct stat status = {};
    if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<std::uintmax_t>(status.st_size) > max_rewrite_bytes)
        return Error{path.string() + " holds " + std::to_string(status.st_size) +
                     " bytes, more than a rewrite reads; left whole"};
    auto text = read_history_text(path, max_rewrite_bytes);
    if (!text) return Error{text.error()};
    std::string kept;
    kept.reserve(text->size());
    bool dropped = false;
    for_each_line(*text, [&](std::string_view line) {
        const auto parsed = parse_line(line);
        if (!parsed || parsed->record.at < oldest_kept) {
            dropped = true;
            return;
        }
        kept.append(line).push_back('\n');
    });
    if (!dropped) return ok_status();
    return write_file_atomically(path, kept, 0600);
}

}  // namespace calmora::history
