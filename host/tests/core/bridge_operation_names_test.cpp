// The page's map of operations (page/src/bridge/types.ts) against the operations the core grants:
// a name on one side only is a call that can never succeed, or one the page cannot type.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/app/permissions.hpp"

namespace {

// The member names of `export interface Operations { ... }`, quoted or not, in file order.
std::vector<std::string> page_operation_names(const std::string& source) {
    const std::string opening = "export interface Operations {";
    const auto start = source.find(opening);
    if (start == std::string::npos) return {};
    const auto end = source.find("\n}", start);
    const std::string body = source.substr(start + opening.size(), end - start - opening.size());
    std::vector<std::string> names;
    const std::regex member(R"(^  '?([A-Za-z_][A-Za-z0-9_.]*)'?: \{)", std::regex::multiline);
    for (auto it = std::sregex_iterator(body.begin(), body.end(), member); it != std::sregex_iterator(); ++it)
        names.push_back((*it)[1]);
    return names;
}

TEST(BridgeOperationNames, ThePagesOperationMapNamesExactlyTheGrantedOperations) {
    std::ifstream file(CALMORA_SOURCE_DIR "/page/src/bridge/types.ts");
    ASSERT_TRUE(file) << "page/src/bridge/types.ts cannot be read";
    std::stringstream text;
    text << file.rdbuf();
    std::vector<std::string> page = page_operation_names(text.str());
    ASSERT_FALSE(page.empty()) << "no operations found in page/src/bridge/types.ts";

    std::vector<std::string> core;
    for (const auto& entry : calmora::app::permission_table()) core.push_back(entry.first);
    std::sort(page.begin(), page.end());
    std::sort(core.begin(), core.end());
    EXPECT_EQ(page, core);
}

}  // namespace
