// The sensors' entries of a vehicle file: each type read with its defaults
// and back from its own text, and a table of bad entries, each refused with
// one line that places it and names the sensor and the fault.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sensor/sensor_entry.h"
#include "sensor/sensor_fields.h"
#include "sensor/sensor_timing.h"

namespace
{
json_value parsed(const std::string& text)
{
    json_value v;
    std::string error;
    EXPECT_TRUE(read_json(text, v, error)) << error << "\n" << text;
    return v;
}

const char* const mount = R"("mount": {"forward_mm": 160, "right_mm": 0, "up_mm": 10})";

std::string entry(const std::string& type_and_keys)
{
    return "{" + type_and_keys + ", " + mount + "}";
}
}  // namespace

TEST(sensor_entry, each_type_reads_with_its_defaults_and_back_from_its_text)
{
    const std::string entries[] = {
        entry(R"("type": "scan", "name": "front", "beams": 1080, "fov_deg": 270, "range_mm": 10000)"),
        entry(R"("type": "imu", "name": "imu", "rate_hz": 100, "acceleration_bias_mm_s2": [1, -2, 3.5])"),
        entry(R"("type": "odometry", "name": "wheels", "wheel_radius_mm": 24, "ticks_per_revolution": 512,
                 "track_mm": 140, "delay_ms": 2.5)"),
        entry(R"("type": "camera", "name": "cam", "width": 160, "height": 120, "fov_deg": 90, "rate_hz": 20,
                 "distortion_k1": -0.05, "noise_sd": 3)"),
    };
    const char* types[] = {"scan", "imu", "odometry", "camera"};
    for (int k = 0; k < 4; ++k)
    {
        sensor_entry e;
        std::string error;
        ASSERT_TRUE(read_sensor_entry(parsed(entries[k]), "sensors[1]", e, error)) << error;
        EXPECT_STREQ(sensor_entry_type(e), types[k]);
        EXPECT_EQ(basics_of(e).mount.forward_mm, 160);
        // What the text says reads back as the same text.
        const std::string text = sensor_entry_text(e, "  ");
        sensor_entry again;
        ASSERT_TRUE(read_sensor_entry(parsed(text), "sensors[1]", again, error)) << error << "\n" << text;
        EXPECT_EQ(sensor_entry_text(again, "  "), text);
    }
    sensor_entry e;
    std::string error;
    ASSERT_TRUE(read_sensor_entry(parsed(entries[0]), "sensors[1]", e, error));
    const scan_description& scan = std::get<scan_description>(e);
    EXPECT_EQ(scan.basics.rate_hz, 0);  // every frame
    EXPECT_EQ(scan.basics.delay_ms, 0);
    EXPECT_EQ(scan.range_noise_sd_mm, 0);
    EXPECT_EQ(scan.sweep_ms, 0);
    ASSERT_TRUE(read_sensor_entry(parsed(entries[1]), "sensors[1]", e, error));
    EXPECT_EQ(std::get<imu_description>(e).acceleration_bias_mm_s2[2], 3.5);
}

