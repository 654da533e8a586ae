#include "core/history/history_operations.hpp"

#include "protocol/message.hpp"

namespace calmora::history {

using nlohmann::json;

namespace {

// An optional "YYYY-MM-DD" argument.
Result<std::optional<DayNumber>> day_argument(const json& args, const char* name) {
    if (!args.is_object()) return std::optional<DayNumber>();
    const auto it = args.find(name);
    if (it == args.end() || it->is_null()) return std::optional<DayNumber>();
    if (it->is_string())
        if (const auto day = parse_day(it->get_ref<const std::string&>())) return std::optional<DayNumber>(*day);
    return Error{std::string("invalid args `") + name + "`: expected a date as YYYY-MM-DD"};
}

}  // namespace

void register_history_operations(windows::BridgeRouter& router, HistoryLog& log, windows::WindowService& windows) {
    router.add("history.days", [&log](const windows::CallContext&, const json& args, windows::Reply reply) {
        const auto from = day_argument(args, "from");
        if (!from) return reply(Error{from.error()});
        const auto to = day_argument(args, "to");
        if (!to) return reply(Error{to.error()});
        log.days(*from, *to, std::move(reply));
    });

    router.add("history.export", [&log, &windows](const windows::CallContext& context, const json&,
                                                  windows::Reply reply) {
        // The file is the one the person picks in the dialog; nothing the page sends names it.
        // The name carries the day, so a later export does not offer to replace an earlier one.
        const auto today = log.today();
        const std::string name = today ? "calmora-history-" + format_day(*today) + ".csv" : "calmora-history.csv";
        windows.choose_save_path(context.label, "Export History", name, [&log, reply](std::optional<std::string> path) {
            if (!path) return reply(json{{"saved", false}});
            log.export_csv(*path, [reply, path = *path](Status written) {
                if (!written) return reply(Error{"could not export the history: " + written.error()});
                reply(json{{"saved", true}, {"path", path}});
            });
        });
    });

    log.changed.subscribe([&windows] {
        if (windows.exists(protocol::main_window_label))
            windows.emit_to(protocol::main_window_label, history_changed_event, json::object());
    });
}

}  // namespace calmora::history
