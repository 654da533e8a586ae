#include "core/system/time_zones.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <glib.h>

#include "core/base/log.hpp"

namespace calmora::system {

struct TimeZone::Data {
    explicit Data(GTimeZone* owned) : zone(owned) {}
    ~Data() { g_time_zone_unref(zone); }
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;
    GTimeZone* zone;
};

namespace {

TimeZone wrapped(GTimeZone* owned) { return TimeZone(std::make_shared<const TimeZone::Data>(owned)); }

const std::filesystem::path zoneinfo_directory = "/usr/share/zoneinfo";

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::optional<std::string> read_first_line(const char* path) {
    std::ifstream file(path);
    std::string line;
    if (!file || !std::getline(file, line)) return std::nullopt;
    return line;
}

// Opened only once it is known to be a regular file: a FIFO would block the opening thread.
bool starts_with_tzif(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    char magic[4] = {};
    return file.read(magic, sizeof magic) && std::string_view(magic, sizeof magic) == "TZif";
}

}  // namespace

std::string pick_system_timezone(const TimezoneSources& sources,
                                 const std::function<bool(const std::string&)>& names_zone) {
    auto usable = [&](const std::optional<std::string>& candidate) {
        return candidate && !candidate->empty() && names_zone(*candidate);
    };

    if (sources.tz_variable) {
        std::string name = *sources.tz_variable;
        if (!name.empty() && name.front() == ':') name.erase(0, 1);
        if (usable(name)) return name;
    }
    if (sources.etc_timezone) {
        std::optional<std::string> name = trimmed(*sources.etc_timezone);
        if (usable(name)) return *name;
    }
    if (sources.localtime_link) {
        const std::string& target = *sources.localtime_link;
        const auto marker = target.find("zoneinfo/");
        if (marker != std::string::npos) {
            std::optional<std::string> name = target.substr(marker + std::string("zoneinfo/").size());
            if (usable(name)) return *name;
        }
    }
    if (usable(sources.glib_local_identifier)) return *sources.glib_local_identifier;
    return "UTC";
}

bool is_zone_name(const std::string& name) {
    if (name.empty() || name.size() > max_zone_name_length) return false;
    bool component_start = true;
    for (const char c : name) {
        if (c == '/') {
            if (component_start) return false;  // a leading '/' or an empty component
            component_start = true;
            continue;
        }
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                             c == '+' || c == '-';
        if (!allowed) return false;
        component_start = false;
    }
    return !component_start;
}

namespace {

// The zone of a database name that names a regular TZif file, loaded from that very file: GLib
// would take an absolute path or a "../" name as a file to open just as well, FIFOs included.
GTimeZone* load_known_zone(const std::string& name) {
    if (!is_zone_name(name)) return nullptr;
    const std::filesystem::path file = zoneinfo_directory / name;
    struct stat status = {};
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || !starts_with_tzif(file)) return nullptr;
    return g_time_zone_new_identifier(file.c_str());
}

// How a name the database does not hold appears in the log: whole when it is short.
std::string shown_name(const std::string& name) {
    if (name.size() <= max_zone_name_length) return name;
    return name.substr(0, max_zone_name_length) + "… (" + std::to_string(name.size()) + " bytes)";
}

}  // namespace

bool is_known_timezone(const std::string& name) {
    GTimeZone* zone = load_known_zone(name);
    if (!zone) return false;
    g_time_zone_unref(zone);
    return true;
}

std::string system_timezone_name() {
    TimezoneSources sources;
    if (const char* variable = g_getenv("TZ")) sources.tz_variable = variable;
    sources.etc_timezone = read_first_line("/etc/timezone");
    if (gchar* target = g_file_read_link("/etc/localtime", nullptr)) {
        sources.localtime_link = target;
        g_free(target);
    }
    GTimeZone* local = g_time_zone_new_local();
    if (const char* identifier = g_time_zone_get_identifier(local)) sources.glib_local_identifier = identifier;
    g_time_zone_unref(local);
    return pick_system_timezone(sources, is_known_timezone);
}

std::vector<std::string> list_timezones() {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::recursive_directory_iterator walk(zoneinfo_directory, error);
    if (error) return names;
    for (auto it = walk; it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (error) break;
        const auto relative = it->path().lexically_relative(zoneinfo_directory).generic_string();
        // "posix" and "right" repeat the whole database under other rules.
        if (it.depth() == 0 && it->is_directory(error) && (relative == "posix" || relative == "right")) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(error)) continue;
        // Data files beside the zones (zone.tab, tzdata.zi, leapseconds) and aliases of other
        // things ("localtime", "posixrules", "Factory") are no zones to offer.
        if (relative.find('.') != std::string::npos || relative == "localtime" || relative == "posixrules" ||
            relative == "Factory")
            continue;
        if (starts_with_tzif(it->path())) names.push_back(relative);
    }
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// A zone worth offering by its name: a region and a place ("Europe/Kyiv"), not a fixed offset
// ("Etc/GMT-5") nor a bare rule name ("EST5EDT").
bool is_place_zone(const std::string& name) {
    return name.find('/') != std::string::npos && name.rfind("Etc/", 0) != 0 && is_zone_name(name);
}

