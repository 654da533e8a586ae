#pragma once
// Every event the core sends to its pages, with its name on the wire. This is the one list on
// the core's side: the page's map of events (`Events` in page/src/bridge/types.ts) names exactly
// these, and a unit test holds the two equal, so the page never listens for an event that
// cannot come and the core never sends one that the page cannot type.

#include <array>
#include <cstddef>
#include <string_view>

namespace calmora::windows {

enum class PageEvent {
    settings_changed,  // {settings}: the record the core now holds
    breaks_changed,    // {breaks}: the whole break list
    scheduler_status,  // {status}: the `SchedulerStatus`
    store_change,      // {path, resourceId, key, value, exists}: a key of an open store
    displays_changed,  // {monitors}: the monitors, after one was added, removed or changed
    history_changed,   // {}: a break's outcome was recorded (the main window asks again)
};

struct PageEventName {
    PageEvent event;
    std::string_view name;
};

inline constexpr std::array<PageEventName, 6> page_event_names = {{
    {PageEvent::settings_changed, "settings-changed"},
    {PageEvent::breaks_changed, "breaks-changed"},
    {PageEvent::scheduler_status, "scheduler-status"},
    {PageEvent::store_change, "store://change"},
    {PageEvent::displays_changed, "displays-changed"},
    {PageEvent::history_changed, "history-changed"},
}};

// The table is in the enum's order, one entry per event, so an event is its own index.
constexpr bool page_event_names_in_order() {
    for (std::size_t i = 0; i < page_event_names.size(); ++i)
        if (page_event_names[i].event != static_cast<PageEvent>(i)) return false;
    return true;
}
static_assert(page_event_names_in_order() && page_event_names.back().event == PageEvent::history_changed);

constexpr std::string_view name_of(PageEvent event) { return page_event_names[static_cast<std::size_t>(event)].name; }

}  // namespace calmora::windows
