#include "core/history/history_operations.hpp"

#include "protocol/message.hpp"
#include "core/base/translation.hpp"

namespace calmora::history {

using nlohmann::json;

namespace {

// An optional "YYYY-MM-DD" argument.
Result<std::optional<DayNumber>> day_argument(const windows::CallArguments& args, const char* name) {
    CALMORA_TRY(text, args.optional_text(name));
    if (!text) return std::optional<DayNumber>();
    if (const auto day = parse_day(*text)) return std::optional<DayNumber>(*day);
    return windows::CallArguments::invalid(name, "a date as YYYY-MM-DD");
}

// The days asked for, read before the answer, which comes later.
struct DaysAsked {
    std::optional<DayNumber> from;
    std::optional<DayNumber> to;
};

Result<DaysAsked> days_asked(const windows::CallArguments& args) {
    CALMORA_TRY(from, day_argument(args, "from"));
    CALMORA_TRY(to, day_argument(args, "to"));
    return DaysAsked{from, to};
}

}  // namespace

void register_history_operations(windows::BridgeRouter& router, HistoryLog& log, windows::WindowService& windows) {
    router.add("history.days",
               [&log](const windows::CallContext&, const windows::CallArguments& args, windows::Reply reply) {
                   const auto asked = days_asked(args);
                   if (!asked) return reply(asked.error_value());
                   log.days(asked->from, asked->to, std::move(reply));
               });

    router.add("history.export", [&log, &windows](const windows::CallContext& context, const windows::CallArguments&,
                                                  windows::Reply reply) {
        // The file is the one the person picks in the dialog; nothing the page sends names it.
        // The name carries the day, so a later export does not offer to replace an earlier one.
        const auto today = log.today();
        const std::string name = today ? "calmora-history-" + format_day(*today) + ".csv" : "calmora-history.csv";
        windows.choose_save_path(context.label, _("Export History"), name,
                                 [&log, reply](std::optional<std::string> path) {
                                     if (!path) return reply(json{{"saved", false}});
                                     log.export_csv(*path, [reply, path = *path](Status written) {
                                         if (!written)
                                             return reply(Error{"could not export the history: " + written.error()});
                                         reply(json{{"saved", true}, {"path", path}});
                                     });
                                 });
    });

    log.changed.subscribe([&windows] {
        if (windows.exists(protocol::main_window_label))
            windows.emit_to(protocol::main_window_label, windows::PageEvent::history_changed, json::object());
    });
}

}  // namespace calmora::history