std::vector<std::string> place_zones_and_utc(std::vector<std::string> names) {
    std::vector<std::string> offered;
    for (auto& name : names)
        if (is_place_zone(name)) offered.push_back(std::move(name));
    offered.push_back("UTC");
    std::sort(offered.begin(), offered.end());
    offered.erase(std::unique(offered.begin(), offered.end()), offered.end());
    return offered;
}

}  // namespace

std::vector<std::string> current_zone_names(std::string_view tzdata_zi) {
    // Each zone of its own is a line "Z NAME ..."; older names are "L TARGET NAME" lines.
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < tzdata_zi.size()) {
        std::size_t end = tzdata_zi.find('\n', start);
        if (end == std::string_view::npos) end = tzdata_zi.size();
        const std::string_view line = tzdata_zi.substr(start, end - start);
        start = end + 1;
        if (line.size() < 3 || line[0] != 'Z' || (line[1] != ' ' && line[1] != '\t')) continue;
        const std::size_t name_start = line.find_first_not_of(" \t", 1);
        if (name_start == std::string_view::npos) continue;
        const std::size_t name_end = line.find_first_of(" \t\r", name_start);
        names.emplace_back(line.substr(
            name_start, name_end == std::string_view::npos ? std::string_view::npos : name_end - name_start));
    }
    return place_zones_and_utc(std::move(names));
}

std::vector<std::string> list_current_timezones() {
    std::ifstream file(zoneinfo_directory / "tzdata.zi", std::ios::binary);
    if (file) {
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        auto names = current_zone_names(text);
        // More than "UTC" alone: the file was read and named zones.
        if (names.size() > 1) return names;
    }
    return place_zones_and_utc(list_timezones());
}

std::optional<int> utc_offset_minutes(const std::string& name, Instant at) {
    GTimeZone* zone = load_known_zone(name);
    if (!zone) return std::nullopt;
    const gint64 seconds = at >= 0 ? at / 1000 : -((-at + 999) / 1000);
    const gint interval = g_time_zone_find_interval(zone, G_TIME_TYPE_UNIVERSAL, seconds);
    const int offset = interval < 0 ? 0 : g_time_zone_get_offset(zone, interval) / 60;
    g_time_zone_unref(zone);
    return offset;
}

namespace {

// `instant` as a date and time in `zone`, or null outside GLib's range; the caller unrefs it.
GDateTime* zoned_date_time(Instant instant, const TimeZone& zone) {
    // Whole seconds, rounded down, so that an instant just before a minute stays in it.
    const gint64 seconds = instant >= 0 ? instant / 1000 : -((-instant + 999) / 1000);
    GDateTime* universal = g_date_time_new_from_unix_utc(seconds);
    if (!universal) return nullptr;
    GDateTime* local = g_date_time_to_timezone(universal, zone.data().zone);
    g_date_time_unref(universal);
    return local;
}

}  // namespace

std::optional<LocalTime> local_time(Instant instant, const TimeZone& zone) {
    GDateTime* local = zoned_date_time(instant, zone);
    if (!local) return std::nullopt;
    LocalTime result{g_date_time_get_day_of_week(local) % 7, g_date_time_get_hour(local),
                     g_date_time_get_minute(local)};
    g_date_time_unref(local);
    return result;
}

std::optional<LocalDate> local_date(Instant instant, const TimeZone& zone) {
    GDateTime* local = zoned_date_time(instant, zone);
    if (!local) return std::nullopt;
    int year = 0, month = 0, day = 0;
    g_date_time_get_ymd(local, &year, &month, &day);
    g_date_time_unref(local);
    return LocalDate{year, month, day};
}

TimeZone ZoneResolver::resolve(const std::string& name) {
    if (name.empty()) return wrapped(g_time_zone_new_local());
    if (auto found = m_known.find(name); found != m_known.end()) return found->second;
    if (name != m_last_unknown) {
        if (GTimeZone* zone = load_known_zone(name)) return m_known.emplace(name, wrapped(zone)).first->second;
        m_last_unknown = name;
        log::warning("[Scheduler] Unknown time zone \"" + shown_name(name) + "\", using the system's zone");
    }
    return wrapped(g_time_zone_new_local());
}

}  // namespace calmora::system
