#include "app/Capp.h"

#include <iostream>

#include "app/Cchecked_write_file.h"
#include "app/telemetry_line.h"
#include "sim/Clidar_animator.h"
#include "sim/Crobot_animator.h"

using namespace irr;

namespace
{
// Our own file rather than the engine's, whose writes and close drop their
// errors: a telemetry file that could not be written must be said so.
Cchecked_write_file* checked(io::IWriteFile* file)
{
    return dynamic_cast<Cchecked_write_file*>(file);
}
}  // namespace

bool Capp::open_telemetry()
{
    if (telemetry_file)
    {
        telemetry_file->drop();
        telemetry_file = nullptr;
    }
    telemetry_error.clear();
    if (options.telemetry.empty())
        return false;
    Cchecked_write_file* file = new Cchecked_write_file(options.telemetry);
    if (!file->is_open())
    {
        report_telemetry_failure(file->error());
        file->drop();
        return false;
    }
    telemetry_file = file;
    return true;
}

bool Capp::close_telemetry()
{
    if (!telemetry_file)
        return telemetry_error.empty();
    Cchecked_write_file* file = checked(telemetry_file);
    if (file && !file->close())
        report_telemetry_failure(file->error());
    telemetry_file->drop();
    telemetry_file = nullptr;
    return telemetry_error.empty();
}

void Capp::report_telemetry_failure(const std::string& reason)
{
    if (!telemetry_error.empty())
        return;  // said once
    telemetry_error =
        "cannot write the telemetry file '" + std::string(options.telemetry.c_str()) + "': " + reason;
    *options.console << "telemetry: " << telemetry_error << std::endl;
}

void Capp::write_telemetry(u32 now, f32 throttle_command, f32 steering_command)
{
    if (!telemetry_file)
        return;
    telemetry_values values;
    values.laps = lap_times.size();
    values.time_ms = now;
    values.speed = robot_animator->speed;
    values.acceleration = robot_animator->acceleration;
    values.yaw_rate = robot_animator->yaw_rate;
    values.throttle_command = throttle_command;
    values.steering_command = steering_command;
    values.left = lidar_left->distance;
    values.right = lidar_right->distance;
    values.front = lidar_front->distance;
    values.top = lidar_top->distance;
    const core::stringc line = format_telemetry_line(values);
    if (telemetry_file->write(line.c_str(), line.size()) != static_cast<s32>(line.size()))
        if (Cchecked_write_file* file = checked(telemetry_file))
            report_telemetry_failure(file->error());
}
