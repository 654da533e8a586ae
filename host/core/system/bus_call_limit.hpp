#pragma once
// What one call from the session bus may carry to the objects Calmora exports there (the tray
// icon and its menu). Any program of the session may call them; GDBus reads a whole message
// into memory before any handler runs, so a call of millions of menu events would take the
// core's memory up by tens of megabytes, and the freed memory would stay with the process.
// A filter on the connection answers such a call with LimitsExceeded before it is dispatched,
// and asks malloc to hand freed memory back to the system afterwards.

#include <cstddef>
#include <string>
#include <vector>

typedef struct _GDBusConnection GDBusConnection;

namespace calmora::system {

// Far above any call a tray makes (a few events or ids, some bytes each).
inline constexpr std::size_t max_bus_call_body_bytes = 64 * 1024;
// The most entries one group call of the menu (events, ids) may name.
inline constexpr std::size_t max_menu_group_entries = 64;
inline constexpr const char* limits_exceeded_error = "org.freedesktop.DBus.Error.LimitsExceeded";

class BusCallLimit {
public:
    // Holds calls to `paths` on `connection` to `max_body_bytes` of arguments while it lives.
    BusCallLimit(GDBusConnection* connection, std::vector<std::string> paths,
                 std::size_t max_body_bytes = max_bus_call_body_bytes);
    ~BusCallLimit();
    BusCallLimit(const BusCallLimit&) = delete;
    BusCallLimit& operator=(const BusCallLimit&) = delete;

    struct State;

private:
    GDBusConnection* m_connection;
    unsigned m_filter = 0;
    State* m_state;
};

// Asks malloc (malloc_trim) to hand freed memory back to the system once the main loop is idle.
// Safe from any thread.
void return_freed_memory_soon();

}  // namespace calmora::system
