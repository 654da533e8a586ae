#include "core/windows/bridge_router.hpp"

#include <exception>

namespace calmora::windows {

void BridgeRouter::add(const std::string& op, Grant grant, Handler handler) {
    m_operations[op] = Operation{grant, std::move(handler)};
}

void BridgeRouter::add_sync(
    const std::string& op, Grant grant,
    std::function<Result<nlohmann::json>(const CallContext&, const nlohmann::json&)> handler) {
    add(op, grant, [handler = std::move(handler)](const CallContext& context, const nlohmann::json& args, Reply reply) {
        reply(handler(context, args));
    });
}

void BridgeRouter::dispatch(const CallContext& context, const std::string& op, const nlohmann::json& args,
                            Reply reply) const {
    if (context.origin != page_origin) {
        reply(Error{"not allowed: \"" + op + "\" called from a page that Calmora did not serve"});
        return;
    }
    auto found = m_operations.find(op);
    if (found == m_operations.end()) {
        reply(Error{"command " + op + " not found"});
        return;
    }
    const Operation& operation = found->second;
    if (operation.grant == Grant::main_window && context.label != "main") {
        reply(Error{op + " not allowed. Permissions associated with this command: main window"});
        return;
    }
    const nlohmann::json& effective_args = args.is_null() ? nlohmann::json::object() : args;
    try {
        operation.handler(context, effective_args, reply);
    } catch (const std::exception& error) {
        // Handlers report errors as values; this only keeps a slipped exception (a JSON type
        // error, say) from crossing the main loop.
        reply(Error{op + " failed: " + error.what()});
    }
}

Result<std::string> text_argument(const nlohmann::json& args, const char* name) {
    if (!args.is_object() || !args.contains(name))
        return Error{std::string("invalid args: missing required key ") + name};
    const auto& value = args.at(name);
    if (!value.is_string())
        return Error{std::string("invalid args `") + name + "`: expected a string, found " + value.type_name()};
    return value.get<std::string>();
}

}  // namespace calmora::windows
