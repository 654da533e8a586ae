#pragma once
// The fixed context the core runs with: identity, the main window's definition and the paths
// derived from the environment at start. It is built once, on a thread of its own.

#include <filesystem>
#include <string>

#include "protocol/message.hpp"
#include "shared/result.hpp"

namespace calmora::app {

struct Context {
    std::string product_name;
    std::string version;
    std::string application_id;
    protocol::WindowOptions main_window;
    std::filesystem::path data_directory;  // where the store file lives; empty if unknown
    std::filesystem::path executable;      // canonical path of this program
    std::filesystem::path window_server;   // calmora-ui, see find_window_server
    std::filesystem::path window_icon;     // the 32-pixel icon, empty when not installed
    std::string icon_name;                 // the themed icon's name where one is installed, else empty
};

Context build_context();

inline constexpr const char* window_server_name = "calmora-ui";

// The window server for a core in `executable_directory`: beside it (the build folder), else in
// ../libexec/calmora/ (an installation). When neither is an executable file, the path beside it,
// for the message that says it is missing.
std::filesystem::path find_window_server(const std::filesystem::path& executable_directory);

// Runs `build` on a thread with an 8 MiB stack and waits for it. Fails when the thread cannot be
// made or when `build` ends abnormally (an exception).
Result<Context> build_context_on_large_stack();

}  // namespace calmora::app
