#ifndef REDEZE_FIT_VEHICLE_LOG_H
#define REDEZE_FIT_VEHICLE_LOG_H

#include <cstddef>
#include <string>
#include <vector>

// A car's log: what it was told and what it did, row by row, in the
// simulator's frame (yaw rate > 0 turning right; the floor frame of
// sim/single_track_model.h for the pose). Two kinds of file are read:
//
//  - the simulator's own telemetry file ("telemetry_file.csv", app/
//    telemetry_line.h), which a real car's firmware can write too: eleven
//    fields ending in ';', no header. The speed is in field 3, the lateral
//    acceleration in field 5, the throttle and steering commands in 6 and 7;
//    the yaw rate is the lateral acceleration over the speed (0 below
//    1 cm/s). A telemetry line's commands act over the frame that ends at
//    its time (the simulator moves the car, then writes the line), so row k
//    of the log takes the commands of line k + 1, and the last line's go.
//  - a CSV file with a header naming its columns (in any order, ',' between
//    fields): time_s, steering, throttle, speed_mps and yaw_rate_rps, and
//    optionally lateral_acceleration_mps2, and x_m and y_m (with or without
//    heading_rad). Other columns are passed over. A row's commands act from
//    its time on (plus the car's own delay); its speed and yaw rate are
//    measured at that time.
//
// The speed is the body's forward speed (what wheel encoders give).
struct vehicle_log_row
{
    double time_s = 0;
    double steering = 0;  // as given; > 0 turns right
    double throttle = 0;  // > 0 drives
    double speed_mps = 0;
    double yaw_rate_rps = 0;
    double lateral_acceleration_mps2 = 0;      // when the log has it
    double x_m = 0, y_m = 0, heading_rad = 0;  // when the log has them
};

struct vehicle_log
{
    bool telemetry = false;  // read from a telemetry file
    bool has_lateral_acceleration = false;
    bool has_position = false;  // x_m and y_m
    bool has_heading = false;
    std::vector<vehicle_log_row> rows;
    // Seconds between rows, the median (what a delay is rounded to).
    double period_s() const;
};

namespace vehicle_log_limits
{
constexpr std::size_t max_file_bytes = 64u << 20;
constexpr std::size_t max_rows = 1000000;
// From the first row's time to the last's, s (1,000,000 rows at 100 Hz): it
// bounds the work of driving a vehicle over the log, whatever its rows.
constexpr double max_duration_s = 10000;
// A log the fit can learn from: enough rows, enough time, some motion.
constexpr std::size_t min_rows = 100;
constexpr double min_duration_s = 5;
constexpr double min_top_speed_mps = 0.05;
}  // namespace vehicle_log_limits

// Reads a log's text. False with one line in error naming the row and the
// column ("row 14: time_s 1.25 is not after the previous row's 1.26"), or
// the log's own fault: too few rows, too short or too long, time that does
// not grow, a required column missing, a car that never moves, a field that
// is not a finite number or beyond what a small car's log can hold.
bool read_vehicle_log(const std::string& text, vehicle_log& out, std::string& error);

// Reads a log file (no larger than max_file_bytes); errors start with the
// path.
bool read_vehicle_log_file(const std::string& path, vehicle_log& out, std::string& error);

// Whether each value of a row is one a log may hold (what the readers
// check, and what redeze-vehicle simulate writes): false with one line in
// error ("speed_mps 1500 is out of range (-1000 to 1000)"), NaN included.
bool vehicle_log_row_in_range(const vehicle_log_row& row, std::string& error);

// Reads a sequence of commands to drive a vehicle with (redeze-vehicle
// simulate): a CSV file with a header naming time_s, steering and throttle
// (other columns passed over), at least two rows, the time growing, over
// at most max_duration_s. The log's measured values are 0. False with one
// line in error as above.
bool read_command_log(const std::string& text, vehicle_log& out, std::string& error);
bool read_command_log_file(const std::string& path, vehicle_log& out, std::string& error);

#endif
