#include "tests/support/vehicle_cases.h"

#include <cstdio>
#include <cstdlib>

#include "vehicle/vehicle_catalogue.h"

std::string builtin_vehicle_text(const std::string& name)
{
    for (std::size_t i = 0; i < builtin_vehicle_file_count; ++i)
        if (name == builtin_vehicle_files[i].name)
            return builtin_vehicle_files[i].text;
    std::fprintf(stderr, "no built-in vehicle %s\n", name.c_str());
    std::abort();
}

std::string edited(const std::string& text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    if (at == std::string::npos || text.find(from, at + 1) != std::string::npos)
    {
        std::fprintf(stderr, "edited: \"%s\" is not in the text exactly once\n", from.c_str());
        std::abort();
    }
    return text.substr(0, at) + to + text.substr(at + from.size());
}

std::string vehicle_with_every_sensor()
{
    const std::string sensors = R"("sensors": [
    {"type": "rangefinder", "name": "front", "mount": {"forward_mm": 250, "right_mm": 0, "up_mm": 40},
     "range_mm": 10000},
    {"type": "scan", "name": "lidar", "mount": {"forward_mm": 200, "right_mm": 0, "up_mm": 60},
     "rate_hz": 40, "beams": 1080, "fov_deg": 270, "range_mm": 10000},
    {"type": "imu", "name": "imu", "mount": {"forward_mm": 0, "right_mm": 0, "up_mm": 0}},
    {"type": "odometry", "name": "wheels", "mount": {"forward_mm": -165.1, "right_mm": 0, "up_mm": -26},
     "wheel_radius_mm": 54, "ticks_per_revolution": 512, "track_mm": 250},
    {"type": "camera", "name": "eye", "mount": {"forward_mm": 250, "right_mm": 0, "up_mm": 60, "pitch_deg": -10},
     "width": 160, "height": 120, "fov_deg": 90}
  ]
})";
    const std::string racer = builtin_vehicle_text("racer-1-10");
    return racer.substr(0, racer.find("\"sensors\": [")) + sensors;
}

