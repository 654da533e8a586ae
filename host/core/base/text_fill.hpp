#pragma once
// Filling a text's "{name}" placeholders, apart from the catalogues (no GLib), so that code
// without them, such as the break window's arithmetic, fills translated texts the same way.

#include <string>

namespace calmora::text {

// `text` with each "{name}" replaced by `value`.
inline std::string fill(std::string text, const std::string& name, const std::string& value) {
    const std::string placeholder = "{" + name + "}";
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}

}  // namespace calmora::text
