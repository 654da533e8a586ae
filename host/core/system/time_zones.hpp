#pragma once
// IANA time zones for the working hours: the system's zone name, the names the system knows, and
// the weekday and clock time of an instant in a named zone (GLib's time-zone database).

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/clock.hpp"

namespace calmora::system {

// Where the system's zone name may come from, in the order they are consulted.
struct TimezoneSources {
    std::optional<std::string> tz_variable;            // $TZ
    std::optional<std::string> etc_timezone;           // the text of /etc/timezone
    std::optional<std::string> localtime_link;         // the target of the /etc/localtime symlink
    std::optional<std::string> glib_local_identifier;  // GLib's identifier of the local zone
};

// The first source that names a zone (as judged by `names_zone`), else "UTC". A leading ':' of
// $TZ is dropped; the link target counts from after "zoneinfo/".
std::string pick_system_timezone(const TimezoneSources& sources,
                                 const std::function<bool(const std::string&)>& names_zone);

// The longest zone name taken; the database's longest is about half of it.
inline constexpr std::size_t max_zone_name_length = 64;

// Whether `name` has the form of a zone database name: components of letters, digits, '_', '+'
// and '-' joined by single '/', no longer than `max_zone_name_length`. So no absolute path, no
// "." or "..", no NUL.
bool is_zone_name(const std::string& name);

// Whether `name` is a zone name (as above) that this system's database holds as a regular file.
bool is_known_timezone(const std::string& name);

// The IANA name of the system's zone, read from this machine.
std::string system_timezone_name();

// Every zone name of the system's database, sorted.
std::vector<std::string> list_timezones();

// The zones to offer a person: the names the database holds as zones of their own today (not the
// older names kept as links, such as Asia/Calcutta for Asia/Kolkata), without the fixed offsets
// of "Etc/" and the bare rule names ("CET", "EST5EDT"), with "UTC" for the universal one. Sorted.
// `tzdata_zi` is the text of the database's compiled source (zoneinfo/tzdata.zi).
std::vector<std::string> current_zone_names(std::string_view tzdata_zi);

// The same read from this system: from its tzdata.zi, else from the zone files themselves.
std::vector<std::string> list_current_timezones();

// How far `name`'s clocks stand from UTC at `at`, in minutes (east positive); nothing for a name
// the database does not hold.
std::optional<int> utc_offset_minutes(const std::string& name, Instant at);

// One zone of the database; copies share it. What it is made of stays inside time_zones.cpp.
class TimeZone {
public:
    struct Data;
    explicit TimeZone(std::shared_ptr<const Data> data) : m_data(std::move(data)) {}
    const Data& data() const { return *m_data; }

private:
    std::shared_ptr<const Data> m_data;
};

struct LocalTime {
    int weekday;  // 0 Sunday … 6 Saturday
    int hour;     // 0 … 23
    int minute;   // 0 … 59
};

// The weekday and clock time of `instant` in `zone`; nothing outside GLib's range of dates.
std::optional<LocalTime> local_time(Instant instant, const TimeZone& zone);

struct LocalDate {
    int year;
    int month;  // 1 … 12
    int day;    // 1 … 31
    friend bool operator==(const LocalDate&, const LocalDate&) = default;
};

// The calendar date of `instant` in `zone`; nothing outside GLib's range of dates.
std::optional<LocalDate> local_date(Instant instant, const TimeZone& zone);

// Maps zone names to zones. An empty name is the system's zone; a name the database does not
// know (see `is_known_timezone`) is the system's zone too, with one warning when it comes up,
// not one on every tick while it stays.
class ZoneResolver {
public:
    TimeZone resolve(const std::string& name);

private:
    std::map<std::string, TimeZone> m_known;
    // Only the last: the stored name is one at a time, and pages could make unknown names
    // without end.
    std::string m_last_unknown;
};

}  // namespace calmora::system
