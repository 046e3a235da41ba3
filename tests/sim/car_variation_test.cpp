#include "sim/car_variation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace
{
using irr::u32;

vary_parameter parameter(int i)
{
    return static_cast<vary_parameter>(i);
}

TEST(CarVariation, TheRecordsDefaultsAreTheModelsValues)
{
    const car_variation model;
    EXPECT_TRUE(is_model_car(model));
    std::set<std::string> names;
    for (int i = 0; i < vary_parameter_count; ++i)
    {
        const vary_parameter_info& info = parameter_info(parameter(i));
        EXPECT_EQ(parameter_value(model, parameter(i)), static_cast<double>(static_cast<float>(info.model)))
            << info.name;
        EXPECT_LE(info.lowest, info.model) << info.name;
        EXPECT_GE(info.highest, info.model) << info.name;
        EXPECT_TRUE(names.insert(info.name).second) << info.name << " twice";
        vary_parameter found;
        ASSERT_TRUE(find_parameter(info.name, found));
        EXPECT_EQ(found, parameter(i));
    }
    vary_parameter unused;
    EXPECT_FALSE(find_parameter("drive_gain", unused));
}

TEST(CarVariation, EachParameterIsItsOwnField)
{
    for (int i = 0; i < vary_parameter_count; ++i)
    {
        const vary_parameter_info& info = parameter_info(parameter(i));
        car_variation v;
        set_parameter(v, parameter(i), info.highest);
        EXPECT_FALSE(is_model_car(v)) << info.name;
        for (int j = 0; j < vary_parameter_count; ++j)
        {
            if (i == j)
                EXPECT_EQ(parameter_value(v, parameter(j)),
                          static_cast<double>(static_cast<float>(info.highest)));
            else
                EXPECT_EQ(parameter_value(v, parameter(j)), parameter_value(car_variation(), parameter(j)))
                    << info.name << " changed " << parameter_info(parameter(j)).name;
        }
    }
}

TEST(CarVariation, PresetNoneIsTheModelCarForEverySeed)
{
    variation_ranges none;
    ASSERT_TRUE(preset_ranges("none", none));
    for (u32 seed : {0u, 1u, 2u, 77u, 4294967295u})
    {
        const car_variation v = draw_car_variation(none, seed);
        EXPECT_TRUE(is_model_car(v)) << seed;
        // Never -0: the recorded values print as the model's.
        for (int i = 0; i < vary_parameter_count; ++i)
            EXPECT_FALSE(std::signbit(parameter_value(v, parameter(i)))) << parameter_info(parameter(i)).name;
    }
}

TEST(CarVariation, PresetsKeepWithinTheBoundsAndWidenInTurn)
{
    EXPECT_EQ(preset_names(), (std::vector<std::string>{"none", "mild", "race-day", "harsh"}));
    variation_ranges previous;
    for (const std::string& name : preset_names())
    {
        variation_ranges r;
        ASSERT_TRUE(preset_ranges(name, r)) << name;
        std::string error;
        EXPECT_TRUE(check_ranges(r, error)) << name << ": " << error;
        for (int i = 0; i < vary_parameter_count; ++i)
        {
            EXPECT_LE(r.range[i].low, previous.range[i].low)
                << name << " " << parameter_info(parameter(i)).name;
            EXPECT_GE(r.range[i].high, previous.range[i].high)
                << name << " " << parameter_info(parameter(i)).name;
        }
        previous = r;
    }
    variation_ranges unchanged;
    EXPECT_FALSE(preset_ranges("Harsh", unchanged));
    EXPECT_FALSE(preset_ranges("", unchanged));
}

TEST(CarVariation, DrawsStayInTheirRangesAndReachTheirEnds)
{
    variation_ranges harsh;
    ASSERT_TRUE(preset_ranges("harsh", harsh));
    double lowest[vary_parameter_count], highest[vary_parameter_count];
    for (int i = 0; i < vary_parameter_count; ++i)
    {
        lowest[i] = harsh.range[i].high;
        highest[i] = harsh.range[i].low;
    }
    std::set<u32> delays;
    std::set<u32> dropout_starts;
    for (u32 seed = 0; seed < 2000; ++seed)
    {
        const car_variation v = draw_car_variation(harsh, seed);
        for (int i = 0; i < vary_parameter_count; ++i)
        {
            const double x = parameter_value(v, parameter(i));
            // Within the range as f32 rounds its ends.
            EXPECT_GE(x, static_cast<float>(harsh.range[i].low)) << parameter_info(parameter(i)).name;
            EXPECT_LE(x, static_cast<float>(harsh.range[i].high)) << parameter_info(parameter(i)).name;
            lowest[i] = std::min(lowest[i], x);
            highest[i] = std::max(highest[i], x);
        }
        delays.insert(v.command_delay_frames);
        for (u32 s : v.dropout_start)
        {
            EXPECT_GE(s, 1u);
            EXPECT_LE(s, 2147483646u);
            dropout_starts.insert(s);
        }
    }
    for (int i = 0; i < vary_parameter_count; ++i)
    {
        const double width = harsh.range[i].high - harsh.range[i].low;
        EXPECT_LT(lowest[i] - harsh.range[i].low, 0.01 * width) << parameter_info(parameter(i)).name;
        EXPECT_LT(harsh.range[i].high - highest[i], 0.01 * width) << parameter_info(parameter(i)).name;
    }
    EXPECT_EQ(delays, (std::set<u32>{0, 1, 2, 3}));
    EXPECT_EQ(dropout_starts.size(), 8000u);
}

TEST(CarVariation, TheSameSeedGivesTheSameCarAndOthersOthers)
{
    variation_ranges race_day;
    ASSERT_TRUE(preset_ranges("race-day", race_day));
    const car_variation a = draw_car_variation(race_day, 12);
    const car_variation b = draw_car_variation(race_day, 12);
    const car_variation c = draw_car_variation(race_day, 13);
    int differing = 0;
    for (int i = 0; i < vary_parameter_count; ++i)
    {
        EXPECT_EQ(parameter_value(a, parameter(i)), parameter_value(b, parameter(i)));
        differing += parameter_value(a, parameter(i)) != parameter_value(c, parameter(i));
    }
    // The delay has two values only; every other parameter differs.
    EXPECT_GE(differing, vary_parameter_count - 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a.dropout_start[i], b.dropout_start[i]);
}

TEST(CarVariation, FixedValuesAreKeptExactlyAndOneRangeLeavesTheOthersDraws)
{
    variation_ranges r;
    ASSERT_TRUE(preset_ranges("harsh", r));
    const car_variation before = draw_car_variation(r, 5);
    r[vary_parameter::drive_gain] = {9123.25, 9123.25};
    r[vary_parameter::command_delay_frames] = {7, 7};
    const car_variation after = draw_car_variation(r, 5);
    EXPECT_EQ(after.drive_gain, 9123.25f);
    EXPECT_EQ(after.command_delay_frames, 7u);
    for (int i = 0; i < vary_parameter_count; ++i)
    {
        const bool fixed = parameter(i) == vary_parameter::drive_gain ||
                           parameter(i) == vary_parameter::command_delay_frames;
        EXPECT_TRUE(fixed || parameter_value(after, parameter(i)) == parameter_value(before, parameter(i)))
            << parameter_info(parameter(i)).name;
    }
}

TEST(CarVariation, DrawnValuesAreRoundedToTheirResolution)
{
    variation_ranges r;
    ASSERT_TRUE(preset_ranges("harsh", r));
    for (u32 seed = 1; seed < 50; ++seed)
    {
        const car_variation v = draw_car_variation(r, seed);
        for (int i = 0; i < vary_parameter_count; ++i)
        {
            const vary_parameter_info& info = parameter_info(parameter(i));
            const double steps = parameter_value(v, parameter(i)) / info.resolution;
            // The f32 of a multiple of the resolution: within f32's rounding.
            EXPECT_NEAR(steps, std::round(steps), 1e-6 * std::max(1.0, std::fabs(steps))) << info.name;
        }
    }
}

TEST(CarVariation, RangesOutsideTheRulesAreRefusedByName)
{
    const double nan = std::nan("");
    const struct
    {
        const char* what;
        vary_parameter parameter;
        variation_range range;
        const char* error;
    } cases[] = {
        {"LowAboveHigh",
         vary_parameter::drive_gain,
         {9000, 8000},
         "drive_gain_mm_s2: the range's low end is above its high end"},
        {"BelowTheBounds",
         vary_parameter::drive_gain,
         {1000, 8000},
         "drive_gain_mm_s2: outside its bounds, from 2000 to 20000 mm/s^2"},
        {"AboveTheBounds",
         vary_parameter::lidar_dropout,
         {0, 1.5},
         "lidar_dropout: outside its bounds, from 0 to 1"},
        {"NegativeDelay",
         vary_parameter::command_delay_frames,
         {-1, 2},
         "command_delay_frames: outside its bounds, from 0 to 20 frames"},
        {"FractionalDelay",
         vary_parameter::command_delay_frames,
         {0, 1.5},
         "command_delay_frames: a whole number of frames is wanted"},
        {"NotANumber",
         vary_parameter::lidar_noise,
         {nan, 50},
         "lidar_noise_mm: the range's ends must be finite numbers"},
        {"Infinite",
         vary_parameter::lidar_bias,
         {0, HUGE_VAL},
         "lidar_bias_mm: the range's ends must be finite numbers"},
    };
    for (const auto& c : cases)
    {
        variation_ranges r;
        r[c.parameter] = c.range;
        std::string error;
        EXPECT_FALSE(check_ranges(r, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
    std::string error;
    EXPECT_TRUE(check_ranges(variation_ranges(), error)) << error;
}
}  // namespace
