#pragma once
// Opening an outside address with the system's default handler: the default browser for a web
// address, the mail program for a mailto: address. Only the mailto, tel, http and https schemes
// are opened; anything else (file:, javascript:, a program's own scheme) is refused, so a page
// cannot make the system open local files or start programs through it.

#include <functional>
#include <string>

#include "shared/result.hpp"

namespace calmora::system {

class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    // `done` learns whether the handler was started. A refused address fails at once.
    virtual void open(const std::string& address, std::function<void(Status)> done) = 0;
};

// The address's scheme in lower case when Calmora opens addresses of it; otherwise the error
// that refuses the address.
Result<std::string> openable_scheme(const std::string& address);

}  // namespace calmora::system
