#pragma once
// Global shortcuts through the XDG desktop portal's GlobalShortcuts interface (KDE Plasma, GNOME
// 48 and later): a session is made, the shortcuts are bound once (the desktop asks the person
// for the keys in its own dialog, unless it already holds them), and their presses arrive as the
// portal's Activated signal. Where the session bus has no portal, or the portal no such
// interface, nothing happens.

#include <memory>
#include <string>
#include <vector>

#include "core/system/global_shortcuts.hpp"

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GCancellable GCancellable;
typedef struct _GVariant GVariant;

namespace calmora::system {

class PortalGlobalShortcuts final : public GlobalShortcuts {
public:
    // `application_id`: how the portal names Calmora to the person (a program outside a sandbox
    // tells it itself).
    explicit PortalGlobalShortcuts(std::string application_id);
    ~PortalGlobalShortcuts() override;
    PortalGlobalShortcuts(const PortalGlobalShortcuts&) = delete;
    PortalGlobalShortcuts& operator=(const PortalGlobalShortcuts&) = delete;

    void offer(std::vector<GlobalShortcut> shortcuts) override;

    // Where the session stands, for the log and the tests.
    enum class Stage { idle, connecting, creating_session, listing, binding, ready, unavailable };
    Stage stage() const { return m_stage; }

private:
    void on_connected(GDBusConnection* connection);
    void create_session();
    // Calls a portal method that answers through a Request object; `next` gets the response's
    // results, or nothing when the request failed or was refused.
    void request(const char* method, GVariant* parameters, const std::string& token,
                 void (PortalGlobalShortcuts::*next)(GVariant* results));
    void on_session(GVariant* results);
    void on_listed(GVariant* results);
    void on_bound(GVariant* results);
    void give_up(const std::string& why);
    static void on_signal(GDBusConnection*, const char*, const char* path, const char* interface, const char* member,
                          GVariant* parameters, void* self);

    std::string m_application_id;
    std::vector<GlobalShortcut> m_shortcuts;
    Stage m_stage = Stage::idle;
    GCancellable* m_cancellable;
    GDBusConnection* m_connection = nullptr;
    unsigned m_signals = 0;
    std::string m_session;
    // The request whose response is awaited, and what to do with it.
    std::string m_request_path;
    void (PortalGlobalShortcuts::*m_next)(GVariant*) = nullptr;
    unsigned m_token_counter = 0;
};

}  // namespace calmora::system
