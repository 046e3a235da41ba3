#ifndef REDEZE_FIT_VEHICLE_FIT_H
#define REDEZE_FIT_VEHICLE_FIT_H

#include <cstddef>
#include <string>

#include "fit/log_replay.h"
#include "fit/vehicle_log.h"
#include "vehicle/vehicle_description.h"

// A single-track vehicle fitted to a car's log (fit/vehicle_log.h).
//
// The geometry is the start vehicle's: its wheelbase, its centre of mass
// (half the wheelbase ahead of the rear axle when it has none), its body,
// sensors and blend. What is fitted is what speed and yaw rate can reveal:
//   - the drivetrain and brake as forces per unit mass (cm1/m, cm2/m, cr0/m,
//     cr2/m, brake/m) and the motor's time constant;
//   - the steering: the largest wheel angle, the centre offset and the
//     servo's time constant (its rate limit, if any, is the start's);
//   - each axle's Pacejka B, C and D (E is the start's, 0 when it has none)
//     and the yaw inertia per unit mass Iz/m;
//   - the command delay, to the log's period (or a 25th of max_delay_s, for
//     logs of more rows a second).
// Mass and inertia never show apart from these ratios: the fitted file
// takes the start vehicle's mass (or fit_options.mass_kg, or 1 kg when
// neither has one), and its forces and inertia are the ratios times it, so
// that any mass gives the same motion.
//
// The log's first part (by time; hold_out is the last share) is fitted,
// the rest held out. The fit minimises the speed and yaw rate differences
// between the log and the model driven by the log's commands over windows
// of window_s seconds, each started from the log's state (log_replay.h),
// each quantity over its own spread in the log, with a faint pull towards
// the start values that only decides what the log cannot (a B, C, D split
// that grip never near its peak cannot tell apart). The search, by
// Levenberg-Marquardt (least_squares.h) on the parameters' logarithms, in
// stages: for each command delay from 0 to max_delay_s, first the
// drivetrain on the speed, then the steering and tyres on the yaw rate; the
// best delay's values, then everything together. Deterministic.
struct fit_options
{
    double hold_out = 0.3;  // the last share of the log's time, held out: (0, 0.9]
    double window_s = 1.0;
    double max_delay_s = 0.25;
    // The most sub-steps of the model (the start's sub_step_s, at least one
    // a row) a replay of the fitted rows may take: a fit replays them some
    // 5000 times, so this bounds its time whatever the log's length (about
    // 30 s on one core). A longer fitted part is fitted on its first rows
    // within it: 250 s of a 100 Hz log of racer-1-10 (8 ms).
    long max_steps = 50000;
    double mass_kg = 0;    // the fitted file's mass; 0: the start's, else 1 kg
    std::string name;      // the fitted vehicle's name; empty: the start's with "-fit"
    std::string log_name;  // the log as the fitted file's description names it
};

struct fit_report
{
    std::size_t rows = 0;      // the log's
    std::size_t fit_rows = 0;  // the first ones, fitted
    std::size_t split = 0;     // the first held-out row: the rest are held out
    // The fitted rows' span, from_s to fit_to_s (the first row not fitted),
    // the held-out part's, split_s to to_s; fit_to_s < split_s when the
    // fitted part takes more than max_steps.
    double from_s = 0, fit_to_s = 0, split_s = 0, to_s = 0;
    double period_s = 0;
    double delay_s = 0;         // the fitted command delay
    double mass_kg = 0;         // the fitted file's
    bool mass_assumed = false;  // 1 kg, neither given nor the start's
    int evaluations = 0;        // replays of the fit part
    // Held-out part: one step from each row, and the open loop from its
    // first row; the start vehicle's and the fitted one's (as written).
    replay_errors start_one_step, start_open_loop;
    replay_errors fitted_one_step, fitted_open_loop;
};

// False with one line in error when the log's parts are too short to fit
// or to judge (fewer than 50 rows fitted or 20 held out), also when its
// first 50 rows are so far apart that they take more than max_steps.
bool fit_vehicle(const vehicle_log& log, const vehicle_description& start, const fit_options& options,
                 vehicle_description& fitted, fit_report& report, std::string& error);

// The first row of the held-out part: the first whose time is at or past
// the log's start plus (1 - hold_out) of its duration.
std::size_t held_out_row(const vehicle_log& log, double hold_out);

#endif
