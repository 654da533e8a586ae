#include "core/base/log.hpp"

#include <cstdio>
#include <mutex>

#include <glib.h>

namespace calmora::log {
namespace {

std::mutex sink_mutex;
Sink& current_sink() {
    static Sink sink;
    return sink;
}

const char* level_name(Level level) {
    switch (level) {
        case Level::debug: return "DEBUG";
        case Level::info: return "INFO";
        case Level::warning: return "WARN";
        case Level::error: return "ERROR";
    }
    return "";
}

bool debug_enabled() {
    static const bool enabled = g_getenv("CALMORA_DEBUG") != nullptr;
    return enabled;
}

void write(Level level, std::string_view text) {
    {
        std::lock_guard lock(sink_mutex);
        if (current_sink()) {
            current_sink()(level, std::string(text));
            return;
        }
    }
    if (level == Level::debug && !debug_enabled()) return;
    // g_error() would abort; errors of ours are recoverable, so every level is logged as a
    // structured message and printed by our writer.
    GLogLevelFlags flags = level == Level::error     ? G_LOG_LEVEL_CRITICAL
                           : level == Level::warning ? G_LOG_LEVEL_WARNING
                           : level == Level::info    ? G_LOG_LEVEL_INFO
                                                     : G_LOG_LEVEL_DEBUG;
    const std::string message(text);
    g_log_structured("calmora", flags, "CALMORA_LEVEL", level_name(level), "MESSAGE", "%s",
                     message.c_str());
}

GLogWriterOutput stderr_writer(GLogLevelFlags flags, const GLogField* fields, gsize count, gpointer) {
    const char* message = "";
    const char* level = nullptr;
    for (gsize i = 0; i < count; ++i) {
        if (g_strcmp0(fields[i].key, "MESSAGE") == 0) message = static_cast<const char*>(fields[i].value);
        if (g_strcmp0(fields[i].key, "CALMORA_LEVEL") == 0) level = static_cast<const char*>(fields[i].value);
    }
    if (!level) {
        // Messages of GLib itself: keep its own filtering for debug and info.
        if ((flags & (G_LOG_LEVEL_DEBUG | G_LOG_LEVEL_INFO)) != 0) return G_LOG_WRITER_HANDLED;
        level = (flags & G_LOG_LEVEL_WARNING) ? "WARN" : (flags & G_LOG_LEVEL_MESSAGE) ? "INFO" : "ERROR";
    }
    std::fprintf(stderr, "%s %s\n", level, message);
    std::fflush(stderr);
    return G_LOG_WRITER_HANDLED;
}

}  // namespace

void debug(std::string_view text) { write(Level::debug, text); }
void info(std::string_view text) { write(Level::info, text); }
void warning(std::string_view text) { write(Level::warning, text); }
void error(std::string_view text) { write(Level::error, text); }

void install_stderr_writer() { g_log_set_writer_func(stderr_writer, nullptr, nullptr); }

void set_sink(Sink sink) {
    std::lock_guard lock(sink_mutex);
    current_sink() = std::move(sink);
}

}  // namespace calmora::log
