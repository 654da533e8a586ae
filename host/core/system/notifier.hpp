#pragma once
// Desktop notifications with a title and a body.

#include <functional>
#include <string>

#include "shared/result.hpp"

namespace calmora::system {

class Notifier {
public:
    virtual ~Notifier() = default;
    // Posts a notification; `done` (optional) learns whether the server took it.
    virtual void notify(const std::string& title, const std::string& body, std::function<void(Status)> done = {}) = 0;

    // A notification with one action button, where the server offers actions; `action.invoked`
    // runs when the person chooses it. Without actions it is a plain notification.
    struct Action {
        std::string label;
        std::function<void()> invoked;
    };
    virtual void notify_with_action(const std::string& title, const std::string& body, Action action,
                                    std::function<void(Status)> done = {}) {
        (void)action;
        notify(title, body, std::move(done));
    }
};

}  // namespace calmora::system
