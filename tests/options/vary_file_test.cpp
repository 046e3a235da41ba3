#include "options/vary_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace
{
vary_request read_ok(const std::string& text)
{
    vary_request request;
    std::string error;
    EXPECT_TRUE(read_vary_text(text, request, error)) << text << ": " << error;
    return request;
}

TEST(VaryFile, APresetAndMembersOverItsRanges)
{
    variation_ranges mild;
    ASSERT_TRUE(preset_ranges("mild", mild));
    const vary_request request = read_ok(
        "{\n  \"preset\": \"mild\",\n  \"drive_gain_mm_s2\": [7000, 7500.5],\n"
        "\t\"command_delay_frames\": 2, \"lidar_bias_mm\": -1.5e1\r\n}\n");
    EXPECT_EQ(request.preset, "mild");
    EXPECT_EQ(request.file, "");
    for (int i = 0; i < vary_parameter_count; ++i)
    {
        const vary_parameter p = static_cast<vary_parameter>(i);
        const variation_range& r = request.ranges[p];
        if (p == vary_parameter::drive_gain)
            EXPECT_TRUE(r.low == 7000 && r.high == 7500.5);
        else if (p == vary_parameter::command_delay_frames)
            EXPECT_TRUE(r.low == 2 && r.high == 2);
        else if (p == vary_parameter::lidar_bias)
            EXPECT_TRUE(r.low == -15 && r.high == -15);
        else
            EXPECT_TRUE(r.low == mild[p].low && r.high == mild[p].high) << parameter_info(p).name;
    }
}

TEST(VaryFile, WithoutAPresetTheModelIsTheBase)
{
    for (const char* text : {"{}", " { } ", "{\"steering_offset\": 0.02}"})
    {
        const vary_request request = read_ok(text);
        EXPECT_EQ(request.preset, "none");
        EXPECT_EQ(request.ranges[vary_parameter::drive_gain].low, 8000);
        EXPECT_EQ(request.ranges[vary_parameter::drive_gain].high, 8000);
    }
    EXPECT_EQ(read_ok("{\"steering_offset\": 0.02}").ranges[vary_parameter::steering_offset].high, 0.02);
}

TEST(VaryFile, BadFilesAreRefusedInOneLineAndChangeNothing)
{
    const std::string big = "{\"lidar_bias_mm\": 1" + std::string(vary_file_max_bytes, ' ') + "}";
    const struct
    {
        const char* what;
        std::string text;
        std::string error;
    } cases[] = {
        {"Empty", "", "line 1, column 1: a vary file is one JSON object: '{' expected"},
        {"NotAnObject", "[1, 2]", "line 1, column 1: a vary file is one JSON object: '{' expected"},
        {"Unclosed", "{\"preset\": \"mild\"", "line 1, column 18: ',' or '}' expected"},
        {"TrailingComma", "{\"preset\": \"mild\",}", "line 1, column 19: a string in double quotes expected"},
        {"MissingColon", "{\"preset\" \"mild\"}", "line 1, column 11: ':' expected after the member's name"},
        {"SomethingAfter", "{}\n{}", "line 2, column 1: nothing may follow the object"},
        {"UnknownPreset", "{\"preset\": \"dusty\"}",
         "line 1, column 12: no preset 'dusty' (the presets are none, mild, race-day, harsh)"},
        {"PresetNotAString", "{\"preset\": 1}", "line 1, column 12: a string in double quotes expected"},
        {"PresetTwice", "{\"preset\": \"mild\",\n \"preset\": \"harsh\"}",
         "line 2, column 2: \"preset\" is given twice"},
        {"UnknownParameter", "{\"drive_gain\": 1}",
         "line 1, column 2: no parameter 'drive_gain' (the parameters are drive_gain_mm_s2, "
         "rolling_resistance_mm_s2, drag_factor, turn_radius_per_speed_s, turn_radius_base_mm, "
         "steering_offset, steering_gain, command_delay_frames, lidar_noise_mm, lidar_dropout, "
         "lidar_bias_mm, lidar_yaw_left_deg, lidar_yaw_right_deg, lidar_yaw_front_deg, lidar_yaw_top_deg)"},
        {"ParameterTwice", "{\"drag_factor\": 1, \"drag_factor\": 2}",
         "line 1, column 20: 'drag_factor' is given twice"},
        {"ParameterAString", "{\"drag_factor\": \"1\"}",
         "line 1, column 17: a number or [low, high] expected"},
        {"OneEndOnly", "{\"drag_factor\": [1]}", "line 1, column 19: a range is [low, high]: ',' expected"},
        {"ThreeEnds", "{\"drag_factor\": [1, 2, 3]}",
         "line 1, column 22: a range is [low, high]: ']' expected"},
        {"LeadingPlus", "{\"drag_factor\": +1}", "line 1, column 17: a number or [low, high] expected"},
        {"LeadingZero", "{\"drag_factor\": 01}", "line 1, column 18: ',' or '}' expected"},
        {"BarePoint", "{\"drag_factor\": .5}", "line 1, column 17: a number or [low, high] expected"},
        {"PointWithoutDigits", "{\"drag_factor\": 1.}",
         "line 1, column 19: a digit expected after the decimal point"},
        {"EmptyExponent", "{\"drag_factor\": 1e}", "line 1, column 19: a digit expected in the exponent"},
        {"NaN", "{\"drag_factor\": NaN}", "line 1, column 17: a number or [low, high] expected"},
        {"Overflow", "{\"drag_factor\": 1e999}", "line 1, column 17: the number is out of range"},
        {"Escape", "{\"drag_\\u0066actor\": 1}",
         "line 1, column 8: escapes are not accepted in a vary file's strings"},
        {"NotAscii", "{\"drag_f\xc3\xa4\": 1}",
         "line 1, column 9: a string may hold printable ASCII characters only"},
        {"LineBreakInAString", "{\"drag\n\": 1}",
         "line 1, column 7: a string may hold printable ASCII characters only"},
        {"LowAboveHigh", "{\"drive_gain_mm_s2\": [9000, 8000]}",
         "drive_gain_mm_s2: the range's low end is above its high end"},
        {"OutsideTheBounds", "{\"lidar_dropout\": [0, 2]}", "lidar_dropout: outside its bounds, from 0 to 1"},
        {"FractionalDelay", "{\"command_delay_frames\": 0.5}",
         "command_delay_frames: a whole number of frames is wanted"},
        {"TooLarge", big, "larger than 64 KiB"},
    };
    for (const auto& c : cases)
    {
        vary_request request;
        request.preset = "unchanged";
        std::string error;
        EXPECT_FALSE(read_vary_text(c.text, request, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(request.preset, "unchanged") << c.what;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
    }
}

TEST(VaryFile, FilesAreReadWithTheirPathInEveryError)
{
    Ctemp_dir folder;
    const std::string good = folder.path() + "/good.json";
    std::ofstream(good) << "{\"preset\": \"harsh\"}\n";
    vary_request request;
    std::string error;
    ASSERT_TRUE(read_vary_file(good, request, error)) << error;
    EXPECT_EQ(request.preset, "harsh");
    EXPECT_EQ(request.file, good);

    const std::string bad = folder.path() + "/bad.json";
    std::ofstream(bad) << "{\"preset\": \"harsh\",\n \"lidar_noise_mm\": [80, 40]}";
    EXPECT_FALSE(read_vary_file(bad, request, error));
    EXPECT_EQ(error, "vary file '" + bad + "': lidar_noise_mm: the range's low end is above its high end");

    EXPECT_FALSE(read_vary_file(folder.path() + "/missing.json", request, error));
    EXPECT_EQ(error,
              "vary file '" + folder.path() + "/missing.json': cannot be read: No such file or directory");
    EXPECT_FALSE(read_vary_file(folder.path(), request, error));
    EXPECT_EQ(error.rfind("vary file '" + folder.path() + "': cannot be read", 0), 0u) << error;

    const std::string big = folder.path() + "/big.json";
    std::ofstream(big) << "{" << std::string(vary_file_max_bytes, ' ') << "}";
    EXPECT_FALSE(read_vary_file(big, request, error));
    EXPECT_EQ(error, "vary file '" + big + "': larger than 64 KiB");
    EXPECT_EQ(request.file, good);
}

TEST(VaryFile, TheDrawnValuesWrittenOutMakeTheSameCarAgain)
{
    EXPECT_EQ(
        vary_values_json(car_variation()),
        "\"drive_gain_mm_s2\": 8000, \"rolling_resistance_mm_s2\": 1500, \"drag_factor\": 1, "
        "\"turn_radius_per_speed_s\": 0.2, \"turn_radius_base_mm\": 350, \"steering_offset\": 0, "
        "\"steering_gain\": 1, \"command_delay_frames\": 0, \"lidar_noise_mm\": 50, \"lidar_dropout\": 0, "
        "\"lidar_bias_mm\": 0, \"lidar_yaw_left_deg\": 0, \"lidar_yaw_right_deg\": 0, "
        "\"lidar_yaw_front_deg\": 0, \"lidar_yaw_top_deg\": 0");
    EXPECT_EQ(
        vary_values_text(car_variation()).rfind("drive_gain_mm_s2=8000 rolling_resistance_mm_s2=1500 ", 0),
        0u);

    variation_ranges harsh;
    ASSERT_TRUE(preset_ranges("harsh", harsh));
    for (irr::u32 seed = 1; seed <= 20; ++seed)
    {
        const car_variation drawn = draw_car_variation(harsh, seed);
        const vary_request again = read_ok("{" + vary_values_json(drawn) + "}");
        const car_variation copy = draw_car_variation(again.ranges, 999);
        for (int i = 0; i < vary_parameter_count; ++i)
        {
            const vary_parameter p = static_cast<vary_parameter>(i);
            EXPECT_EQ(parameter_value(copy, p), parameter_value(drawn, p))
                << seed << " " << parameter_info(p).name;
        }
    }
}
}  // namespace
