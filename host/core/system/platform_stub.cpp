// The services of a system Calmora has no backend for: each does nothing and says so, the way the
// real ones answer where a desktop lacks what they use. They use nothing beyond GLib; a system's
// real backend replaces this file, not the core.

#include <memory>
#include <utility>

#include <glib.h>

#include "core/base/main_context.hpp"
#include "core/system/platform.hpp"

namespace calmora::system {
namespace {

// Answers `done` on the main loop, as the real services do, and never after the service has gone.
class AnswersLater {
protected:
    void answer(std::function<void(Status)> done, Status status) {
        if (!done) return;
        post_to_main_context(g_main_context_get_thread_default(), [alive = std::weak_ptr<bool>(m_alive),
                                                                   done = std::move(done), status = std::move(status)] {
            if (!alive.expired()) done(status);
        });
    }

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class NoIdleTime final : public IdleTimeSource {
public:
    Result<std::int64_t> idle_milliseconds() override {
        return Error{"this system's idle time is not known to Calmora"};
    }
};

class NoNotifier final : public Notifier, AnswersLater {
public:
    void notify(const std::string&, const std::string&, std::function<void(Status)> done) override {
        answer(std::move(done), Error{"Calmora cannot show notifications on this system"});
    }
};

class NoSoundOutput final : public SoundOutput, AnswersLater {
public:
    int sample_rate() const override { return 48000; }
    void play(std::vector<float>, std::function<void(Status)> done) override {
        answer(std::move(done), Error{"Calmora cannot play sounds on this system"});
    }
};

// Never registered, so disabling is already done and only enabling fails.
class NoLaunchAtLogin final : public LaunchAtLogin {
public:
    Result<bool> is_enabled() override { return false; }
    Status enable() override { return Error{"Calmora cannot start at login on this system"}; }
    Status disable() override { return ok_status(); }
};

class NoDesktopBreakReminders final : public DesktopBreakReminders {
public:
    bool enabled() override { return false; }
    Status open_settings() override { return Error{"this desktop has no break reminders of its own"}; }
};

class NoLinkOpener final : public LinkOpener, AnswersLater {
public:
    void open(const std::string& address, std::function<void(Status)> done) override {
        if (auto scheme = openable_scheme(address); !scheme) {
            done(Error{scheme.error()});
            return;
        }
        answer(std::move(done), Error{"Calmora cannot open \"" + address + "\" on this system"});
    }
};

class NoTray final : public TrayIconService, AnswersLater {
public:
    bool exists(const std::string&) const override { return false; }
    void create(const TrayIconOptions&, TrayClickHandler, std::function<void(Status)> done) override {
        answer(std::move(done), Error{"this system has no tray Calmora can use"});
    }
    Status remove(const std::string& id) override { return Error{"there is no tray icon " + id}; }
    bool shown(const std::string&) const override { return false; }
};

}  // namespace

Platform make_platform(const PlatformIdentity&) {
    Platform platform;
    platform.idle_time = std::make_unique<NoIdleTime>();
    platform.notifier = std::make_unique<NoNotifier>();
    platform.sound_output = std::make_unique<NoSoundOutput>();
    platform.launch_at_login = std::make_unique<NoLaunchAtLogin>();
    platform.opener = std::make_unique<NoLinkOpener>();
    platform.tray_icons = std::make_unique<NoTray>();
    // Neither ever signals: no sleep, no lock is ever seen.
    platform.sleep_monitor = std::make_unique<SleepMonitor>();
    platform.session_lock = std::make_unique<SessionLockMonitor>();
    platform.calls = std::make_unique<NeverBusy>();
    platform.fullscreen = std::make_unique<NeverBusy>();
    platform.desktop_break_reminders = std::make_unique<NoDesktopBreakReminders>();
    platform.control_bus = std::make_unique<NoControlBus>();
    platform.global_shortcuts = std::make_unique<NoGlobalShortcuts>();
    return platform;
}

}  // namespace calmora::system
