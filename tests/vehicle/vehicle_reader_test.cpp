#include "vehicle/vehicle_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <variant>

#include "design/track_description.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vehicle_cases.h"
#include "vehicle/vehicle_catalogue.h"
#include "vehicle/vehicle_fields.h"

namespace
{
vehicle_description read(const std::string& text)
{
    vehicle_description v;
    std::vector<std::string> faults;
    EXPECT_TRUE(read_vehicle_description(text, v, faults)) << (faults.empty() ? "" : faults.front());
    return v;
}

TEST(VehicleReader, ReadsEveryKeyOfTheRacer)
{
    const vehicle_description v = read(builtin_vehicle_text("racer-1-10"));
    EXPECT_EQ(v.name, "racer-1-10");
    EXPECT_EQ(v.body.length_mm, 580);
    EXPECT_EQ(v.body.centre_above_floor_mm, 80);
    EXPECT_EQ(v.wheelbase_mm, 330.2);
    EXPECT_EQ(v.rear_axle_forward_mm, -165.1);
    EXPECT_FALSE(v.footprint.given);
    EXPECT_EQ(v.footprint.length_mm, 580) << "the body's, when not given";
    EXPECT_EQ(v.footprint.width_mm, 310);
    EXPECT_EQ(v.steering.servo_rate_deg_per_s, 183.35);
    EXPECT_EQ(v.dynamics.model, vehicle_dynamics::model_kind::single_track);
    EXPECT_TRUE(v.dynamics.reverse);
    EXPECT_EQ(v.dynamics.mass_kg, 3.74);
    EXPECT_EQ(v.dynamics.drivetrain.cr2_n_s2_per_m2, 0.0187);
    EXPECT_EQ(v.dynamics.front_tyre.b_per_rad, 3.9317);
    EXPECT_EQ(v.dynamics.rear_tyre.c, 1.2691);
    EXPECT_EQ(v.dynamics.blend.dynamic_above_mps, 1.0);
    EXPECT_EQ(v.dynamics.sub_step_s, 0.008);
    ASSERT_EQ(v.sensors.size(), 4u);
    const auto& top = std::get<rangefinder_sensor>(v.sensors[3].kind);
    EXPECT_EQ(v.sensors[3].name, "Top");
    EXPECT_EQ(top.mount.pitch_deg, 60);
    EXPECT_EQ(top.mount.yaw_deg, 0) << "the default";
    EXPECT_TRUE(top.sees_arch && !top.sees_walls && !top.sees_cars);
}

TEST(VehicleReader, OptionalKeysTakeTheTablesDefaults)
{
    const std::string text =
        edited(edited(edited(builtin_vehicle_text("compact-1-16"), "\"centre_offset_deg\": 0, ", ""),
                      ", \"centre_above_floor_mm\": 50", ""),
               "      \"noise_sd_mm\": 30,\n      \"sees\": [\"arch\"]\n", "      \"noise_sd_mm\": 30\n");
    const vehicle_description v = read(text);
    EXPECT_EQ(v.steering.centre_offset_deg, 0);
    EXPECT_EQ(v.body.centre_above_floor_mm, 37.5) << "half the height";
    const auto& top = std::get<rangefinder_sensor>(v.sensors[3].kind);
    EXPECT_TRUE(top.sees_walls && top.sees_cars && !top.sees_arch);
}

// Every built-in vehicle is sound, and what it prints as reads back as
// the same text.
TEST(VehicleReader, BuiltInVehiclesReadBackFromTheirOwnText)
{
    ASSERT_EQ(builtin_vehicle_names().front(), default_vehicle_name);
    for (const std::string& name : builtin_vehicle_names())
    {
        const vehicle_description v = read(builtin_vehicle_text(name));
        EXPECT_EQ(v.name, name) << "a vehicle file is named after its vehicle";
        const std::string printed = vehicle_description_text(v);
        const vehicle_description again = read(printed);
        EXPECT_EQ(vehicle_description_text(again), printed) << name;
        EXPECT_EQ(again.sensors.size(), v.sensors.size());
        EXPECT_EQ(again.dynamics.front_tyre.b_per_rad, v.dynamics.front_tyre.b_per_rad);
    }
}

class BadVehicle : public testing::TestWithParam<vehicle_case>
{
};

// Each refused file gets its fault in one line that starts with its place
// and says the key and the fault.
TEST_P(BadVehicle, IsRefusedWithOneLineNamingTheField)
{
    vehicle_description v;
    std::vector<std::string> faults;
    ASSERT_FALSE(read_vehicle_description(GetParam().text, v, faults)) << GetParam().name;
    ASSERT_FALSE(faults.empty());
    const std::string& line = faults.front();
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.rfind("line ", 0), 0u) << line;
    EXPECT_NE(line.find(", column "), std::string::npos) << line;
    for (const std::string& part : GetParam().fault)
        EXPECT_NE(line.find(part), std::string::npos) << GetParam().name << ": " << line;
    std::string error;
    EXPECT_FALSE(read_vehicle_description(GetParam().text, v, error));
    EXPECT_EQ(error, line);
}

