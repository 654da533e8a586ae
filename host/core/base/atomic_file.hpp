#pragma once
// Replacing a file so that a crash leaves either the old or the new complete file.

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "shared/result.hpp"

namespace calmora {

// Writes `bytes` through a temporary file beside `path`, flushed to disk and renamed over it;
// the folder is flushed too, so the rename itself is durable. An existing file keeps its mode; a
// new one gets `new_file_mode` less the process's file-creation mask. Fails with the system's
// error text.
Status write_file_atomically(const std::filesystem::path& path, const std::string& bytes, mode_t new_file_mode = 0666);

}  // namespace calmora
