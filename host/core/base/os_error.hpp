#pragma once
// The one wording of a failed system call on a file: "could not open /path: No such file or
// directory".

#include <cstring>
#include <filesystem>
#include <string>

namespace calmora {

inline std::string os_error(const std::string& what, const std::filesystem::path& path, int error_number) {
    return what + " " + path.string() + ": " + std::strerror(error_number);
}

}  // namespace calmora