INSTANTIATE_TEST_SUITE_P(Table, BadVehicle, testing::ValuesIn(bad_vehicles()),
                         [](const testing::TestParamInfo<vehicle_case>& info)
                         {
                             std::string name;
                             for (const char c : info.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// The checks across keys report every fault they find, not just the first.
TEST(VehicleReader, ChecksAcrossKeysListEveryFault)
{
    std::string text = edited(builtin_vehicle_text("racer-1-10"), "\"track_mm\": 250", "\"track_mm\": 400");
    text = edited(text, "\"dynamic_above_mps\": 1.0", "\"dynamic_above_mps\": 0.1");
    text = edited(text, "\"rear_axle_forward_mm\": -165.1", "\"rear_axle_forward_mm\": 0");
    vehicle_description v;
    std::vector<std::string> faults;
    ASSERT_FALSE(read_vehicle_description(text, v, faults));
    ASSERT_EQ(faults.size(), 3u);
    EXPECT_NE(faults[0].find("reach outside the footprint"), std::string::npos) << faults[0];
    EXPECT_NE(faults[1].find("track_mm 400 is wider"), std::string::npos) << faults[1];
    EXPECT_NE(faults[2].find("dynamic_above_mps 0.1"), std::string::npos) << faults[2];
}

// No key the reader takes is missing from the format table, and the table
// names each key once: the manual's table is the reader's.
TEST(VehicleFields, TheTableHoldsEachKeyOnce)
{
    std::set<std::string> keys;
    for (const vehicle_field& f : vehicle_fields())
        EXPECT_TRUE(keys.insert(f.key).second) << f.key;
    const std::string table = vehicle_format_table();
    for (const char* key : {"`dynamics.front_tyre.b_per_rad`", "`sensors[].mount.yaw_deg`",
                            "`rangefinder.sees`", "`footprint.width_mm`"})
        EXPECT_NE(table.find(key), std::string::npos) << key;
    EXPECT_NE(
        table.find(
            "| `dynamics.sub_step_s` | number | s | 0.001 to 0.1 | kinematic, single-track | required |"),
        std::string::npos);
    EXPECT_NE(
        table.find("| `steering.centre_offset_deg` | number | deg | -20 to 20 | all | optional, default 0 |"),
        std::string::npos);
    EXPECT_EQ(vehicle_limits::widest_track_mm, description_limits::max_width_mm);
}

TEST(VehicleCatalogue, ListsEachBuiltInVehicleOnOneLine)
{
    const std::vector<std::string> lines = vehicle_list_lines();
    ASSERT_EQ(lines.size(), builtin_vehicle_names().size());
    EXPECT_EQ(lines[0].rfind("model-car     built-in      230 x 90 mm, wheelbase 200 mm, 4 sensors: ", 0), 0u)
        << lines[0];
    for (const std::string& line : lines)
        EXPECT_EQ(line.find('\n'), std::string::npos);
}

TEST(VehicleCatalogue, FindsVehiclesByNameOrFile)
{
    Ctemp_dir folder;
    vehicle_description v;
    std::vector<std::string> faults;
    EXPECT_EQ(find_vehicle("racer-1-10", v, faults), vehicle_lookup::found);
    EXPECT_EQ(v.name, "racer-1-10");

    EXPECT_EQ(find_vehicle("racer", v, faults), vehicle_lookup::unknown);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("no vehicle 'racer': the built-in ones are model-car, "), std::string::npos)
        << faults[0];

    const std::string mine = folder.write(
        "mine.json",
        edited(builtin_vehicle_text("compact-1-16"), "\"name\": \"compact-1-16\"", "\"name\": \"mine\""));
    EXPECT_EQ(find_vehicle(mine, v, faults), vehicle_lookup::found);
    EXPECT_EQ(v.name, "mine");

    const std::string bad = folder.write("bad.json", "{\"format\": \"redeze-vehicle 1\"}");
    EXPECT_EQ(find_vehicle(bad, v, faults), vehicle_lookup::refused);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0], bad + ": line 1, column 1: name is missing");

    EXPECT_EQ(find_vehicle(folder.path() + "/none.json", v, faults), vehicle_lookup::refused);
    EXPECT_EQ(faults[0], folder.path() + "/none.json: no such file");
    EXPECT_EQ(find_vehicle(folder.path(), v, faults), vehicle_lookup::refused);
    EXPECT_EQ(faults[0], folder.path() + ": not a file (a folder)");
}
}  // namespace

