#ifndef REDEZE_EXAMPLES_FRONT_LIDAR_PARAMETERS_H
#define REDEZE_EXAMPLES_FRONT_LIDAR_PARAMETERS_H

#include <string>

#include <irrTypes.h>

// The example autopilot's tunable constants. The defaults are its
// historical law: a run without parameters is the run it always made.
struct front_lidar_parameters
{
    irr::f32 steering_gain = 0.0022f;       // steering per mm of filtered right-minus-left
    irr::f32 filter_time_constant = 0.03f;  // s, of the side readings' low-pass filter
    irr::f32 top_speed = 7000.f;            // mm/s, with nothing ahead
    irr::f32 corner_speed = 3200.f;         // mm/s, with the wall right ahead
    irr::f32 braking = 3500.f;              // mm/s^2 the speed plan assumes
    irr::f32 front_margin = 900.f;          // mm kept to the wall ahead
    irr::f32 speed_per_steering = 2500.f;   // mm/s less per unit of steering
    irr::f32 speed_gain = 0.004f;           // throttle per mm/s of speed error
};

// Reads the text of the parameters factory (sim/autopilot_plugin.h):
// "name=value" pairs separated by ',' or blanks, names as the fields above,
// values decimal numbers ("0.0021", "7e3"). Names not given keep the value
// parameters already holds; an empty text changes nothing. False with one
// line in error, parameters unchanged, for an unknown name (the line lists
// the known ones), a pair without '=', a value that is not a finite number
// or lies outside the field's range (gains, time constant, speeds and
// braking > 0; margin and speed_per_steering >= 0), or a name given twice.
bool parse_front_lidar_parameters(const char* text, front_lidar_parameters& parameters, std::string& error);

#endif
