#include "core/system/launch_at_login_xdg.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>

#include <gio/gdesktopappinfo.h>
#include <glib.h>

#include "core/base/atomic_file.hpp"

namespace calmora::system {
namespace {

constexpr const char* entry_group = "Desktop Entry";

// The escapes of a string value in a desktop entry file.
std::string escape_string_value(const std::string& value) {
    std::string escaped;
    for (const char c : value) {
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\r':
                escaped += "\\r";
                break;
            default:
                escaped += c;
        }
    }
    // A leading space would be taken for the space around '='.
    if (!escaped.empty() && escaped.front() == ' ') escaped.replace(0, 1, "\\s");
    return escaped;
}

// A boolean key of the entry; nothing when it is missing or not a boolean.
std::optional<bool> read_boolean(GKeyFile* file, const char* key) {
    GError* error = nullptr;
    const gboolean value = g_key_file_get_boolean(file, entry_group, key, &error);
    if (error) {
        g_error_free(error);
        return std::nullopt;
    }
    return value != FALSE;
}

// Whether a desktop that starts entries through GLib (GNOME's session among them) can start this
// one: it must be an application entry whose program exists. GLib looks for the program as the
// Exec line's first word stands, before it reads '%%' as '%'.
bool startable(GKeyFile* file) {
    GDesktopAppInfo* info = g_desktop_app_info_new_from_keyfile(file);
    if (!info) return false;
    g_object_unref(info);
    return true;
}

}  // namespace

std::string desktop_exec_argument(const std::string& argument) {
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return escape_string_value(quoted);
}

std::string autostart_exec_line(const std::filesystem::path& executable) {
    const std::string path = executable.string();
    if (path.find('%') == std::string::npos) return desktop_exec_argument(path);
    // GLib would look for the program under its written name, "%%" and all, find nothing and
    // never start it. As an argument of the shell the path is read alike by every desktop.
    return desktop_exec_argument("/bin/sh") + " -c " + desktop_exec_argument("exec \"$0\"") + " " +
           desktop_exec_argument(path);
}

std::string autostart_entry_text(const std::string& name, const std::filesystem::path& executable) {
    return std::string("[Desktop Entry]\n") + "Type=Application\n" + "Name=" + escape_string_value(name) + "\n" +
           "Exec=" + autostart_exec_line(executable) + "\n";
}

XdgAutostart::XdgAutostart(std::filesystem::path directory, const std::string& entry_id, std::string name,
                           std::filesystem::path executable)
    : m_entry_path(std::move(directory) / (entry_id + ".desktop")),
      m_name(std::move(name)),
      m_executable(std::move(executable)) {}

std::filesystem::path XdgAutostart::default_directory() {
    // XDG base directories must be absolute: a relative path here is ignored.
    const char* config_home = g_getenv("XDG_CONFIG_HOME");
    if (config_home && g_path_is_absolute(config_home)) return std::filesystem::path(config_home) / "autostart";
    return std::filesystem::path(g_get_home_dir()) / ".config" / "autostart";
}

Result<bool> XdgAutostart::is_enabled() {
    std::error_code missing;
    if (!std::filesystem::exists(m_entry_path, missing)) {
        if (missing && missing != std::errc::no_such_file_or_directory)
            return Error{"cannot check " + m_entry_path.string() + ": " + missing.message()};
        return false;
    }
    GKeyFile* file = g_key_file_new();
    GError* error = nullptr;
    bool enabled = false;
    if (g_key_file_load_from_file(file, m_entry_path.c_str(), G_KEY_FILE_NONE, &error)) {
        enabled = g_key_file_has_group(file, entry_group) && read_boolean(file, "Hidden") != true &&
                  read_boolean(file, "X-GNOME-Autostart-enabled") != false && startable(file);
    } else if (g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_ACCES) ||
               g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_IO)) {
        const std::string text = error->message;
        g_error_free(error);
        g_key_file_free(file);
        return Error{"cannot read " + m_entry_path.string() + ": " + text};
    }
    // An entry that is not a desktop entry at all is one the session would skip.
    if (error) g_error_free(error);
    g_key_file_free(file);
    return enabled;
}

Status XdgAutostart::enable() {
    if (m_executable.empty()) return Error{"the path of the running program is unknown"};
    std::error_code error;
    std::filesystem::create_directories(m_entry_path.parent_path(), error);
    if (error) return Error{"cannot create " + m_entry_path.parent_path().string() + ": " + error.message()};
    if (auto written = write_file_atomically(m_entry_path, autostart_entry_text(m_name, m_executable)); !written)
        return written;
    // An entry the desktop cannot start is no registration: say so rather than report success.
    auto enabled = is_enabled();
    if (!enabled) return Error{enabled.error()};
    if (!*enabled)
        return Error{"the autostart entry " + m_entry_path.string() + " cannot be started: " + m_executable.string() +
                     " is not an executable program"};
    return ok_status();
}

Status XdgAutostart::disable() {
    if (std::remove(m_entry_path.c_str()) != 0 && errno != ENOENT)
        return Error{"cannot remove " + m_entry_path.string() + ": " + std::strerror(errno)};
    return ok_status();
}

}  // namespace calmora::system
