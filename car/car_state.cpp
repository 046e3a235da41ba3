#include "car/car_state.h"

#include "car/car_placement.h"
#include "sim/lidar_seed.h"

using namespace irr;

car_state starting_car(const car_description& car, const track_layout::car_pose& start, u32 seed)
{
    car_state s;
    s.position = core::vector3df(start.x, track_layout::start_y, start.z);
    s.rotation = core::vector3df(0.f, start.heading_degrees, track_layout::start_roll_degrees);
    s.delay = Ccommand_delay(car.motion == car_motion::varied ? car.command_delay_frames : 0);
    s.rangefinders.resize(car.rangefinders.size());
    for (std::size_t i = 0; i < car.rangefinders.size(); ++i)
    {
        s.rangefinders[i].generator = lidar_generator_start(seed, car.rangefinders[i].seed_index);
        s.rangefinders[i].dropout_generator = car.rangefinders[i].dropout_start;
    }
    return s;
}

void reset_race(car_state& s, const track_layout::car_pose& start, u32 now)
{
    s.laps.first_crossing = true;
    s.laps.last_crossing_ms = now;
    s.laps.lap_count = 0;
    s.laps.best_lap_seconds = 0.f;
    s.laps.lap_times.clear();
    s.speed = 0.f;
    s.acceleration = 0.f;
    // A car at rest acts on no command given before the reset.
    s.delay.clear();
    s.autopilot_active = false;
    s.position = core::vector3df(start.x, track_layout::start_y, start.z);
    s.rotation = core::vector3df(0.f, start.heading_degrees, track_layout::start_roll_degrees);
}

void place_sensors(car_state& s)
{
    s.placed = true;
    s.placed_body = body_transformation(s.position, s.rotation);
}
