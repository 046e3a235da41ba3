#include "sensor/sensor_fields.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace
{
const double none = std::numeric_limits<double>::quiet_NaN();
const char* const all = "all";

sensor_field group(const char* key, const char* kind, const char* types, bool required, const char* meaning)
{
    return {key, kind, "", 0, 0, false, types, required, none, meaning};
}
sensor_field word(const char* key, const char* types, bool required, const char* meaning)
{
    return {key, "string", "", 0, 0, false, types, required, none, meaning};
}
sensor_field needed(const char* key, const char* kind, const char* unit, double low, double high,
                    bool low_open, const char* types, const char* meaning)
{
    return {key, kind, unit, low, high, low_open, types, true, none, meaning};
}
sensor_field optional(const char* key, const char* kind, const char* unit, double low, double high,
                      bool low_open, const char* types, double fallback, const char* meaning)
{
    return {key, kind, unit, low, high, low_open, types, false, fallback, meaning};
}

std::vector<sensor_field> make_fields()
{
    namespace limits = sensor_limits;
    return {
        word("sensors[].type", all, true,
             "\"scan\", \"imu\", \"odometry\" or \"camera\" (or the vehicle's own types)"),
        word("sensors[].name", all, true, "1 to 32 of A-Z, a-z, 0-9, '_' and '-', unique in the vehicle"),
        group("sensors[].mount", "object", all, true,
              "where the sensor sits and looks, body frame: from the body's centre, forward, right, up"),
        needed("sensors[].mount.forward_mm", "number", "mm", -5000, 5000, false, all,
               "ahead of the body's centre"),
        needed("sensors[].mount.right_mm", "number", "mm", -5000, 5000, false, all, "to the right of it"),
        needed("sensors[].mount.up_mm", "number", "mm", -5000, 5000, false, all, "above it"),
        optional("sensors[].mount.yaw_deg", "number", "deg", -180, 180, false, all, 0,
                 "turned from straight ahead, > 0 right"),
        optional("sensors[].mount.pitch_deg", "number", "deg", -90, 90, false, all, 0,
                 "then tilted from level, > 0 up (a scan: 0 only)"),
        optional("sensors[].mount.roll_deg", "number", "deg", -180, 180, false, all, 0,
                 "then rolled about its forward, > 0 right side down (a scan and a camera: 0 only)"),
        optional("sensors[].rate_hz", "number", "Hz", 0, limits::max_rate_hz, true, all, none,
                 "samples a second, at most the run's frame rate; default one every frame"),
        optional("sensors[].delay_ms", "number", "ms", 0, limits::max_delay_ms, false, all, 0,
                 "from a sample to the autopilot: it gets the reading at the first frame at or after the "
                 "sample's time plus this"),

        needed("scan.beams", "whole number", "", 2, limits::max_beams, false, "scan",
               "beams fanned over the field of view, beam 0 the leftmost"),
        needed("scan.fov_deg", "number", "deg", 0, 360, true, "scan",
               "the field of view, level, centred on the sensor's forward"),
        needed("scan.range_mm", "number", "mm", 0, 100000, true, "scan", "the farthest echo"),
        optional("scan.range_noise_sd_mm", "number", "mm", 0, 10000, false, "scan", 0,
                 "standard deviation of each range's Gaussian noise"),
        optional("scan.angle_noise_sd_deg", "number", "deg", 0, 10, false, "scan", 0,
                 "standard deviation of each beam's direction error (its range is the true one along it)"),
        optional("scan.dropout", "number", "", 0, 1, false, "scan", 0,
                 "the chance that a beam gives no echo"),
        optional("scan.sweep_ms", "number", "ms", 0, 1000, false, "scan", 0,
                 "time from the first beam to the last, each cast from the pose of its own time"),

        optional("imu.acceleration_noise_sd_mm_s2", "number", "mm/s^2", 0, 1e6, false, "imu", 0,
                 "standard deviation of each axis's white noise"),
        optional("imu.angular_rate_noise_sd_rad_s", "number", "rad/s", 0, 100, false, "imu", 0,
                 "likewise for the angular rate"),
        optional("imu.acceleration_bias_mm_s2", "list of 3 numbers", "mm/s^2", -1e6, 1e6, false, "imu", 0,
                 "the starting bias along forward, right, down; default none"),
        optional("imu.angular_rate_bias_rad_s", "list of 3 numbers", "rad/s", -100, 100, false, "imu", 0,
                 "likewise for the angular rate"),
        optional("imu.acceleration_bias_walk_mm_s2", "number", "mm/s^2 per root s", 0, 1e5, false, "imu", 0,
                 "standard deviation of each bias's change over one second (a random walk)"),
        optional("imu.angular_rate_bias_walk_rad_s", "number", "rad/s per root s", 0, 10, false, "imu", 0,
                 "likewise for the angular rate's biases"),

        needed("odometry.wheel_radius_mm", "number", "mm", 0, 2000, true, "odometry",
               "the encoded wheels' radius"),
        needed("odometry.ticks_per_revolution", "whole number", "", 1, 1e6, false, "odometry",
               "encoder steps in one turn of a wheel"),
        optional("odometry.track_mm", "number", "mm", 0, 5000, false, "odometry", 0,
                 "between the two encoded wheels, about the mount point; 0: one encoder at it"),
        optional("odometry.slip_s", "number", "s", 0, 10, false, "odometry", 0,
                 "the wheels' surface runs ahead of the ground by this times the forward acceleration"),

        needed("camera.width", "whole number", "px", 1, limits::max_camera_side, false, "camera",
               "the picture's width; width x height at most 4,194,304 pixels"),
        needed("camera.height", "whole number", "px", 1, limits::max_camera_side, false, "camera",
               "the picture's height"),
        needed("camera.fov_deg", "number", "deg", 0, 170, true, "camera", "the horizontal field of view"),
        optional("camera.distortion_k1", "number", "", -1, 1, false, "camera", 0,
                 "radial lens distortion: radius r lands at r (1 + k1 r^2 + k2 r^4), in focal lengths"),
        optional("camera.distortion_k2", "number", "", -1, 1, false, "camera", 0,
                 "its second term; the two must not fold the picture over before its corners"),
        optional("camera.noise_sd", "number", "", 0, 255, false, "camera", 0,
                 "standard deviation of each channel's Gaussian noise, in 0-255 steps"),
    };
}

std::string shown(double value)
{
    char buffer[40];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}
}  // namespace

const std::vector<sensor_field>& sensor_fields()
{
    static const std::vector<sensor_field> fields = make_fields();
    return fields;
}

const sensor_field& sensor_field_of(const std::string& key)
{
    for (const sensor_field& f : sensor_fields())
        if (key == f.key)
            return f;
    std::fprintf(stderr, "sensor_field_of: no row for %s\n", key.c_str());
    std::abort();
}

std::string sensor_format_table()
{
    std::string out =
        "| Key | Type | Unit | Range | Sensors | Default | Meaning |\n|---|---|---|---|---|---|---|\n";
    for (const sensor_field& f : sensor_fields())
    {
        const bool numeric = std::string(f.kind).find("number") != std::string::npos;
        const std::string range =
            numeric ? (f.low_open ? "above " : "") + shown(f.low) + " to " + shown(f.high) : std::string();
        const std::string fallback =
            f.required ? "required" : (std::isnan(f.fallback) ? "see meaning" : shown(f.fallback));
        out += std::string("| `") + f.key + "` | " + f.kind + " | " + f.unit + " | " + range + " | " +
               f.types + " | " + (numeric || f.required ? fallback : std::string("optional")) + " | " +
               f.meaning + " |\n";
    }
    return out;
}
