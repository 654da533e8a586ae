#include "core/system/bus_call_limit.hpp"

#include <malloc.h>

#include <algorithm>
#include <atomic>

#include <gio/gio.h>

#include "core/base/log.hpp"

namespace calmora::system {

// Shared with the filter, which runs on GDBus's worker thread and may outlive the limit by a
// call; freed by the filter's destroy notify.
struct BusCallLimit::State {
    std::vector<std::string> paths;
    std::size_t max_body_bytes;
    std::atomic<unsigned> refused{0};
};

namespace {

std::atomic<bool> trim_pending{false};

gboolean trim_now(gpointer) {
    trim_pending = false;
    ::malloc_trim(0);
    return G_SOURCE_REMOVE;
}

bool is_for(const BusCallLimit::State& state, GDBusMessage* message) {
    const char* path = g_dbus_message_get_path(message);
    return path && std::find(state.paths.begin(), state.paths.end(), path) != state.paths.end();
}

GDBusMessage* filter(GDBusConnection* connection, GDBusMessage* message, gboolean incoming, gpointer data) {
    auto& state = *static_cast<BusCallLimit::State*>(data);
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL ||
        !is_for(state, message))
        return message;
    GVariant* body = g_dbus_message_get_body(message);
    const std::size_t size = body ? g_variant_get_size(body) : 0;
    if (size <= state.max_body_bytes) return message;

    if ((g_dbus_message_get_flags(message) & G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED) == 0) {
        const std::string text = "a call may carry at most " + std::to_string(state.max_body_bytes) + " bytes";
        GDBusMessage* reply = g_dbus_message_new_method_error_literal(message, limits_exceeded_error, text.c_str());
        g_dbus_connection_send_message(connection, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
        g_object_unref(reply);
    }
    // One line for the first refusal and then one per hundred, so a flood cannot fill the log.
    if (const unsigned refused = state.refused++; refused % 100 == 0) {
        const char* sender = g_dbus_message_get_sender(message);
        const char* member = g_dbus_message_get_member(message);
        log::warning(std::string("refused a bus call ") + (member ? member : "?") + " from " + (sender ? sender : "?") +
                     " of " + std::to_string(size) + " bytes (" + std::to_string(refused + 1) + " so far)");
    }
    g_object_unref(message);
    return_freed_memory_soon();
    return nullptr;
}

}  // namespace

void return_freed_memory_soon() {
    if (trim_pending.exchange(true)) return;
    // The main context: the refused message is gone by the time it runs.
    g_idle_add_full(G_PRIORITY_LOW, trim_now, nullptr, nullptr);
}

BusCallLimit::BusCallLimit(GDBusConnection* connection, std::vector<std::string> paths, std::size_t max_body_bytes)
    : m_connection(G_DBUS_CONNECTION(g_object_ref(connection))), m_state(new State{std::move(paths), max_body_bytes}) {
    m_filter = g_dbus_connection_add_filter(m_connection, filter, m_state,
                                            [](gpointer data) { delete static_cast<State*>(data); });
}

BusCallLimit::~BusCallLimit() {
    g_dbus_connection_remove_filter(m_connection, m_filter);
    g_object_unref(m_connection);
}

}  // namespace calmora::system
