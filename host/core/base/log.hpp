#pragma once
// Log lines of the core go to standard error through GLib's log functions, one line each, with
// the level in front. Control characters in a line (from a break's name, say) are written as
// escapes such as \n and \x1b, so no text can break a line in two or reach the terminal as a
// command. Tests replace the sink to read what was logged.

#include <functional>
#include <string>
#include <string_view>

namespace calmora::log {

enum class Level { debug, info, warning, error };

void debug(std::string_view text);
void info(std::string_view text);
void warning(std::string_view text);
void error(std::string_view text);

// Installs the GLib log writer that prints every level (info included) to standard error.
void install_stderr_writer();

using Sink = std::function<void(Level, const std::string&)>;
// Routes every log line to `sink` instead of standard error; an empty function restores it.
void set_sink(Sink sink);

}  // namespace calmora::log
