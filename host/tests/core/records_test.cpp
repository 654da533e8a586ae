#include <gtest/gtest.h>

#include "core/model/records.hpp"

using calmora::model::read_break;
using calmora::model::read_settings;
using nlohmann::json;

TEST(Records, WrongTypedFieldsReadAsAbsent) {
    auto settings = read_settings(json{{"soundVolume", "loud"}, {"idleEnabled", 1}, {"soundType", 3}}, "Europe/Berlin");
    EXPECT_EQ(settings.sound_volume, 50);
    EXPECT_TRUE(settings.idle_enabled);
    EXPECT_EQ(settings.sound_type, "chime");
    EXPECT_EQ(settings.working_hours.timezone, "Europe/Berlin");

    auto definition = read_break(json{{"id", 7}, {"intervalMinutes", "45"}, {"activeDays", {1, "x", 9, 2.0}}});
    EXPECT_FALSE(definition.schedulable());
    EXPECT_EQ(definition.active_days, (std::vector<int>{1, 2}));
}

TEST(Records, StoredWorkingHoursReplaceTheDefaultWhole) {
    auto settings = read_settings(json{{"workingHours", {{"startTime", "08:00"}}}}, "Europe/Berlin");
    EXPECT_EQ(settings.working_hours.start_time, "08:00");
    EXPECT_EQ(settings.working_hours.end_time, "");
    EXPECT_TRUE(settings.working_hours.active_days.empty());
    EXPECT_EQ(settings.working_hours.timezone, "");
}

TEST(Records, NonObjectsReadAsDefaults) {
    EXPECT_EQ(read_settings(json::array(), "UTC").display_target, "primary");
    EXPECT_TRUE(read_break(json("text")).id.empty());
}
