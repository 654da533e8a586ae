#pragma once
// IANA time zones for the working hours: the system's zone name, the names the system knows, and
// the weekday and clock time of an instant in a named zone (GLib's time-zone database).

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glib.h>

#include "core/base/clock.hpp"

namespace calmora::scheduler {

// Where the system's zone name may come from, in the order they are consulted.
struct TimezoneSources {
    std::optional<std::string> tz_variable;          // $TZ
    std::optional<std::string> etc_timezone;         // the text of /etc/timezone
    std::optional<std::string> localtime_link;       // the target of the /etc/localtime symlink
    std::optional<std::string> glib_local_identifier;  // GLib's identifier of the local zone
};

// The first source that names a zone (as judged by `names_zone`), else "UTC". A leading ':' of
// $TZ is dropped; the link target counts from after "zoneinfo/".
std::string pick_system_timezone(const TimezoneSources& sources,
                                 const std::function<bool(const std::string&)>& names_zone);

// Whether `name` is an IANA zone name that this system's database holds.
bool is_known_timezone(const std::string& name);

// The IANA name of the system's zone, read from this machine.
std::string system_timezone_name();

// Every zone name of the system's database, sorted.
std::vector<std::string> list_timezones();

// One reference to a GLib time zone.
class TimeZone {
public:
    explicit TimeZone(GTimeZone* owned) : m_zone(owned) {}
    TimeZone(const TimeZone& other) : m_zone(g_time_zone_ref(other.m_zone)) {}
    TimeZone& operator=(const TimeZone& other);
    ~TimeZone() { g_time_zone_unref(m_zone); }

    GTimeZone* get() const { return m_zone; }

private:
    GTimeZone* m_zone;
};

struct LocalTime {
    int weekday;  // 0 Sunday … 6 Saturday
    int hour;     // 0 … 23
    int minute;   // 0 … 59
};

// The weekday and clock time of `instant` in `zone`; nothing outside GLib's range of dates.
std::optional<LocalTime> local_time(Instant instant, const TimeZone& zone);

// Maps zone names to zones. An empty name is the system's zone; a name the database does not
// know is the system's zone too, with one warning per name for the life of the resolver.
class ZoneResolver {
public:
    TimeZone resolve(const std::string& name);

private:
    std::map<std::string, TimeZone> m_known;
    std::set<std::string> m_unknown;
};

}  // namespace calmora::scheduler
