#pragma once
// Fakes of the launch-at-login service and the link opener that record what they were asked.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/system/launch_at_login.hpp"
#include "core/system/link_opener.hpp"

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

}  // namespace calmora::testing
