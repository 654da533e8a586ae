#pragma once
// Desktop notifications through org.freedesktop.Notifications on the session bus.

#include <string>

#include "core/system/notifier.hpp"

typedef struct _GCancellable GCancellable;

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

    void notify(const std::string& title, const std::string& body,
                std::function<void(Status)> done = {}) override;

    const std::string& icon() const { return m_icon; }

private:
    std::string m_icon;
    GCancellable* m_cancellable;
};

}  // namespace calmora::system