std::vector<vehicle_case> bad_vehicles()
{
    const std::string car = builtin_vehicle_text("model-car");
    const std::string racer = builtin_vehicle_text("racer-1-10");
    const std::string compact = builtin_vehicle_text("compact-1-16");
    std::string many_sensors = "[";
    for (int i = 0; i < 33; ++i)
        many_sensors +=
            std::string(i ? ", " : "") + "{\"type\": \"rangefinder\", \"name\": \"s" + std::to_string(i) +
            "\", \"mount\": {\"forward_mm\": 0, \"right_mm\": 0, \"up_mm\": 0}, " + "\"range_mm\": 1000}";
    many_sensors += "]";
    const std::string racer_sensors = racer.substr(racer.find("\"sensors\": ["));
    return {
        // Not JSON, or JSON the reader refuses.
        {"empty", "", {"line 1, column 1"}},
        {"cut short", car.substr(0, 200), {"line"}},
        {"a comment",
         edited(car, "\"wheelbase_mm\": 200,", "// the wheelbase\n  \"wheelbase_mm\": 200,"),
         {"comments are not JSON"}},
        {"NaN", edited(car, "\"track_mm\": 140", "\"track_mm\": NaN"), {"line 7", "NaN and Infinity"}},
        {"a key twice",
         edited(car, "\"track_mm\": 140,", "\"track_mm\": 140, \"track_mm\": 141,"),
         {"track_mm", "twice"}},
        {"a trailing comma", edited(car, "\"sees\": [\"arch\"]", "\"sees\": [\"arch\",]"), {"trailing"}},
        {"a list", "[1, 2]", {"line 1, column 1", "must be an object"}},
        // The form.
        {"format not first",
         edited(car, "  \"format\": \"redeze-vehicle 1\",\n  \"name\": \"model-car\",",
                "  \"name\": \"model-car\",\n  \"format\": \"redeze-vehicle 1\","),
         {"line 2, column 11", "the first key must be \"format\""}},
        {"another format",
         edited(car, "redeze-vehicle 1", "redeze-vehicle 2"),
         {"line 2", "format \"redeze-vehicle 2\" is not \"redeze-vehicle 1\""}},
        {"an unknown key",
         edited(car, "\"track_mm\": 140,", "\"track_mm\": 140, \"colour\": \"red\","),
         {"unknown key \"colour\""}},
        {"an unknown key in body",
         edited(car, "\"height_mm\": 36", "\"hieght_mm\": 36"),
         {"line 5", "unknown key \"hieght_mm\" in body (keys: length_mm, width_mm, height_mm"}},
        {"a missing key", edited(car, "\"width_mm\": 90, ", ""), {"line 5", "body.width_mm is missing"}},
        {"no dynamics",
         edited(racer,
                racer.substr(racer.find("  \"dynamics\""),
                             racer.find("  \"sensors\"") - racer.find("  \"dynamics\"")),
                ""),
         {"dynamics is missing"}},
        {"a bad name",
         edited(car, "\"name\": \"model-car\"", "\"name\": \"Model Car\""),
         {"name \"Model Car\" must be 1 to 64 of a-z"}},
        {"a description of two lines",
         edited(car, "\"description\": \"The simulator's own car:",
                "\"description\": \"The simulator's own car\\n:"),
         {"description must be one line"}},
        {"a model of no kind",
         edited(car, "\"model\": \"built-in\"", "\"model\": \"dynamic\""),
         {"dynamics.model \"dynamic\" is none of \"built-in\", \"kinematic\", \"single-track\""}},
        {"a servo time constant for the built-in model",
         edited(car, "\"centre_offset_deg\": 0, \"smoothing_per_frame\": 0.33}",
                "\"centre_offset_deg\": 0, \"smoothing_per_frame\": 0.33, \"servo_time_constant_s\": 0.1}"),
         {"steering.servo_time_constant_s belongs to the kinematic, single-track model, not to built-in"}},
        {"a per-frame smoothing for a single-track car",
         edited(racer, "\"servo_time_constant_s\": 0,", "\"smoothing_per_frame\": 0.33,"),
         {"steering.smoothing_per_frame belongs to the built-in model, not to single-track"}},
        {"tyres for the kinematic model",
         edited(compact, "\"sub_step_s\": 0.008",
                "\"sub_step_s\": 0.008, \"front_tyre\": {\"b_per_rad\": 4, \"c\": 1, \"d\": 1}"),
         {"dynamics.front_tyre belongs to the single-track model, not to kinematic"}},
        {"a mass for the built-in model",
         edited(car, "\"command_delay_s\": 0", "\"command_delay_s\": 0, \"mass_kg\": 1"),
         {"dynamics.mass_kg belongs to the kinematic, single-track model, not to built-in"}},
        {"the built-in model reversing",
         edited(car, "\"reverse\": false", "\"reverse\": true"),
         {"the built-in model never reverses"}},
        {"the single-track model without tyres",
         edited(racer,
                racer.substr(racer.find("    \"rear_tyre\""),
                             racer.find("    \"blend\"") - racer.find("    \"rear_tyre\"")),
                ""),
         {"dynamics.rear_tyre is missing"}},
        // Numbers.
        {"a negative mass",
         edited(racer, "\"mass_kg\": 3.74", "\"mass_kg\": -3.74"),
         {"dynamics.mass_kg -3.74 is out of range (0.001 to 10000)"}},
        {"a mass whose forces per kilogram overflow",
         edited(racer, "\"mass_kg\": 3.74", "\"mass_kg\": 1e-100"),
         {"dynamics.mass_kg 1e-100 is out of range (0.001 to 10000)"}},
        {"a footprint wider than any track",
         edited(car, "\"width_mm\": 180}", "\"width_mm\": 12000}"),
         {"footprint.width_mm 12000 is out of range (10 to 10000)"}},
        {"a sub-step of 0",
         edited(racer, "\"sub_step_s\": 0.008", "\"sub_step_s\": 0"),
         {"dynamics.sub_step_s 0 is out of range (0.001 to 0.1)"}},
        {"a sub-step of a nanosecond",
         edited(racer, "\"sub_step_s\": 0.008", "\"sub_step_s\": 1e-9"),
         {"dynamics.sub_step_s 1e-9 is out of range (0.001 to 0.1)"}},
        {"a steering lock of 90 degrees",
         edited(car, "\"max_angle_deg\": 45", "\"max_angle_deg\": 90"),
         {"steering.max_angle_deg 90 is out of range (above 0 to 80)"}},
        {"a command delay of 2 s",
         edited(car, "\"command_delay_s\": 0", "\"command_delay_s\": 2"),
         {"dynamics.command_delay_s 2 is out of range (0 to 1)"}},
        {"a huge number",
         edited(racer, "\"cm1_n\": 35.567", "\"cm1_n\": 1e308"),
         {"dynamics.drivetrain.cm1_n 1e308 is out of range"}},
        {"a tyre's curvature above 1",
         edited(racer, "\"c\": 1.2, \"d\": 1.0489, \"e\": 0}", "\"c\": 1.2, \"d\": 1.0489, \"e\": 1.5}"),
         {"dynamics.front_tyre.e 1.5 is out of range (-10 to 1)"}},
        {"a number as text",
         edited(car, "\"wheelbase_mm\": 200", "\"wheelbase_mm\": \"200\""),
         {"wheelbase_mm must be a number, not a string"}},
        {"reverse as a number",
         edited(racer, "\"reverse\": true", "\"reverse\": 1"),
         {"dynamics.reverse must be true or false, not a number"}},
        // Sensors.
        {"a sensor of no type",
         edited(car, "\"type\": \"rangefinder\",\n      \"name\": \"Top\"",
                "\"type\": \"sonar\",\n      \"name\": \"Top\""),
         {"sensors[4] (Top).type \"sonar\" is not a sensor type (types: \"rangefinder\", \"scan\", \"imu\", "
          "\"odometry\", \"camera\")"}},
        {"two sensors of one name",
         edited(car, "\"name\": \"Right\"", "\"name\": \"Left\""),
         {"sensors[2].name \"Left\": another sensor has that name"}},
        {"a sensor without a mount",
         edited(car, "\"mount\": {\"forward_mm\": 160, \"right_mm\": 0, \"up_mm\": 10},\n", ""),
         {"sensors[3] (Front).mount is missing"}},
        {"a beam of no length",
         edited(car, "\"pitch_deg\": 60},\n      \"range_mm\": 6000",
                "\"pitch_deg\": 60},\n      \"range_mm\": 0"),
         {"sensors[4] (Top).range_mm 0 is out of range (above 0 to 100000)"}},
        {"a mount beyond reach",
         edited(car, "\"forward_mm\": -90", "\"forward_mm\": -9000"),
         {"sensors[4] (Top).mount.forward_mm -9000 is out of range (-5000 to 5000)"}},
        {"a beam that sees the sky",
         edited(car, "\"sees\": [\"arch\"]", "\"sees\": [\"sky\"]"),
         {"sensors[4] (Top).sees: \"sky\" is none of \"walls\", \"arch\", \"cars\""}},
        {"a beam that sees the arch twice",
         edited(car, "\"sees\": [\"arch\"]", "\"sees\": [\"arch\", \"arch\"]"),
         {"sees: \"arch\" is there twice"}},
        {"a sensor's unknown key",
         edited(car, "\"noise_sd_mm\": 50,\n      \"sees\": [\"arch\"]",
                "\"noise_sd_mm\": 50,\n      \"colour\": 1,\n      \"sees\": [\"arch\"]"),
         {"unknown key \"colour\" in sensors[4] (Top)"}},
        {"33 sensors",
         edited(racer, racer_sensors, "\"sensors\": " + many_sensors + "\n}\n"),
         {"sensors holds 33 sensors; at most 32"}},
        {"a sensor name with a blank",
         edited(car, "\"name\": \"Top\"", "\"name\": \"Top beam\""),
         {"sensors[4].name \"Top beam\" must be 1 to 32 of"}},
        // Across keys.
        {"axles outside the footprint",
         edited(car, "\"rear_axle_forward_mm\": -100", "\"rear_axle_forward_mm\": -140"),
         {"line 8",
          "the axles (rear at -140 mm, front at 60 mm from the body's centre) reach outside the footprint "
          "(-124 mm to 124 mm)"}},
        {"a track wider than the footprint",
         edited(car, "\"track_mm\": 140", "\"track_mm\": 200"),
         {"track_mm 200 is wider than the footprint (180 mm)"}},
        {"the centre of mass on the rear axle",
         edited(racer, "\"centre_of_mass_ahead_of_rear_axle_mm\": 171.45",
                "\"centre_of_mass_ahead_of_rear_axle_mm\": 0"),
         {"dynamics.centre_of_mass_ahead_of_rear_axle_mm 0 is not between the axles"}},
        {"the centre of mass ahead of the front axle",
         edited(compact, "\"centre_of_mass_ahead_of_rear_axle_mm\": 107.156",
                "\"centre_of_mass_ahead_of_rear_axle_mm\": 300"),
         {"is not on the wheelbase (0 to 206.375 mm)"}},
        {"a blend the wrong way round",
         edited(racer, "\"dynamic_above_mps\": 1.0", "\"dynamic_above_mps\": 0.2"),
         {"dynamics.blend.dynamic_above_mps 0.2 must be more than kinematic_below_mps (0.3)"}},
        {"too large", car + std::string(300000, ' '), {"larger than 256 KiB"}},
    };
}
