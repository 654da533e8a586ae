/*
 * Routes calls from web pages to handlers registered by operation name. A call passes the page's
 * origin, the reading of its arguments, the handler lookup and the permission for the window's
 * label, in that order, and the first check that fails answers with an error. Handlers and
 * permissions are separate tables, so an operation needs an entry in both before it can run.
 */
#include "core/windows/bridge_router.hpp"

#include <exception>

#include "core/base/log.hpp"
#include "protocol/message.hpp"

namespace calmora::windows {

namespace {

bool is_break_window(const std::string& label) { return label.starts_with(protocol::break_window_label_prefix); }

bool grants(Grant grant, const std::string& label) {
    switch (grant) {
        case Grant::main_window:
            return label == protocol::main_window_label;
        case Grant::all_but_break_windows:
            return !is_break_window(label);
        case Grant::host_command:
        case Grant::all_windows:
            return true;
    }
    return false;
}

// Words the refusal only; dispatch asks after grants has said no, which the two grants not named
// here never cause.
const char* granted_to(Grant grant) {
    return grant == Grant::main_window ? "main window" : "every window but the break windows";
}

}  // namespace

bool is_main_window(const CallContext& context) {
    return context.origin == page_origin && grants(Grant::main_window, context.label);
}

BridgeRouter::BridgeRouter(PermissionTable permissions) : m_permissions(std::move(permissions)) {}

// Adding an operation again replaces its earlier handler.
void BridgeRouter::add(const std::string& op, Handler handler) { m_handlers[op] = std::move(handler); }

// Wraps the handler so that its return value becomes the reply. If it throws, no reply has been
// sent yet and the catch in dispatch answers instead.
void BridgeRouter::add_sync(const std::string& op, SyncHandler handler) {
    add(op, [handler = std::move(handler)](const CallContext& context, const CallArguments& args, Reply reply) {
        reply(handler(context, args));
    });
}

std::vector<std::string> BridgeRouter::operations() const {
    std::vector<std::string> names;
    for (const auto& entry : m_handlers) names.push_back(entry.first);
    return names;
}

void BridgeRouter::dispatch(const CallContext& context, const std::string& op, const nlohmann::json& args,
                            Reply reply) const {
    if (context.origin != page_origin) {
        reply(Error{"not allowed: \"" + op + "\" called from a page that Calmora did not serve"});
        return;
    }
    // The window server refuses calls nested too deep already; the reader holds for any sender,
    // so that nothing a call stores can make the store file too deep to read back.
    auto arguments = CallArguments::read(args);
    if (!arguments) {
        log::warning("call " + op + " refused: " + arguments.error());
        reply(arguments.error_value());
        return;
    }
    auto handler = m_handlers.find(op);
    if (handler == m_handlers.end()) {
        reply(Error{"command " + op + " not found"});
        return;
    }
    // An operation without an entry is refused for every window, the main window included.
    auto permission = m_permissions.find(op);
    if (permission == m_permissions.end()) {
        reply(Error{op + " not allowed. No permission set grants this command"});
        return;
    }
    if (!grants(permission->second, context.label)) {
        reply(Error{op + " not allowed. Permissions associated with this command: " + granted_to(permission->second)});
        return;
    }
    try {
        // `reply` is not moved, because the catch below may still need it. Only what is thrown
        // before the handler returns is caught; work it finishes later must report its own
        // failures.
        handler->second(context, *arguments, reply);
    } catch (const std::exception& error) {
        // Handlers report errors as values; this only keeps a slipped exception (a JSON type
        // error, say) from crossing the main loop.
        reply(Error{op + " failed: " + error.what()});
    }
}

}  // namespace calmora::windows
