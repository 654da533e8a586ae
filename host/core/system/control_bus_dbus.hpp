#pragma once
// The control bus on the session bus: the application id as a well-known name, and at the path
// made from it (app.calmora.Calmora: /app/calmora/Calmora) the desktop's standard
// org.freedesktop.Application, which launchers use for DBusActivatable entries and their
// actions, and Calmora's own "<application id>.Scheduler" interface for scripts and bars.

#include <memory>
#include <string>

#include "core/system/control_bus.hpp"

typedef struct _GDBusConnection GDBusConnection;

namespace calmora::system {

class BusCallLimit;

class DbusControlBus final : public ControlBus {
public:
    explicit DbusControlBus(std::string application_id);
    ~DbusControlBus() override;
    DbusControlBus(const DbusControlBus&) = delete;
    DbusControlBus& operator=(const DbusControlBus&) = delete;

    void serve(ControlHandler& handler) override;
    void publish(const ControlState& state) override;

    // "/" and the id's parts as path elements, as GApplication names its object.
    static std::string object_path_for(const std::string& application_id);
    std::string scheduler_interface() const { return m_application_id + ".Scheduler"; }

    struct Registration;

private:
    void on_bus_acquired(GDBusConnection* connection);
    void on_name_lost(GDBusConnection* connection);

    std::string m_application_id;
    std::string m_object_path;
    ControlHandler* m_handler = nullptr;
    ControlState m_state;
    unsigned m_owner = 0;
    std::unique_ptr<Registration> m_registration;
};

}  // namespace calmora::system
