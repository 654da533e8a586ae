#pragma once
// Launch at login on Linux desktops: an entry in the user's XDG autostart folder, which the
// session starts at login, as freedesktop.org's desktop autostart convention has it.
// Registered means the entry is there and not switched off.

#include <filesystem>
#include <string>

#include "core/system/launch_at_login.hpp"

namespace calmora::system {

class XdgAutostart final : public LaunchAtLogin {
public:
    // The entry `<entry_id>.desktop` in `directory`, named `name`, starting `executable` with no
    // arguments.
    XdgAutostart(std::filesystem::path directory, const std::string& entry_id, std::string name,
                 std::filesystem::path executable);

    // $XDG_CONFIG_HOME/autostart, or ~/.config/autostart where that is unset or not absolute.
    static std::filesystem::path default_directory();

    // False without the entry, and for an entry the session skips: one that cannot be read as a
    // desktop entry, one with Hidden=true, one that GNOME's switch turned off, or one whose
    // program GLib cannot find.
    Result<bool> is_enabled() override;
    // Writes the entry afresh (atomically), creating the folder when needed; an error when the
    // entry written cannot be started.
    Status enable() override;
    // Removes the entry.
    Status disable() override;

    const std::filesystem::path& entry_path() const { return m_entry_path; }

private:
    std::filesystem::path m_entry_path;
    std::string m_name;
    std::filesystem::path m_executable;
};

// One argument of an Exec line as the Desktop Entry specification wants it: in double quotes,
// with '"', '`', '$' and '\' escaped by a backslash, '%' doubled (no field code), and then the
// value escaped as a string value of the file (a backslash doubled, control characters as \n, \t,
// \r).
std::string desktop_exec_argument(const std::string& argument);

// The Exec line that starts `executable` with no arguments. A path that holds '%' is handed to
// /bin/sh as an argument, since GLib cannot start a program whose written name holds "%%".
std::string autostart_exec_line(const std::filesystem::path& executable);

// The whole entry: Type=Application, Name and Exec.
std::string autostart_entry_text(const std::string& name, const std::filesystem::path& executable);

}  // namespace calmora::system
