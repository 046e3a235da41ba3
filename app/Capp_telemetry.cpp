#include "app/Capp.h"

#include "app/telemetry_line.h"
#include "sim/Clidar_animator.h"
#include "sim/Crobot_animator.h"

using namespace irr;

bool Capp::open_telemetry()
{
    if (telemetry_file)
    {
        telemetry_file->drop();
        telemetry_file = nullptr;
    }
    if (!options.telemetry.empty())
        telemetry_file = filesystem->createAndWriteFile(options.telemetry, false);
    return telemetry_file != nullptr;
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
    telemetry_file->write(line.c_str(), line.size());
}
