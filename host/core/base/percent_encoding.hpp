#pragma once
// Text made safe for one component of an address (a query value): every byte but the unreserved
// characters of RFC 3986 becomes %XX, UTF-8 byte by byte.

#include <string>

namespace calmora {

std::string percent_encoded(const std::string& text);

}  // namespace calmora
