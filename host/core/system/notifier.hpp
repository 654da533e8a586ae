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
    virtual void notify(const std::string& title, const std::string& body,
                        std::function<void(Status)> done = {}) = 0;
};

}  // namespace calmora::system
