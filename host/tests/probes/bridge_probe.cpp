// Calls one bridge operation of launch at login or the link opener as a page of the window LABEL
// would, through the core's permission table and the real Linux services, and prints the answer:
// the JSON result (exit 0) or the error text (exit 1). For the end-to-end tests, which cannot call
// into a page yet.
//
//   calmora_bridge_probe LABEL OP [ARGS-JSON]

#include <cstdio>
#include <optional>

#include <glib.h>

#include "core/app/app_config.hpp"
#include "core/app/permissions.hpp"
#include "core/app/system_operations.hpp"
#include "core/system/launch_at_login_xdg.hpp"
#include "core/system/link_opener_gio.hpp"

using namespace calmora;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: calmora_bridge_probe LABEL OP [ARGS-JSON]\n");
        return 2;
    }
    const auto args = nlohmann::json::parse(argc > 3 ? argv[3] : "{}", nullptr, false);
    if (args.is_discarded()) {
        std::fprintf(stderr, "ARGS-JSON is not JSON\n");
        return 2;
    }
    auto executable = std::filesystem::canonical("/proc/self/exe");
    system::XdgAutostart launch_at_login(system::XdgAutostart::default_directory(), app::application_id,
                                         app::product_name, executable);
    system::GioLinkOpener opener;
    windows::BridgeRouter router(app::permission_table());
    app::register_system_operations(router, launch_at_login, opener);

    std::optional<Result<nlohmann::json>> answer;
    router.dispatch({argv[1], windows::page_origin}, argv[2], args,
                    [&answer](Result<nlohmann::json> result) { answer.emplace(std::move(result)); });
    while (!answer) g_main_context_iteration(nullptr, TRUE);
    if (!*answer) {
        std::printf("%s\n", answer->error().c_str());
        return 1;
    }
    std::printf("%s\n", (*answer)->dump().c_str());
    return 0;
}
