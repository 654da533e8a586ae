#pragma once
// The desktop's own break reminders (GNOME 48 and later, Settings → Wellbeing), which remind
// the person as well when both are on. Calmora only reads whether they are on and opens the
// desktop's panel for them; it never changes the desktop's settings.

#include "shared/result.hpp"

namespace calmora::system {

class DesktopBreakReminders {
public:
    virtual ~DesktopBreakReminders() = default;
    // Whether the desktop reminds of breaks of its own; false where it has no such reminders.
    virtual bool enabled() = 0;
    // Starts the desktop's settings panel for its reminders.
    virtual Status open_settings() = 0;
};

}  // namespace calmora::system
