#pragma once
// GNOME's break reminders: on when `org.gnome.desktop.break-reminders` `selected-breaks` lists
// any break. The schema exists only from GNOME 48 on; where it is not installed the reminders
// read as off, without GSettings' abort on a missing schema.

#include <gio/gio.h>

#include "core/system/desktop_break_reminders.hpp"

namespace calmora::system {

inline constexpr const char* gnome_break_reminders_schema = "org.gnome.desktop.break-reminders";

// Whether the schema in `source` (none: the system's schemas) lists any selected break, read
// through `backend` (none: the desktop's own settings).
bool gnome_break_reminders_selected(GSettingsSchemaSource* source, GSettingsBackend* backend);

class GnomeBreakReminders final : public DesktopBreakReminders {
public:
    bool enabled() override;
    // `gnome-control-center wellbeing`, started as a fixed list of arguments (no shell).
    Status open_settings() override;
};

}  // namespace calmora::system