namespace
{
// A vehicle carries the sensors of sensor/ as well: each read by that
// folder's own reader, its faults named as the rangefinders' are, and the
// whole file read back from its own text.
TEST(VehicleReader, CarriesEverySensorType)
{
    const std::string text = vehicle_with_every_sensor();
    const vehicle_description v = read(text);
    ASSERT_EQ(v.sensors.size(), 5u);
    const char* const types[] = {"rangefinder", "scan", "imu", "odometry", "camera"};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_STREQ(vehicle_sensor_type(v.sensors[i].kind), types[i]);
    EXPECT_EQ(v.sensors[1].name, "lidar");
    EXPECT_EQ(std::get<scan_description>(v.sensors[1].kind).beams, 1080);
    EXPECT_EQ(std::get<scan_description>(v.sensors[1].kind).basics.rate_hz, 40);
    EXPECT_EQ(std::get<camera_description>(v.sensors[4].kind).basics.mount.pitch_deg, -10);
    const std::string printed = vehicle_description_text(v);
    EXPECT_EQ(vehicle_description_text(read(printed)), printed);

    vehicle_description refused;
    std::string error;
    EXPECT_FALSE(
        read_vehicle_description(edited(text, "\"beams\": 1080", "\"beams\": 100000"), refused, error));
    EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    EXPECT_NE(error.find("sensors[2] (lidar).beams 100000 is out of range"), std::string::npos) << error;
    EXPECT_FALSE(
        read_vehicle_description(edited(text, "\"name\": \"imu\"", "\"name\": \"lidar\""), refused, error));
    EXPECT_NE(error.find("sensors[3].name \"lidar\": another sensor has that name"), std::string::npos)
        << error;
    EXPECT_FALSE(
        read_vehicle_description(edited(text, "\"type\": \"imu\"", "\"type\": \"gps\""), refused, error));
    EXPECT_NE(
        error.find("\"gps\" is not a sensor type (types: \"rangefinder\", \"scan\", \"imu\", \"odometry\", "
                   "\"camera\")"),
        std::string::npos)
        << error;
}
}  // namespace
