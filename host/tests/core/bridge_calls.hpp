#pragma once
// One bridge call through a router, as a page of the window `label` makes it, with its answer.

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/windows/bridge_router.hpp"

namespace calmora::testing {

struct CallOutcome {
    bool ok = false;
    nlohmann::json value;
    std::string error;
};

// Expects exactly one answer, at once.
inline CallOutcome call(const windows::BridgeRouter& router, const std::string& op, const nlohmann::json& args,
                        const std::string& label = "main", const std::string& origin = windows::page_origin) {
    CallOutcome outcome;
    int replies = 0;
    router.dispatch({label, origin}, op, args, [&](Result<nlohmann::json> result) {
        ++replies;
        outcome.ok = result.ok();
        if (result)
            outcome.value = *result;
        else
            outcome.error = result.error();
    });
    EXPECT_EQ(replies, 1) << op << " from " << label;
    return outcome;
}

}  // namespace calmora::testing