TEST(sensor_entry, bad_entries_are_refused_with_one_line_naming_the_sensor)
{
    struct case_
    {
        const char* what;
        std::string text;
        const char* message;  // what the line must hold after its place
    };
    const case_ cases[] = {
        {"an unknown type", entry(R"("type": "radar", "name": "r")"),
         "sensors[1].type \"radar\" is not a sensor type (types: \"scan\", \"imu\", \"odometry\", "
         "\"camera\")"},
        {"a rate above the fastest frame rate", entry(R"("type": "imu", "name": "imu", "rate_hz": 2000)"),
         "sensors[1] (imu).rate_hz 2000 is out of range (above 0 to 1000)"},
        {"a negative delay", entry(R"("type": "imu", "name": "imu", "delay_ms": -5)"),
         "sensors[1] (imu).delay_ms -5 is out of range (0 to 1000)"},
        {"a field of view over 360 degrees",
         entry(R"("type": "scan", "name": "s", "beams": 100, "fov_deg": 400, "range_mm": 5000)"),
         "sensors[1] (s).fov_deg 400 is out of range (above 0 to 360)"},
        {"too many beams",
         entry(R"("type": "scan", "name": "s", "beams": 100000, "fov_deg": 270, "range_mm": 5000)"),
         "sensors[1] (s).beams 100000 is out of range (2 to 8192: finer than any 2D lidar's beams"},
        {"a fraction of a beam",
         entry(R"("type": "scan", "name": "s", "beams": 10.5, "fov_deg": 270, "range_mm": 5000)"),
         "sensors[1] (s).beams 10.5 must be a whole number"},
        {"a camera of 0 pixels",
         entry(R"("type": "camera", "name": "c", "width": 0, "height": 120, "fov_deg": 90)"),
         "sensors[1] (c).width 0 is out of range (1 to 4096: a picture of at most 4,194,304 pixels, 12 MB)"},
        {"a camera 100,000 pixels wide",
         entry(R"("type": "camera", "name": "c", "width": 100000, "height": 120, "fov_deg": 90)"),
         "sensors[1] (c).width 100000 is out of range (1 to 4096"},
        {"a camera of too many pixels",
         entry(R"("type": "camera", "name": "c", "width": 4096, "height": 4096, "fov_deg": 90)"),
         "sensors[1] (c): width x height 4096 x 4096 is over 4,194,304 pixels"},
        {"a lens that folds the picture",
         entry(
             R"("type": "camera", "name": "c", "width": 160, "height": 120, "fov_deg": 150, "distortion_k1": -0.5)"),
         "sensors[1] (c): distortion_k1 -0.5 and distortion_k2 0 fold the picture over before its corners"},
        {"a pitched scan",
         R"({"type": "scan", "name": "s", "beams": 100, "fov_deg": 270, "range_mm": 5000,
             "mount": {"forward_mm": 0, "right_mm": 0, "up_mm": 0, "pitch_deg": 5}})",
         "sensors[1] (s).mount.pitch_deg must be 0: a scan fans its beams over the level plane at its "
         "height"},
        {"a rolled camera",
         R"({"type": "camera", "name": "c", "width": 16, "height": 16, "fov_deg": 90,
             "mount": {"forward_mm": 0, "right_mm": 0, "up_mm": 0, "roll_deg": 5}})",
         "sensors[1] (c).mount.roll_deg must be 0: a camera's rows follow the horizon"},
        {"an unknown key", entry(R"("type": "imu", "name": "imu", "bias": 3)"),
         "sensors[1] (imu): unknown key \"bias\""},
        {"a missing key", entry(R"("type": "scan", "name": "s", "beams": 100, "fov_deg": 270)"),
         "sensors[1] (s): the key \"range_mm\" is missing"},
        {"no mount", R"({"type": "imu", "name": "imu"})", "sensors[1] (imu): the key \"mount\" is missing"},
        {"a bad name", entry(R"("type": "imu", "name": "front scan")"),
         "sensors[1].name \"front scan\" must be 1 to 32 of A-Z, a-z, 0-9, '_' and '-'"},
        {"a bias of two numbers", entry(R"("type": "imu", "name": "imu", "angular_rate_bias_rad_s": [0, 1])"),
         "sensors[1] (imu).angular_rate_bias_rad_s must be a list of 3 numbers (forward, right, down)"},
        {"a word for a number",
         entry(R"("type": "odometry", "name": "o", "wheel_radius_mm": "24", "ticks_per_revolution": 100)"),
         "sensors[1] (o).wheel_radius_mm must be a number, not a string"},
        {"no entry object", "[1]", "sensors[1] must be an object with type and name, not an array"},
    };
    for (const case_& c : cases)
    {
        sensor_entry e;
        std::string error;
        EXPECT_FALSE(read_sensor_entry(parsed(c.text), "sensors[1]", e, error)) << c.what;
        EXPECT_EQ(error.rfind("line ", 0), 0u) << c.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos)
            << c.what << ":\n  " << error << "\n  " << c.message;
    }
}

TEST(sensor_entry, a_list_holds_at_most_32_sensors_of_distinct_names)
{
    const std::string imu = entry(R"("type": "imu", "name": "imu")");
    std::vector<sensor_entry> out;
    std::string error;
    EXPECT_FALSE(read_sensor_entries(parsed("[" + imu + ", " + imu + "]"), out, error));
    EXPECT_NE(error.find("sensors[2].name \"imu\": another sensor has that name"), std::string::npos)
        << error;
    std::string many = "[";
    for (int k = 0; k < 33; ++k)
        many += (k ? ", " : "") + entry(R"("type": "imu", "name": "imu)" + std::to_string(k) + "\"");
    EXPECT_FALSE(read_sensor_entries(parsed(many + "]"), out, error));
    EXPECT_NE(error.find("sensors holds 33 sensors; at most 32"), std::string::npos) << error;
    EXPECT_TRUE(read_sensor_entries(parsed("[]"), out, error));
}

TEST(sensor_entry, a_rate_the_run_cannot_keep_is_refused_when_the_run_starts)
{
    sensor_entry e;
    std::string error;
    ASSERT_TRUE(read_sensor_entry(parsed(entry(R"("type": "imu", "name": "imu", "rate_hz": 100)")),
                                  "sensors[1]", e, error));
    EXPECT_EQ(timing_fault(basics_of(e).name, basics_of(e).rate_hz, 10), "");
    EXPECT_EQ(timing_fault(basics_of(e).name, basics_of(e).rate_hz, 16),
              "sensor 'imu': rate_hz 100 is above the frame rate (62.5 Hz at 16 ms frames)");
}

TEST(sensor_entry, the_format_table_has_every_key_the_readers_take)
{
    const std::string table = sensor_format_table();
    for (const char* key : {"sensors[].mount.roll_deg", "sensors[].rate_hz", "scan.beams", "scan.sweep_ms",
                            "imu.angular_rate_bias_walk_rad_s", "odometry.slip_s", "camera.noise_sd"})
        EXPECT_NE(table.find(std::string("`") + key + "`"), std::string::npos) << key;
}
