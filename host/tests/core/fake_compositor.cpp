/*
 * Runs a small Wayland server on a thread of its own, so that clients can be tested against idle
 * and window events sent on demand. Once the thread runs, the display and the lists of resources
 * are used on it alone: the public methods pass a task to run(), which wakes the event loop
 * through an eventfd and waits until on_task() has carried it out. The bind callbacks record what
 * clients create, and the resources' destructors take it out again. The destructor stops the
 * thread before it takes the display down.
 */
#include "fake_compositor.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include <wayland-server.h>

#include "ext-idle-notify-v1-server-protocol.h"
#include "kde-idle-server-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-server-protocol.h"

namespace calmora::testing {

namespace {

// Destroying the resource also runs its destructor callback, which takes it out of the
// compositor's lists. Without that, later events would go to a dead resource.
void destroy_resource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
// For requests that need no effect here. They still need a handler, since libwayland aborts on a
// request whose entry is null.
void ignore_request(wl_client*, wl_resource*) {}

}  // namespace

// Counts the connections as libwayland-server accepts them.
struct FakeCompositor::ClientWatch {
    // The callback is a plain C function pointer and gets only this listener; wl_container_of
    // leads from it back to the watch and so to the owner.
    wl_listener listener;
    FakeCompositor* owner;
};

FakeCompositor::FakeCompositor(const std::filesystem::path& runtime_directory, const std::string& socket_name,
                               std::vector<Protocol> protocols) {
    m_display = wl_display_create();
    if (!m_display) throw std::runtime_error("cannot create a Wayland display");
    // libwayland-server places the socket in XDG_RUNTIME_DIR, read here once.
    const std::string previous = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "";
    // The environment belongs to the whole process, so it is changed just around the call that
    // reads it.
    setenv("XDG_RUNTIME_DIR", runtime_directory.c_str(), 1);
    const int added = wl_display_add_socket(m_display, socket_name.c_str());
    // Put back before the result is checked, so a failure leaves the variable restored too. An
    // empty earlier value counts as unset.
    if (previous.empty())
        unsetenv("XDG_RUNTIME_DIR");
    else
        setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
    if (added != 0) throw std::runtime_error("cannot listen on " + socket_name);

    m_client_watch = std::make_unique<ClientWatch>();
    m_client_watch->owner = this;
    m_client_watch->listener.notify = [](wl_listener* listener, void*) {
        ClientWatch* watch = wl_container_of(listener, watch, listener);
        ++watch->owner->m_connections;
    };
    // Added before the thread starts serving the socket, so the first client is counted as well.
    wl_display_add_client_created_listener(m_display, &m_client_watch->listener);
    wl_global_create(m_display, &wl_seat_interface, 1, this, &FakeCompositor::bind_seat);
    // Only the protocols asked for are advertised, which lets a test play a compositor lacking the
    // others. The seat is offered in every case.
    for (Protocol protocol : protocols) {
        if (protocol == Protocol::ext_idle_notify)
            wl_global_create(m_display, &ext_idle_notifier_v1_interface, 1, this, &FakeCompositor::bind_ext_notifier);
        else if (protocol == Protocol::kde_idle)
            wl_global_create(m_display, &org_kde_kwin_idle_interface, 1, this, &FakeCompositor::bind_kde_idle);
        else
            wl_global_create(m_display, &zwlr_foreign_toplevel_manager_v1_interface, 3, this,
                             &FakeCompositor::bind_toplevel_manager);
    }

    // Non-blocking, so that a read with nothing to fetch returns an error instead of holding up
    // the event loop.
    m_task_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_task_source = wl_event_loop_add_fd(wl_display_get_event_loop(m_display), m_task_fd, WL_EVENT_READABLE,
                                         &FakeCompositor::on_task, this);
    // Started last, when globals, socket and task source are in place. The dispatch waits without
    // a time limit and m_stopping is looked at only between rounds, so stopping takes a task that
    // wakes the loop.
    m_thread = std::thread([this] {
        wl_event_loop* loop = wl_display_get_event_loop(m_display);
        while (!m_stopping) {
            wl_event_loop_dispatch(loop, -1);
            // Events queued by request handlers stay in the buffers until flushed, and the next
            // dispatch may wait for long.
            wl_display_flush_clients(m_display);
        }
    });
}

FakeCompositor::~FakeCompositor() {
    run([this] { m_stopping = true; });
    m_thread.join();
    // Clients go first, while the lists their resources' destructors change still exist. The event
    // source goes before its descriptor is closed, and the display last, because its event loop
    // owns the source.
    wl_display_destroy_clients(m_display);
    wl_event_source_remove(m_task_source);
    close(m_task_fd);
    wl_display_destroy(m_display);
}

// Returns only when the task is done, so tasks may capture the caller's locals by reference. There
// is one slot for a task: calls must come one at a time, and not from within a task, which would
// wait for itself.
void FakeCompositor::run(std::function<void()> task) {
    std::unique_lock lock(m_mutex);
    m_task = std::move(task);
    m_task_pending = true;
    // An eventfd takes exactly eight bytes, added to its counter.
    const std::uint64_t one = 1;
    if (write(m_task_fd, &one, sizeof one) != sizeof one) throw std::runtime_error("cannot wake the compositor");
    // Waiting releases the mutex, which on_task() needs before it can take the task.
    m_done.wait(lock, [this] { return !m_task_pending; });
}

int FakeCompositor::on_task(int fd, unsigned, void* data) {
    auto* self = static_cast<FakeCompositor*>(data);
    std::uint64_t count = 0;
    // Reading sets the counter back to zero; otherwise the descriptor would stay readable and the
    // loop would spin.
    if (read(fd, &count, sizeof count) < 0) return 0;
    std::lock_guard lock(self->m_mutex);
    if (!self->m_task_pending) return 0;
    self->m_task();
    // Flushed before the caller is released, so events sent by the task are already on their way
    // when run() returns.
    wl_display_flush_clients(self->m_display);
    self->m_task_pending = false;
    self->m_done.notify_all();
    return 0;
}

// Copied on the compositor's thread, so the caller holds a snapshot that later requests do not
// change.
std::vector<FakeCompositor::Notification> FakeCompositor::notifications() {
    std::vector<Notification> result;
    run([&] {
        for (const auto& held : m_held) result.push_back(held.notification);
    });
    return result;
}

// Counts connections since the start and does not go down when a client leaves; open_connections()
// gives those still there. A client that connected twice and left once makes 2 here and 1 there.
int FakeCompositor::connections() {
    int result = 0;
    run([&] { result = m_connections; });
    return result;
}

int FakeCompositor::open_connections() {
    int result = 0;
    run([&] {
        wl_client* client = nullptr;
        wl_client_for_each(client, wl_display_get_client_list(m_display)) { ++result; }
    });
    return result;
}

// Goes to each held notification at once, whatever its timeout: no timer runs here, the test
// decides when the user is idle. The else branch is KDE's, as only the two idle protocols add to
// m_held.
void FakeCompositor::send_idled() {
    run([this] {
        for (const auto& held : m_held) {
            if (held.notification.protocol == Protocol::ext_idle_notify)
                ext_idle_notification_v1_send_idled(held.resource);
            else
                org_kde_kwin_idle_timeout_send_idle(held.resource);
        }
    });
}

void FakeCompositor::send_resumed() {
    run([this] {
        for (const auto& held : m_held) {
            if (held.notification.protocol == Protocol::ext_idle_notify)
                ext_idle_notification_v1_send_resumed(held.resource);
            else
                org_kde_kwin_idle_timeout_send_resumed(held.resource);
        }
    });
}

// The socket and the globals remain, so clients can connect again. Their notifications and window
// handles leave the lists through the resource destructors.
void FakeCompositor::disconnect_clients() {
    run([this] { wl_display_destroy_clients(m_display); });
}

// Runs as the resource's destructor, both when the client asks for its end and when the connection
// goes.
void FakeCompositor::forget(wl_resource* resource) {
    auto* self = static_cast<FakeCompositor*>(wl_resource_get_user_data(resource));
    std::erase_if(self->m_held, [resource](const Held& held) { return held.resource == resource; });
}

void FakeCompositor::bind_seat(wl_client* client, void*, unsigned version, unsigned id) {
    // Clients of the idle protocols only name the seat; it needs no requests of its own here.
    wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
}

void FakeCompositor::bind_ext_notifier(wl_client* client, void* data, unsigned version, unsigned id) {
    // Static because libwayland keeps the pointer to a request table rather than a copy.
    static const struct ext_idle_notification_v1_interface notification_requests = {&destroy_resource};
    // Named members: newer protocol files add requests of later versions, which stay empty here.
    static const auto notifier_requests = [] {
        struct ext_idle_notifier_v1_interface requests = {};
        requests.destroy = &destroy_resource;
        requests.get_idle_notification = [](wl_client* client, wl_resource* notifier, std::uint32_t id,
                                            std::uint32_t timeout, wl_resource* seat) {
            auto* self = static_cast<FakeCompositor*>(wl_resource_get_user_data(notifier));
            wl_resource* resource =
                wl_resource_create(client, &ext_idle_notification_v1_interface, wl_resource_get_version(notifier), id);
            wl_resource_set_implementation(resource, &notification_requests, self, &FakeCompositor::forget);
            self->m_held.push_back({resource, {Protocol::ext_idle_notify, timeout, seat != nullptr}});
        };
        return requests;
    }();
    wl_resource* resource = wl_resource_create(client, &ext_idle_notifier_v1_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(resource, &notifier_requests, data, nullptr);
}

void FakeCompositor::bind_kde_idle(wl_client* client, void* data, unsigned version, unsigned id) {
    static const struct org_kde_kwin_idle_timeout_interface timeout_requests = {&destroy_resource, &ignore_request};
    // KDE's request passes the seat before the timeout, the ext protocol the timeout before the
    // seat.
    static const struct org_kde_kwin_idle_interface idle_requests = {
        [](wl_client* client, wl_resource* idle, std::uint32_t id, wl_resource* seat, std::uint32_t timeout) {
            auto* self = static_cast<FakeCompositor*>(wl_resource_get_user_data(idle));
            wl_resource* resource =
                wl_resource_create(client, &org_kde_kwin_idle_timeout_interface, wl_resource_get_version(idle), id);
            wl_resource_set_implementation(resource, &timeout_requests, self, &FakeCompositor::forget);
            self->m_held.push_back({resource, {Protocol::kde_idle, timeout, seat != nullptr}});
        }};
    wl_resource* resource = wl_resource_create(client, &org_kde_kwin_idle_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(resource, &idle_requests, data, nullptr);
}

// The returned number is the index in m_toplevels: 0 for the first window, 1 for the next. Closed
// windows keep their entry, so numbers stay valid. Managers bound already hear of the window now,
// later ones when they bind.
int FakeCompositor::add_toplevel(const std::string& app_id, std::vector<std::uint32_t> states) {
    int toplevel = 0;
    run([&] {
        toplevel = static_cast<int>(m_toplevels.size());
        m_toplevels.push_back({app_id, std::move(states)});
        for (wl_resource* manager : m_managers) announce(manager, toplevel);
    });
    return toplevel;
}

void FakeCompositor::set_toplevel_states(int toplevel, std::vector<std::uint32_t> states) {
    run([&] {
        // Replaces the whole list of states; an empty one clears them.
        m_toplevels.at(static_cast<std::size_t>(toplevel)).states = std::move(states);
        for (const Handle& handle : m_handles)
            if (handle.toplevel == toplevel)
                send_states(handle.resource, m_toplevels[static_cast<std::size_t>(toplevel)]);
    });
}

// Only marks the window and tells the clients. Each handle stays until its client destroys it,
// while announce() leaves closed windows out for managers bound later.
void FakeCompositor::close_toplevel(int toplevel) {
    run([&] {
        m_toplevels.at(static_cast<std::size_t>(toplevel)).closed = true;
        for (const Handle& handle : m_handles)
            if (handle.toplevel == toplevel) zwlr_foreign_toplevel_handle_v1_send_closed(handle.resource);
    });
}

void FakeCompositor::send_states(wl_resource* handle, const Toplevel& toplevel) {
    wl_array states;
    wl_array_init(&states);
    for (std::uint32_t state : toplevel.states)
        *static_cast<std::uint32_t*>(wl_array_add(&states, sizeof state)) = state;
    zwlr_foreign_toplevel_handle_v1_send_state(handle, &states);
    wl_array_release(&states);
    // The protocol has clients apply what they were told only at done, so each change of state
    // must end with it.
    zwlr_foreign_toplevel_handle_v1_send_done(handle);
}

void FakeCompositor::announce(wl_resource* manager, int toplevel) {
    // Filled by position, with destroy in eighth place. The null entries mean that a client tested
    // here must not send the other requests.
    static const struct zwlr_foreign_toplevel_handle_v1_interface handle_requests = {
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &destroy_resource, nullptr, nullptr};
    const Toplevel& described = m_toplevels[static_cast<std::size_t>(toplevel)];
    if (described.closed) return;
    // Id 0 lets the server pick the id, as this object is created by an event and not by a
    // client's request.
    wl_resource* handle =
        wl_resource_create(wl_resource_get_client(manager), &zwlr_foreign_toplevel_handle_v1_interface,
                           wl_resource_get_version(manager), 0);
    wl_resource_set_implementation(handle, &handle_requests, this, [](wl_resource* resource) {
        auto* self = static_cast<FakeCompositor*>(wl_resource_get_user_data(resource));
        std::erase_if(self->m_handles, [resource](const Handle& each) { return each.resource == resource; });
    });
    m_handles.push_back({handle, toplevel});
    // This event introduces the handle and must come before others that use it. send_states() then
    // ends the description with done.
    zwlr_foreign_toplevel_manager_v1_send_toplevel(manager, handle);
    zwlr_foreign_toplevel_handle_v1_send_app_id(handle, described.app_id.c_str());
    send_states(handle, described);
}

void FakeCompositor::bind_toplevel_manager(wl_client* client, void* data, unsigned version, unsigned id) {
    static const struct zwlr_foreign_toplevel_manager_v1_interface manager_requests = {ignore_request};
    auto* self = static_cast<FakeCompositor*>(data);
    wl_resource* manager =
        wl_resource_create(client, &zwlr_foreign_toplevel_manager_v1_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(manager, &manager_requests, self, [](wl_resource* resource) {
        auto* self = static_cast<FakeCompositor*>(wl_resource_get_user_data(resource));
        std::erase(self->m_managers, resource);
    });
    self->m_managers.push_back(manager);
    // Windows added before this client came are announced now; announce() passes over the closed
    // ones.
    for (std::size_t toplevel = 0; toplevel < self->m_toplevels.size(); ++toplevel)
        self->announce(manager, static_cast<int>(toplevel));
}

}  // namespace calmora::testing
