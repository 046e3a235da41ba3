#include "car/car_description.h"

#include "sim/lidar_beam_length.h"
#include "world/track_layout.h"

using namespace irr;

car_description model_car_description()
{
    car_description car;
    // Lidars measure along their local +X. "Left" sits at the front right
    // corner looking 45 degrees left, "Right" the other way round; "Top"
    // looks forward and 60 degrees up at the arch. In the order of
    // sim/lidar_seed.h.
    const struct
    {
        const char* name;
        core::vector3df position, rotation;
        beam_target sees;
    } mounts[] = {
        {"Left", {160, -10, 50}, {0, 45, 0}, beam_target::walls},
        {"Right", {160, -10, -50}, {0, -45, 0}, beam_target::walls},
        {"Front", {160, -10, 0}, {0, 0, 0}, beam_target::walls},
        {"Top", {-90, -36, 0}, {90, 0, -60}, beam_target::arch},
    };
    u32 index = 0;
    for (const auto& m : mounts)
    {
        rangefinder_description r;
        r.name = m.name;
        r.position = m.position;
        r.rotation = m.rotation;
        r.range_mm = lidar_beam_length;
        r.sees = m.sees;
        r.sees_cars = m.sees == beam_target::walls;
        r.seed_index = index++;
        car.rangefinders.push_back(r);
    }
    car.footprint_half_length_mm = track_layout::car_half_length_mm;
    car.footprint_half_width_mm = track_layout::car_half_width_mm;
    return car;
}

core::vector3df turned_mount(const core::vector3df& rotation, f32 yaw_degrees)
{
    if (yaw_degrees == 0.f)
        return rotation;
    // The body frame's Y axis points down (the body is rolled 180 degrees
    // about Z), and a rotation about +Y turns +X towards -Z, the car's
    // left: to the right is a negative angle, applied after the mount's own.
    core::matrix4 yaw;
    yaw.setRotationDegrees(core::vector3df(0.f, -yaw_degrees, 0.f));
    core::matrix4 own;
    own.setRotationDegrees(rotation);
    return (yaw * own).getRotationDegrees();
}

car_description described_car(const car_variation& v)
{
    car_description car = model_car_description();
    if (is_model_car(v))
        return car;
    car.motion = car_motion::varied;
    car.dynamics = dynamics_of(v);
    car.command_delay_frames = v.command_delay_frames;
    for (std::size_t i = 0; i < car.rangefinders.size(); ++i)
    {
        rangefinder_description& r = car.rangefinders[i];
        r.rotation = turned_mount(r.rotation, v.lidar_yaw[i]);
        r.noise_stddev_mm = v.lidar_noise;
        r.noise_mean_mm = v.lidar_bias;
        r.dropout = v.lidar_dropout;
        r.dropout_start = v.dropout_start[i];
    }
    return car;
}
