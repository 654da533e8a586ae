#pragma once
// The core's side of the bridge: every page call arrives here with the calling window's label
// and origin. Only documents served by the window server's own scheme may call anything; each
// operation is granted by the permission table that the router is made with, and an operation
// the table does not name is granted to no window. Unknown operations are errors, never ignored.
// Each area registers its own handlers; the table that grants them is the application's.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/windows/call_arguments.hpp"
#include "shared/result.hpp"

namespace calmora::windows {

// The origin of documents served by the window server (scheme "calmora", host "app").
inline constexpr const char* page_origin = "calmora://app";

enum class Grant {
    host_command,  // the three host commands: every window of ours, no permission set
    all_windows,   // the set for all windows ("*")
    main_window,   // the set for the window "main" only
    // the set for all windows but the break windows, which must not get out of a break
    all_but_break_windows,
};

// Every operation that pages may call, with the windows that may call it.
using PermissionTable = std::map<std::string, Grant, std::less<>>;

struct CallContext {
    std::string label;   // the calling window
    std::string origin;  // scheme://host of the calling document
};

using Reply = std::function<void(Result<nlohmann::json>)>;
// Handlers get the call's arguments through the one reader (call_arguments.hpp), which the
// router has made sure of: an object, or none, within the bounds.
using Handler = std::function<void(const CallContext&, const CallArguments& args, Reply reply)>;
using SyncHandler = std::function<Result<nlohmann::json>(const CallContext&, const CallArguments& args)>;

class BridgeRouter {
public:
    explicit BridgeRouter(PermissionTable permissions);

    void add(const std::string& op, Handler handler);
    // A handler that answers at once.
    void add_sync(const std::string& op, SyncHandler handler);

    // Checks origin and grant, then runs the handler; every failure reaches `reply` as an error.
    // `reply` is called exactly once (a handler that never answers leaves the page waiting; ours
    // always answer, `quit_app` included, before the loop ends).
    void dispatch(const CallContext& context, const std::string& op, const nlohmann::json& args, Reply reply) const;

    // The registered operations, sorted.
    std::vector<std::string> operations() const;

private:
    PermissionTable m_permissions;
    std::map<std::string, Handler, std::less<>> m_handlers;
};

// Whether the caller is the window that the set for the main window covers; for handlers whose
// effects reach into that set (a setting that switches launch at login).
bool is_main_window(const CallContext& context);

}  // namespace calmora::windows
