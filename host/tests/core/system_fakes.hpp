#pragma once
// Fakes of the launch-at-login service, the link opener and the tray icon service that record
// what they were asked.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/system/desktop_break_reminders.hpp"
#include "core/system/launch_at_login.hpp"
#include "core/system/link_opener.hpp"
#include "core/system/tray_icon.hpp"

namespace calmora::testing {

class FakeLaunchAtLogin final : public system::LaunchAtLogin {
public:
    Result<bool> is_enabled() override {
        calls.push_back("is_enabled");
        if (failure) return Error{*failure};
        return registered;
    }
    Status enable() override { return change("enable", true); }
    Status disable() override { return change("disable", false); }

    bool registered = false;
    std::optional<std::string> failure;         // every call fails
    std::optional<std::string> change_failure;  // enable and disable fail
    std::vector<std::string> calls;

private:
    Status change(const char* call, bool value) {
        calls.push_back(call);
        if (failure) return Error{*failure};
        if (change_failure) return Error{*change_failure};
        registered = value;
        return ok_status();
    }
};

// Answers every address as the real opener would check it, without opening anything.
class FakeLinkOpener final : public system::LinkOpener {
public:
    void open(const std::string& address, std::function<void(Status)> done) override {
        if (auto scheme = system::openable_scheme(address); !scheme) {
            done(Error{scheme.error()});
            return;
        }
        opened.push_back(address);
        done(ok_status());
    }
    std::vector<std::string> opened;
};

// The desktop's break reminders as the test sets them; opening their panel is only counted.
class FakeDesktopBreakReminders final : public system::DesktopBreakReminders {
public:
    bool enabled() override { return on; }
    Status open_settings() override {
        ++openings;
        return ok_status();
    }
    bool on = false;
    int openings = 0;
};

// A tray whose answers the test gives: at once, or later with `finish_creation`.
class FakeTrayIcons final : public system::TrayIconService {
public:
    bool exists(const std::string& id) const override { return icon && icon->id == id; }
    void create(const system::TrayIconOptions& options, system::TrayClickHandler on_click,
                std::function<void(Status)> done) override {
        created.push_back(options);
        pending_options = options;
        click = std::move(on_click);
        pending = std::move(done);
        if (!answer_later) finish_creation();
    }
    void finish_creation() {
        auto done = std::move(pending);
        pending = nullptr;
        if (creation_failure) {
            done(Error{*creation_failure});
            return;
        }
        icon = pending_options;
        done(ok_status());
    }
    Status remove(const std::string& id) override {
        removed.push_back(id);
        if (removal_failure) return Error{*removal_failure};
        icon.reset();
        return ok_status();
    }
    bool shown(const std::string& id) const override { return exists(id) && tray_running; }

    std::optional<system::TrayIconOptions> icon;
    std::vector<system::TrayIconOptions> created;
    std::vector<std::string> removed;
    system::TrayClickHandler click;
    bool answer_later = false;
    bool tray_running = true;
    std::optional<std::string> creation_failure;
    std::optional<std::string> removal_failure;

private:
    system::TrayIconOptions pending_options;
    std::function<void(Status)> pending;
};

}  // namespace calmora::testing
