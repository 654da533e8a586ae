// The page's maps of the bridge (page/src/bridge/types.ts) against the core: an operation on one
// side only is a call that can never succeed, or one the page cannot type; an event on one side
// only is one the page waits for in vain, or one it cannot type.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/app/permissions.hpp"
#include "core/windows/page_events.hpp"

namespace {

std::string page_bridge_types() {
    std::ifstream file(CALMORA_SOURCE_DIR "/page/src/bridge/types.ts");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The member names of `export interface {name} { ... }`, quoted or not, sorted.
std::vector<std::string> page_member_names(const std::string& source, const std::string& interface_name) {
    const std::string opening = "export interface " + interface_name + " {";
    const auto start = source.find(opening);
    if (start == std::string::npos) return {};
    const auto end = source.find("\n}", start);
    const std::string body = source.substr(start + opening.size(), end - start - opening.size());
    std::vector<std::string> names;
    const std::regex member(R"(^  (?:'([^']+)'|([A-Za-z_][A-Za-z0-9_]*)):)", std::regex::multiline);
    for (auto it = std::sregex_iterator(body.begin(), body.end(), member); it != std::sregex_iterator(); ++it)
        names.push_back((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(BridgeNames, ThePagesOperationMapNamesExactlyTheGrantedOperations) {
    const std::vector<std::string> page = page_member_names(page_bridge_types(), "Operations");
    ASSERT_FALSE(page.empty()) << "no operations found in page/src/bridge/types.ts";

    std::vector<std::string> core;
    for (const auto& entry : calmora::app::permission_table()) core.push_back(entry.first);
    std::sort(core.begin(), core.end());
    EXPECT_EQ(page, core);
}

TEST(BridgeNames, ThePagesEventMapNamesExactlyTheEventsTheCoreSends) {
    const std::vector<std::string> page = page_member_names(page_bridge_types(), "Events");
    ASSERT_FALSE(page.empty()) << "no events found in page/src/bridge/types.ts";

    std::vector<std::string> core;
    for (const auto& entry : calmora::windows::page_event_names) core.emplace_back(entry.name);
    std::sort(core.begin(), core.end());
    EXPECT_EQ(page, core);
}

}  // namespace
