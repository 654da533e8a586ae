#include "fake_compositor.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include <wayland-server.h>

#include "ext-idle-notify-v1-server-protocol.h"
#include "kde-idle-server-protocol.h"

namespace calmora::testing {

namespace {

void destroy_resource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
void ignore_request(wl_client*, wl_resource*) {}

}  // namespace

// Counts the connections as libwayland-server accepts them.
struct FakeCompositor::ClientWatch {
    wl_listener listener;
    FakeCompositor* owner;
};

FakeCompositor::FakeCompositor(const std::filesystem::path& runtime_directory, const std::string& socket_name,
                               std::vector<Protocol> protocols) {
    m_display = wl_display_create();
    if (!m_display) throw std::runtime_error("cannot create a Wayland display");
    // libwayland-server places the socket in XDG_RUNTIME_DIR, read here once.
    const std::string previous = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "";
    setenv("XDG_RUNTIME_DIR", runtime_directory.c_str(), 1);
    const int added = wl_display_add_socket(m_display, socket_name.c_str());
    if (previous.empty()) unsetenv("XDG_RUNTIME_DIR");
    else setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
    if (added != 0) throw std::runtime_error("cannot listen on " + socket_name);

    m_client_watch = std::make_unique<ClientWatch>();
    m_client_watch->owner = this;
    m_client_watch->listener.notify = [](wl_listener* listener, void*) {
        ClientWatch* watch = wl_container_of(listener, watch, listener);
        ++watch->owner->m_connections;
    };
    wl_display_add_client_created_listener(m_display, &m_client_watch->listener);
    wl_global_create(m_display, &wl_seat_interface, 1, this, &FakeCompositor::bind_seat);
    for (Protocol protocol : protocols) {
        if (protocol == Protocol::ext_idle_notify)
            wl_global_create(m_display, &ext_idle_notifier_v1_interface, 1, this, &FakeCompositor::bind_ext_notifier);
        else
            wl_global_create(m_display, &org_kde_kwin_idle_interface, 1, this, &FakeCompositor::bind_kde_idle);
    }

    m_task_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_task_source = wl_event_loop_add_fd(wl_display_get_event_loop(m_display), m_task_fd, WL_EVENT_READABLE,
                                         &FakeCompositor::on_task, this);
    m_thread = std::thread([this] {
        wl_event_loop* loop = wl_display_get_event_loop(m_display);
        while (!m_stopping) {
            wl_event_loop_dispatch(loop, -1);
            wl_display_flush_clients(m_display);
        }
    });
}

FakeCompositor::~FakeCompositor() {
    run([this] { m_stopping = true; });
    m_thread.join();
    wl_display_destroy_clients(m_display);
    wl_event_source_remove(m_task_source);
    close(m_task_fd);
    wl_display_destroy(m_display);
}

void FakeCompositor::run(std::function<void()> task) {
    std::unique_lock lock(m_mutex);
    m_task = std::move(task);
    m_task_pending = true;
    const std::uint64_t one = 1;
    if (write(m_task_fd, &one, sizeof one) != sizeof one) throw std::runtime_error("cannot wake the compositor");
    m_done.wait(lock, [this] { return !m_task_pending; });
}

int FakeCompositor::on_task(int fd, unsigned, void* data) {
    auto* self = static_cast<FakeCompositor*>(data);
    std::uint64_t count = 0;
    if (read(fd, &count, sizeof count) < 0) return 0;
    std::lock_guard lock(self->m_mutex);
    if (!self->m_task_pending) return 0;
    self->m_task();
    wl_display_flush_clients(self->m_display);
    self->m_task_pending = false;
    self->m_done.notify_all();
    return 0;
}

std::vector<FakeCompositor::Notification> FakeCompositor::notifications() {
    std::vector<Notification> result;
    run([&] {
        for (const auto& held : m_held) result.push_back(held.notification);
    });
    return result;
}

int FakeCompositor::connections() {
    int result = 0;
    run([&] { result = m_connections; });
    return result;
}

void FakeCompositor::send_idled() {
    run([this] {
        for (const auto& held : m_held) {
            if (held.notification.protocol == Protocol::ext_idle_notify) ext_idle_notification_v1_send_idled(held.resource);
            else org_kde_kwin_idle_timeout_send_idle(held.resource);
        }
    });
}

void FakeCompositor::send_resumed() {
    run([this] {
        for (const auto& held : m_held) {
            if (held.notification.protocol == Protocol::ext_idle_notify) ext_idle_notification_v1_send_resumed(held.resource);
            else org_kde_kwin_idle_timeout_send_resumed(held.resource);
        }
    });
}

void FakeCompositor::disconnect_clients() {
    run([this] { wl_display_destroy_clients(m_display); });
}

void FakeCompositor::forget(wl_resource* resource) {
    auto* self = static_cast<FakeCompositor*>(wl_resource_get_user_data(resource));
    std::erase_if(self->m_held, [resource](const Held& held) { return held.resource == resource; });
}

void FakeCompositor::bind_seat(wl_client* client, void*, unsigned version, unsigned id) {
    // Clients of the idle protocols only name the seat; it needs no requests of its own here.
    wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
}

void FakeCompositor::bind_ext_notifier(wl_client* client, void* data, unsigned version, unsigned id) {
    static const struct ext_idle_notification_v1_interface notification_requests{&destroy_resource};
    static const struct ext_idle_notifier_v1_interface notifier_requests{
        &destroy_resource, [](wl_client* client, wl_resource* notifier, std::uint32_t id, std::uint32_t timeout,
                              wl_resource* seat) {
            auto* self = static_cast<FakeCompositor*>(wl_resource_get_user_data(notifier));
            wl_resource* resource = wl_resource_create(client, &ext_idle_notification_v1_interface,
                                                       wl_resource_get_version(notifier), id);
            wl_resource_set_implementation(resource, &notification_requests, self, &FakeCompositor::forget);
            self->m_held.push_back({resource, {Protocol::ext_idle_notify, timeout, seat != nullptr}});
        }};
    wl_resource* resource = wl_resource_create(client, &ext_idle_notifier_v1_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(resource, &notifier_requests, data, nullptr);
}

void FakeCompositor::bind_kde_idle(wl_client* client, void* data, unsigned version, unsigned id) {
    static const struct org_kde_kwin_idle_timeout_interface timeout_requests{&destroy_resource, &ignore_request};
    static const struct org_kde_kwin_idle_interface idle_requests{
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

}  // namespace calmora::testing
