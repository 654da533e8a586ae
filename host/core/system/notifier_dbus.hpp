#pragma once
// Desktop notifications through org.freedesktop.Notifications on the session bus.

#include <cstdint>
#include <map>
#include <string>

#include <gio/gio.h>

#include "core/system/notifier.hpp"

namespace calmora::system {

// Posts each notification asynchronously as app "Calmora" with no actions, no hints and the
// server's default timeout; the body is sent escaped, so that it shows as the text it is.
// `done` runs on the main context once the server answered; a missing session bus or a refused
// call reaches it as an error with the bus's message. Calls still under way when the notifier
// is destroyed are cancelled and their `done` never runs.
class DbusNotifier final : public Notifier {
public:
    // `icon_path`: the application's 32-pixel icon; used when it is an absolute path to an
    // existing file, otherwise notifications go without an icon.
    explicit DbusNotifier(const std::string& icon_path = {});
    ~DbusNotifier() override;
    DbusNotifier(const DbusNotifier&) = delete;
    DbusNotifier& operator=(const DbusNotifier&) = delete;

    void notify(const std::string& title, const std::string& body, std::function<void(Status)> done = {}) override;
    // The action goes with its own key; the server's ActionInvoked signal for that
    // notification runs it. Only signals from the owner of
    // org.freedesktop.Notifications are heard, and only for notifications this notifier posted.
    void notify_with_action(const std::string& title, const std::string& body, Action action,
                            std::function<void(Status)> done = {}) override;

    const std::string& icon() const { return m_icon; }

private:
    struct Pending;
    GVariant* notify_parameters(const std::string& title, const std::string& body, const std::string& action_label);
    void listen(GDBusConnection* bus);
    // Tells `done` how the post went, unless cancelled, and frees the request.
    static void finish_pending(Pending* pending, GError* error);
    static void on_bus(GObject* source, GAsyncResult* result, gpointer data);
    static void on_posted(GObject* source, GAsyncResult* result, gpointer data);
    static void on_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                          GVariant* parameters, gpointer data);

    std::string m_icon;
    GCancellable* m_cancellable;
    GDBusConnection* m_bus = nullptr;
    unsigned m_action_subscription = 0;
    unsigned m_closed_subscription = 0;
    // Posted notifications with an action, by the server's id; closed ones are dropped.
    std::map<std::uint32_t, std::function<void()>> m_actions;
};

}  // namespace calmora::system
