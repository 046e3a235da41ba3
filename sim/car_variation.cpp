#include "sim/car_variation.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

using irr::f32;
using irr::u32;

namespace
{
// Model values, bounds and drawing resolution of each parameter, in
// vary_parameter's order. The bounds keep a car drivable and the model's
// arithmetic sound (a positive full-lock radius, a gain that still steers).
const vary_parameter_info parameters[vary_parameter_count] = {
    {"drive_gain_mm_s2", "mm/s^2", 8000, 2000, 20000, false, 1},
    {"rolling_resistance_mm_s2", "mm/s^2", 1500, 0, 5000, false, 1},
    {"drag_factor", "", 1, 0, 5, false, 0.001},
    {"turn_radius_per_speed_s", "s", 0.2, 0.05, 1, false, 0.0001},
    {"turn_radius_base_mm", "mm", 350, 100, 2000, false, 0.1},
    {"steering_offset", "", 0, -0.5, 0.5, false, 0.0001},
    {"steering_gain", "", 1, 0.25, 2, false, 0.001},
    {"command_delay_frames", "frames", 0, 0, 20, true, 1},
    {"lidar_noise_mm", "mm", 50, 0, 500, false, 0.1},
    {"lidar_dropout", "", 0, 0, 1, false, 0.0001},
    {"lidar_bias_mm", "mm", 0, -500, 500, false, 0.1},
    {"lidar_yaw_left_deg", "degrees", 0, -15, 15, false, 0.01},
    {"lidar_yaw_right_deg", "degrees", 0, -15, 15, false, 0.01},
    {"lidar_yaw_front_deg", "degrees", 0, -15, 15, false, 0.01},
    {"lidar_yaw_top_deg", "degrees", 0, -15, 15, false, 0.01},
};

// A preset: per parameter, the half-width of a range around the model
// value, or (for the delay) the largest value; zero keeps the model's.
struct preset
{
    const char* name;
    // Relative half-widths of drive gain, rolling resistance, drag; absolute
    // ranges of the rest, as [low, high].
    double drive_gain, rolling_resistance, drag;
    variation_range turn_radius_per_speed, turn_radius_base;
    double steering_offset, steering_gain;
    u32 delay;
    variation_range noise;
    double dropout, bias, yaw;
};

// Typical of a car of this size: "mild" is one car measured against the
// model; "race-day" the spread of a team's cars and floors on the day (a
// dusty floor, a servo that lags a frame, a lidar that loses a reading off a
// black wall now and then); "harsh" what a robust autopilot should survive.
const preset presets[] = {
    {"none", 0, 0, 0, {0.2, 0.2}, {350, 350}, 0, 0, 0, {50, 50}, 0, 0, 0},
    {"mild", 0.05, 0.05, 0.1, {0.19, 0.21}, {330, 370}, 0.01, 0.05, 0, {45, 60}, 0.002, 10, 0.5},
    {"race-day", 0.15, 0.2, 0.25, {0.19, 0.24}, {330, 420}, 0.03, 0.1, 1, {40, 80}, 0.01, 25, 1.5},
    {"harsh", 0.25, 0.4, 0.5, {0.18, 0.28}, {320, 480}, 0.06, 0.2, 3, {30, 120}, 0.03, 50, 3},
};

std::uint64_t split_mix(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// Draw number `index` of the run with this seed: its own 64 random bits.
std::uint64_t draw_bits(u32 seed, u32 index)
{
    const std::uint64_t key = (static_cast<std::uint64_t>(seed) << 32) | index;
    // A salt of the variation's own, so that these never coincide with any
    // other stream drawn from the same seed.
    return split_mix(split_mix(key ^ 0x5a17c0de5eed0001ull) + 0x9e3779b97f4a7c15ull);
}

// Uniform in [0, 1) with 53 bits.
double unit_draw(u32 seed, u32 index)
{
    return static_cast<double>(draw_bits(seed, index) >> 11) * (1.0 / 9007199254740992.0);
}

double drawn_value(const vary_parameter_info& info, const variation_range& r, double u)
{
    // A fixed value as given, but never -0: a range made as [-x, x] of x = 0
    // is the model's 0.
    if (r.low == r.high)
        return r.low == 0 ? 0.0 : r.low;
    if (info.whole)
    {
        const double count = r.high - r.low + 1;
        return r.low + std::floor(u * count);
    }
    const double raw = r.low + u * (r.high - r.low);
    const double rounded = std::round(raw / info.resolution) * info.resolution;
    return rounded < r.low ? r.low : rounded > r.high ? r.high : rounded;
}

const u32 dropout_draw_base = 64;
}  // namespace

const vary_parameter_info& parameter_info(vary_parameter parameter)
{
    return parameters[static_cast<int>(parameter)];
}

bool find_parameter(const std::string& name, vary_parameter& parameter)
{
    for (int i = 0; i < vary_parameter_count; ++i)
        if (name == parameters[i].name)
        {
            parameter = static_cast<vary_parameter>(i);
            return true;
        }
    return false;
}

namespace
{
// The record's field of a parameter kept as f32; null for the delay, a
// whole number of frames.
template <class Variation>
auto f32_field(Variation& v, vary_parameter parameter) -> decltype(&v.drive_gain)
{
    switch (parameter)
    {
    case vary_parameter::drive_gain:
        return &v.drive_gain;
    case vary_parameter::rolling_resistance:
        return &v.rolling_resistance;
    case vary_parameter::drag_factor:
        return &v.drag_factor;
    case vary_parameter::turn_radius_per_speed:
        return &v.turn_radius_per_speed;
    case vary_parameter::turn_radius_base:
        return &v.turn_radius_base;
    case vary_parameter::steering_offset:
        return &v.steering_offset;
    case vary_parameter::steering_gain:
        return &v.steering_gain;
    case vary_parameter::command_delay_frames:
        return nullptr;
    case vary_parameter::lidar_noise:
        return &v.lidar_noise;
    case vary_parameter::lidar_dropout:
        return &v.lidar_dropout;
    case vary_parameter::lidar_bias:
        return &v.lidar_bias;
    case vary_parameter::lidar_yaw_left:
    case vary_parameter::lidar_yaw_right:
    case vary_parameter::lidar_yaw_front:
    case vary_parameter::lidar_yaw_top:
        return &v.lidar_yaw[static_cast<int>(parameter) - static_cast<int>(vary_parameter::lidar_yaw_left)];
    }
    return nullptr;
}
}  // namespace

double parameter_value(const car_variation& v, vary_parameter parameter)
{
    const f32* field = f32_field(v, parameter);
    return field ? *field : v.command_delay_frames;
}

void set_parameter(car_variation& v, vary_parameter parameter, double value)
{
    if (f32* field = f32_field(v, parameter))
        *field = static_cast<f32>(value);
    else
        v.command_delay_frames = static_cast<u32>(value);
}

variation_ranges::variation_ranges()
{
    for (int i = 0; i < vary_parameter_count; ++i)
        range[i] = {parameters[i].model, parameters[i].model};
}

const std::vector<std::string>& preset_names()
{
    static const std::vector<std::string> names = []
    {
        std::vector<std::string> all;
        for (const preset& p : presets)
            all.push_back(p.name);
        return all;
    }();
    return names;
}

bool preset_ranges(const std::string& name, variation_ranges& ranges)
{
    for (const preset& p : presets)
    {
        if (name != p.name)
            continue;
        variation_ranges r;
        const auto around = [&r](vary_parameter parameter, double relative)
        {
            const double model = parameter_info(parameter).model;
            r[parameter] = {model * (1 - relative), model * (1 + relative)};
        };
        around(vary_parameter::drive_gain, p.drive_gain);
        around(vary_parameter::rolling_resistance, p.rolling_resistance);
        around(vary_parameter::drag_factor, p.drag);
        around(vary_parameter::steering_gain, p.steering_gain);
        r[vary_parameter::turn_radius_per_speed] = p.turn_radius_per_speed;
        r[vary_parameter::turn_radius_base] = p.turn_radius_base;
        r[vary_parameter::steering_offset] = {-p.steering_offset, p.steering_offset};
        r[vary_parameter::command_delay_frames] = {0, static_cast<double>(p.delay)};
        r[vary_parameter::lidar_noise] = p.noise;
        r[vary_parameter::lidar_dropout] = {0, p.dropout};
        r[vary_parameter::lidar_bias] = {-p.bias, p.bias};
        for (vary_parameter yaw : {vary_parameter::lidar_yaw_left, vary_parameter::lidar_yaw_right,
                                   vary_parameter::lidar_yaw_front, vary_parameter::lidar_yaw_top})
            r[yaw] = {-p.yaw, p.yaw};
        ranges = r;
        return true;
    }
    return false;
}

bool check_ranges(const variation_ranges& ranges, std::string& error)
{
    for (int i = 0; i < vary_parameter_count; ++i)
    {
        const vary_parameter_info& info = parameters[i];
        const variation_range& r = ranges.range[i];
        char bounds[96];
        std::snprintf(bounds, sizeof bounds, "from %g to %g%s%s", info.lowest, info.highest,
                      *info.unit ? " " : "", info.unit);
        if (!std::isfinite(r.low) || !std::isfinite(r.high))
            error = std::string(info.name) + ": the range's ends must be finite numbers";
        else if (r.low > r.high)
            error = std::string(info.name) + ": the range's low end is above its high end";
        else if (r.low < info.lowest || r.high > info.highest)
            error = std::string(info.name) + ": outside its bounds, " + bounds;
        else if (info.whole && (r.low != std::floor(r.low) || r.high != std::floor(r.high)))
            error = std::string(info.name) + ": a whole number of " + info.unit + " is wanted";
        else
            continue;
        return false;
    }
    return true;
}

car_variation draw_car_variation(const variation_ranges& ranges, u32 seed)
{
    car_variation v;
    for (int i = 0; i < vary_parameter_count; ++i)
        set_parameter(v, static_cast<vary_parameter>(i),
                      drawn_value(parameters[i], ranges.range[i], unit_draw(seed, static_cast<u32>(i))));
    for (u32 lidar = 0; lidar < 4; ++lidar)
        v.dropout_start[lidar] =
            static_cast<u32>(1 + draw_bits(seed, dropout_draw_base + lidar) % 2147483646u);
    return v;
}

bool is_model_car(const car_variation& v)
{
    for (int i = 0; i < vary_parameter_count; ++i)
        if (parameter_value(v, static_cast<vary_parameter>(i)) !=
            static_cast<double>(static_cast<f32>(parameters[i].model)))
            return false;
    return true;
}
