#ifndef REDEZE_SIM_CAR_VARIATION_H
#define REDEZE_SIM_CAR_VARIATION_H

#include <string>
#include <vector>

#include <irrTypes.h>

// How one run's car and sensors differ from the model: the values drawn for
// it. The defaults are the model car (sim/motion_model.cpp, sim/Clidar_noise.h,
// the lidar mounts of world/Capp_robot.cpp); a run whose drawn values are all
// the model's takes the model's own code paths and writes its bytes.
struct car_variation
{
    irr::f32 drive_gain = 8000.f;          // mm/s^2 per unit throttle
    irr::f32 rolling_resistance = 1500.f;  // mm/s^2
    // Times the model's drag, both its terms (0.2 /s * speed while driving,
    // and 2 mm/s^2 per (m/s)^3); 1 is the model.
    irr::f32 drag_factor = 1.f;
    // Grip: the full-lock path radius is turn_radius_per_speed * speed +
    // turn_radius_base (s, mm); larger is less grip.
    irr::f32 turn_radius_per_speed = 0.2f;
    irr::f32 turn_radius_base = 350.f;
    // The steering the wheels get from a (smoothed) steering command s:
    // steering_gain * s + steering_offset, clamped to [-1, 1]; command units,
    // > 0 turns right (an offset is a servo trimmed off centre).
    irr::f32 steering_gain = 1.f;
    irr::f32 steering_offset = 0.f;
    // Frames: the commands reach the motor and the servo this many frames
    // after the frame that gave them.
    irr::u32 command_delay_frames = 0;
    irr::f32 lidar_noise = 50.f;   // mm, standard deviation of each echo's Gaussian noise
    irr::f32 lidar_dropout = 0.f;  // probability that a reading is lost (reads 0, no echo)
    irr::f32 lidar_bias = 0.f;     // mm, added to every echo
    // Degrees, each lidar's mounting error about the car's vertical axis,
    // > 0 turns its beam to the car's right; Left, Right, Front, Top (the
    // order of sim/lidar_seed.h).
    irr::f32 lidar_yaw[4] = {0.f, 0.f, 0.f, 0.f};
    // Start states of the dropout decisions' own Park-Miller generators, one
    // per lidar, in [1, 2^31 - 2]: drawn with the values, never the noise's.
    irr::u32 dropout_start[4] = {1, 1, 1, 1};
};

// The named parameters of a variation, in their drawing order.
enum class vary_parameter
{
    drive_gain,
    rolling_resistance,
    drag_factor,
    turn_radius_per_speed,
    turn_radius_base,
    steering_offset,
    steering_gain,
    command_delay_frames,
    lidar_noise,
    lidar_dropout,
    lidar_bias,
    lidar_yaw_left,
    lidar_yaw_right,
    lidar_yaw_front,
    lidar_yaw_top,
};
const int vary_parameter_count = 15;

// What a parameter is called (in vary files, results and Python), its unit,
// its model value and the bounds any range must keep within.
struct vary_parameter_info
{
    const char* name;  // "drive_gain_mm_s2"
    const char* unit;  // "mm/s^2"; "" for a factor or a probability
    double model;
    double lowest, highest;
    bool whole;         // drawn as a whole number (the delay in frames)
    double resolution;  // drawn values are rounded to a multiple of this
};
const vary_parameter_info& parameter_info(vary_parameter parameter);
// The parameter of that name; false when there is none.
bool find_parameter(const std::string& name, vary_parameter& parameter);

double parameter_value(const car_variation& variation, vary_parameter parameter);
// value must be within the parameter's bounds.
void set_parameter(car_variation& variation, vary_parameter parameter, double value);

// Where each parameter of a run is drawn from: uniformly in [low, high]
// (whole numbers for a whole parameter); low == high fixes the value.
struct variation_range
{
    double low = 0, high = 0;
};
struct variation_ranges
{
    // Every parameter fixed at the model's value.
    variation_ranges();
    variation_range range[vary_parameter_count];
    variation_range& operator[](vary_parameter p) { return range[static_cast<int>(p)]; }
    const variation_range& operator[](vary_parameter p) const { return range[static_cast<int>(p)]; }
};

// The presets by name: "none" (the model car), "mild", "race-day", "harsh";
// their ranges are listed in car_variation.cpp (and, from there, in the
// manual's docs/reference/formats/vary-file.md).
const std::vector<std::string>& preset_names();
// False when there is no preset of that name.
bool preset_ranges(const std::string& name, variation_ranges& ranges);

// Every range within its parameter's bounds, low <= high, whole where the
// parameter is; false with one line in error naming the first that is not.
bool check_ranges(const variation_ranges& ranges, std::string& error);

// The variation of the run with this seed: each parameter drawn from its
// range by a generator of its own (a counter-based SplitMix64 over the seed
// and the parameter's index, so that changing one range leaves the others'
// draws alone), then rounded to its resolution (fixed values are kept
// exactly); the dropout generators' start states from the same generator.
// Integer arithmetic and one rounding to f32: the same on every compiler.
// The ranges must pass check_ranges.
car_variation draw_car_variation(const variation_ranges& ranges, irr::u32 seed);

// Every parameter at the model's value (the dropout start states aside).
bool is_model_car(const car_variation& variation);

#endif
