#ifndef REDEZE_CAR_CAR_STEP_H
#define REDEZE_CAR_CAR_STEP_H

#include <memory>
#include <vector>

#include <irrlicht.h>

#include "app/lap_event.h"
#include "car/car_description.h"
#include "car/car_limits.h"
#include "car/car_placement.h"
#include "car/car_state.h"
#include "sim/Cautopilot.h"
#include "sim/lidar_obstacle.h"
#include "world/Cray_target.h"
#include "world/Ctrack.h"

// A car's description with what it gives its parts once for all frames:
// what every session driving the same car shares, read-only.
struct car_model
{
    car_description description;
    car_geometry geometry;
    car_limits limits;  // what no frame of it passes (car/car_limits.h)
};
std::shared_ptr<const car_model> make_car_model(car_description description);
// The built-in car (model_car_description()), one for the whole process.
const std::shared_ptr<const car_model>& built_in_car();

// What a car's frame sees of the world: the track's pieces that the beams
// hit and the arch's box (world/Ctrack.h, shared read-only by every car on
// the track), and the other cars' bodies. Not owned.
struct car_world
{
    const Cray_target* walls = nullptr;  // null: no beam ever meets a wall
    const Cray_target* arch = nullptr;   // null: no beam ever meets the arch
    bool has_gate = false;               // false: no lap is ever timed
    irr::core::aabbox3df gate_box;       // world, mm
    // Other cars' bodies, seen by the rangefinders that see cars; null or
    // empty for none.
    const std::vector<lidar_obstacle>* obstacles = nullptr;
};

// The world of a car alone on track: its border and arch, its gate.
car_world track_world(const Ctrack& track);

// How one frame is driven: commands given by the caller (steering,
// throttle, [-1, 1]) in place of the autopilot's output, or null to ask
// the autopilot (null: none). Either acts only while the car's autopilot is
// switched on.
struct car_drive
{
    const irr::f32* commands = nullptr;
    Cautopilot* autopilot = nullptr;
};

// What one frame saw: the lap gate's passage, and the driver's output as
// it came (steering, throttle). A driver whose output is not a pair of
// finite numbers does not drive the frame: the car gets zeros from it, and
// the caller ends that driver's run (Csession::drive).
struct car_frame
{
    lap_event passage;
    bool commands_finite = true;
    irr::f32 given[2] = {0.f, 0.f};
};

// One frame of the car at time now (ms), in the windowed program's order:
//   1. the lap gate, at the pose the previous frame left (what it saw is
//      returned; the caller writes the lap's console line);
//   2. the commands: the autopilot's (or the caller's) output from the
//      previous frame's readings (zeros in place of an output that is not
//      finite), the user's added, then smoothed into the car's commands and
//      the wheels' shown steering;
//   3. the motion step (sim/motion_model.h; a varied car's dynamics on its
//      delayed commands);
//   4. each rangefinder casts from where the previous frame left it (as a
//      scene node's animator does, before its node takes the new pose),
//      against its target and, if it sees cars, the other cars' bodies,
//      and reads the range with noise;
//   5. the new pose becomes the one the next frame's gate and beams see.
// Bit for bit what Capp::advance makes of the same car in its scene, with
// no engine object: plain values, the engine's maths types, the track's
// shared triangles.
car_frame car_step(const car_description& car, const car_geometry& geometry, const car_world& world,
                   car_state& state, irr::u32 now, const car_drive& drive);
inline car_frame car_step(const car_model& car, const car_world& world, car_state& state, irr::u32 now,
                          const car_drive& drive)
{
    return car_step(car.description, car.geometry, world, state, now, drive);
}

// F3 at time now (ms): the car stops, its next motion step measures from
// now, the autopilot is switched on and, when there is one, gets its
// restart call (its output is discarded).
void start_autopilot(car_state& state, irr::u32 now, Cautopilot* autopilot);
// F4: the car stops and the autopilot is switched off.
void stop_autopilot(car_state& state);

// The autopilot's input of an ordinary frame at time now: the latest
// readings (the first four rangefinders: left, right, front, top), the
// speed and the user's commands.
autopilot_input autopilot_input_of(const car_state& state, irr::u32 now);

#endif
