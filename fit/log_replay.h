#ifndef REDEZE_FIT_LOG_REPLAY_H
#define REDEZE_FIT_LOG_REPLAY_H

#include <cstddef>
#include <vector>

#include "fit/vehicle_log.h"
#include "sim/single_track_model.h"
#include "vehicle/vehicle_description.h"

// A vehicle driven by a log's commands: the fit's yardstick, the
// comparison's picture, and a log made from commands alone.

// What the replay drives: a vehicle's model with its actuation and delay.
struct replay_vehicle
{
    vehicle_dynamics::model_kind model = vehicle_dynamics::model_kind::built_in;
    single_track_parameters single_track;  // kinematic and single-track
    // built-in: the frame's smoothing of each command and the servo's
    // trim in command units (steering.centre_offset_deg over max_angle_deg)
    float steering_smoothing = 0.33f;
    float motor_smoothing = 0.33f;
    float steering_offset = 0.f;
    double command_delay_s = 0;
};
replay_vehicle replay_vehicle_of(const vehicle_description& vehicle);

// What the vehicle does at each row of [from, to) (index 0 is row from). The
// pose is the single-track models' centre of mass, the built-in model's
// body centre.
struct replay_result
{
    std::vector<double> speed_mps;
    std::vector<double> yaw_rate_rps;
    std::vector<double> lateral_acceleration_mps2;  // body frame, > 0 to the right
    std::vector<double> x_m, y_m, heading_rad;      // the pose's reference point, floor frame
};

// Drives the vehicle over rows [from, to) of the log. Each row's commands
// act from its time plus the delay (the last row given at or before; none
// before the log's first: at rest), through the actuators, which run from
// the log's first row on. The car itself starts from the log's state at the
// first row of each window of window_rows rows (0: one window, the whole
// span: the open loop; 1: one step from every row): its forward speed and
// yaw rate as logged, and the logged pose (else the floor's origin at the
// span's start). No sensor gives the lateral speed: the first window starts
// it at the yaw rate times the rear axle's distance (no rear slip), every
// later one goes on with the car's own, so that a sliding car's windows do
// not start from a state it cannot have. Row from of the result is the
// log's own state; every other row is simulated.
void replay_log(const replay_vehicle& vehicle, const vehicle_log& log, std::size_t from, std::size_t to,
                std::size_t window_rows, replay_result& out);

// Root mean square differences between the replay and the log over the
// rows the replay simulated (all but its first).
struct replay_errors
{
    double speed_mps = 0;
    double yaw_rate_rps = 0;
};
replay_errors replay_errors_of(const replay_result& result, const vehicle_log& log, std::size_t from);

// The rows of [from, to) that start a window of window_s seconds.
std::size_t window_rows_of(const vehicle_log& log, double window_s);

#endif
