#include "core/windows/bridge_router.hpp"

#include <exception>

#include "core/base/log.hpp"
#include "protocol/message.hpp"

namespace calmora::windows {

namespace {

bool grants(Grant grant, const std::string& label) {
    return grant != Grant::main_window || label == protocol::main_window_label;
}

}  // namespace

bool is_main_window(const CallContext& context) {
    return context.origin == page_origin && grants(Grant::main_window, context.label);
}

BridgeRouter::BridgeRouter(PermissionTable permissions) : m_permissions(std::move(permissions)) {}

void BridgeRouter::add(const std::string& op, Handler handler) { m_handlers[op] = std::move(handler); }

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
    auto permission = m_permissions.find(op);
    if (permission == m_permissions.end()) {
        reply(Error{op + " not allowed. No permission set grants this command"});
        return;
    }
    if (!grants(permission->second, context.label)) {
        reply(Error{op + " not allowed. Permissions associated with this command: main window"});
        return;
    }
    try {
        handler->second(context, *arguments, reply);
    } catch (const std::exception& error) {
        // Handlers report errors as values; this only keeps a slipped exception (a JSON type
        // error, say) from crossing the main loop.
        reply(Error{op + " failed: " + error.what()});
    }
}

}  // namespace calmora::windows
