#include "session/window_car.h"

#include "app/Capp.h"
#include "sim/Cfront_wheel_animator.h"
#include "sim/Clidar_animator.h"
#include "sim/Crobot_animator.h"
#include "sim/car_transformations.h"

void show_car(Capp& app, const car_state& car)
{
    app.body_node->setPosition(car.position);
    app.body_node->setRotation(car.rotation);
    update_absolute_transformations(app.body_node);
    // The wheels' animators turn them as they draw.
    app.front_left_wheel_animator->steering = car.wheel_steering;
    app.front_right_wheel_animator->steering = car.wheel_steering;
    Crobot_animator& robot = *app.robot_animator;
    robot.throttle = car.throttle;
    robot.steering = car.steering;
    robot.speed = car.speed;
    robot.acceleration = car.acceleration;
    robot.yaw_rate = car.yaw_rate;
    app.steering_command = car.steering_command;
    app.throttle_command = car.throttle_command;
    app.autopilot_active = car.autopilot_active;
    Clidar_animator* const lidars[4] = {app.lidar_left, app.lidar_right, app.lidar_front, app.lidar_top};
    for (std::size_t i = 0; i < 4 && i < car.rangefinders.size(); ++i)
        lidars[i]->distance = car.rangefinders[i].distance;
    app.first_crossing = car.laps.first_crossing;
    app.last_crossing_ms = car.laps.last_crossing_ms;
    app.lap_count = car.laps.lap_count;
    app.best_lap_seconds = car.laps.best_lap_seconds;
    app.in_gate = car.laps.in_gate;
    if (app.lap_times.size() != car.laps.lap_times.size())
    {
        app.lap_times.set_used(0);
        for (irr::f32 t : car.laps.lap_times)
            app.lap_times.push_back(t);
    }
}
