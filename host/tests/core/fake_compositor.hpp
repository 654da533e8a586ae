#pragma once
// A small Wayland compositor for tests, on a thread of its own: a seat, and the idle notification
// protocols and the list of toplevel windows that a test asks for. It records the idle
// notifications that clients create and sends them "idled" and "resumed" on request, and tells
// clients of the toplevels a test adds, changes and closes; each request returns once the events
// are on their way.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct wl_client;
struct wl_display;
struct wl_event_source;
struct wl_resource;

namespace calmora::testing {

class FakeCompositor {
public:
    enum class Protocol { ext_idle_notify, kde_idle, wlr_foreign_toplevel };

    // Listens on `runtime_directory`/`socket_name`, offering a seat and `protocols`.
    FakeCompositor(const std::filesystem::path& runtime_directory, const std::string& socket_name,
                   std::vector<Protocol> protocols);
    ~FakeCompositor();
    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;

    struct Notification {
        Protocol protocol;
        unsigned timeout_ms;
        bool has_seat;
    };
    // The idle notifications that clients hold now.
    std::vector<Notification> notifications();
    // Connections made so far, and those still open.
    int connections();
    int open_connections();

    // Tells every notification that the seat went idle, or that input came again.
    void send_idled();
    void send_resumed();
    // Ends every client's connection.
    void disconnect_clients();

    // A toplevel window with its app_id and states (wlroots' state values); answers its number.
    int add_toplevel(const std::string& app_id, std::vector<std::uint32_t> states);
    void set_toplevel_states(int toplevel, std::vector<std::uint32_t> states);
    void close_toplevel(int toplevel);

private:
    struct ClientWatch;
    struct Held {
        wl_resource* resource;
        Notification notification;
    };

    // Runs `task` on the compositor's thread and waits until it has run and its events are sent.
    void run(std::function<void()> task);
    static int on_task(int fd, unsigned mask, void* data);
    static void bind_seat(wl_client* client, void* data, unsigned version, unsigned id);
    static void bind_ext_notifier(wl_client* client, void* data, unsigned version, unsigned id);
    static void bind_kde_idle(wl_client* client, void* data, unsigned version, unsigned id);
    static void bind_toplevel_manager(wl_client* client, void* data, unsigned version, unsigned id);
    static void forget(wl_resource* resource);
    struct Toplevel {
        std::string app_id;
        std::vector<std::uint32_t> states;
        bool closed = false;
    };
    // Tells a client's toplevel manager of a toplevel, and keeps the handle for later changes.
    void announce(wl_resource* manager, int toplevel);
    void send_states(wl_resource* handle, const Toplevel& toplevel);

    wl_display* m_display = nullptr;
    int m_task_fd = -1;
    wl_event_source* m_task_source = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::function<void()> m_task;          // guarded by m_mutex
    bool m_task_pending = false;           // guarded by m_mutex
    bool m_stopping = false;               // read on the compositor's thread only
    std::vector<Held> m_held;              // compositor's thread only
    std::vector<Toplevel> m_toplevels;     // compositor's thread only
    std::vector<wl_resource*> m_managers;  // compositor's thread only
    struct Handle {
        wl_resource* resource;
        int toplevel;
    };
    std::vector<Handle> m_handles;  // compositor's thread only
    int m_connections = 0;          // compositor's thread only
    std::unique_ptr<ClientWatch> m_client_watch;
    std::thread m_thread;
};

}  // namespace calmora::testing
