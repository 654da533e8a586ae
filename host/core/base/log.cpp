#include "core/base/log.hpp"

#include <algorithm>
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
        case Level::debug:
            return "DEBUG";
        case Level::info:
            return "INFO";
        case Level::warning:
            return "WARN";
        case Level::error:
            return "ERROR";
    }
    return "";
}

// Log lines carry text from outside: a break's name, a path, a peer's bytes. Raw, a line break
// in it would forge a log line of its own and an escape sequence would drive the terminal; so
// control characters (C0, DEL, C1) and bytes that are not UTF-8 are written as escapes, and
// every other character, Unicode included, as it is.
std::string escape_controls(std::string_view text) {
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte != 0x7f && byte < 0x80;
    });
    if (plain) return std::string(text);
    std::string escaped;
    escaped.reserve(text.size() + 16);
    char code[8];
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end) {
        const gunichar c = g_utf8_get_char_validated(at, end - at);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned char>(*at));
            escaped += code;
            ++at;
            continue;
        }
        const char* next = g_utf8_next_char(at);
        if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\r') {
            escaped += "\\r";
        } else if (c == '\t') {
            escaped += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned char>(c));
            escaped += code;
        } else if (c >= 0x80 && c < 0xa0) {
            std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned short>(c));
            escaped += code;
        } else {
            escaped.append(at, next);
        }
        at = next;
    }
    return escaped;
}

bool debug_enabled() {
    static const bool enabled = g_getenv("CALMORA_DEBUG") != nullptr;
    return enabled;
}

void write(Level level, std::string_view raw) {
    const std::string text = escape_controls(raw);
    {
        std::lock_guard lock(sink_mutex);
        if (current_sink()) {
            current_sink()(level, text);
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
    g_log_structured("calmora", flags, "CALMORA_LEVEL", level_name(level), "MESSAGE", "%s", text.c_str());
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
        // Ours were escaped on the way in; GLib's own may quote outside text too.
        std::fprintf(stderr, "%s %s\n", level, escape_controls(message).c_str());
        std::fflush(stderr);
        return G_LOG_WRITER_HANDLED;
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
