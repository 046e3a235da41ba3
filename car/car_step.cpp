#include "car/car_step.h"

#include <cassert>
#include <cmath>

#include "app/command_mixing.h"
#include "app/lap_gate.h"
#include "sim/Clidar_noise.h"
#include "sim/motion_model.h"
#include "sim/varied_motion.h"

using namespace irr;

namespace
{
// The gate's test of the previous frame's pose (Capp::check_lap_gate).
lap_event pass_gate(const car_world& world, car_state& s, u32 now)
{
    if (!world.has_gate)
        return lap_event();
    const core::vector3df position =
        (s.placed ? s.placed_body : created_body_transformation()).getTranslation();
    lap_timing& laps = s.laps;
    if (!inside_gate_box(world.gate_box, position))
    {
        laps.in_gate = false;
        return lap_event();
    }
    if (laps.in_gate || !gate_entry_accepted(laps.last_crossing_ms, now))
        return lap_event();
    laps.in_gate = true;
    const f32 lap_seconds = static_cast<f32>(now - laps.last_crossing_ms) * 0.001f;
    laps.last_crossing_ms = now;
    if (laps.first_crossing)
    {
        laps.first_crossing = false;
        return lap_event{lap_event::kind::timing_started, 0.f};
    }
    ++laps.lap_count;
    if (laps.best_lap_seconds == 0.f || lap_seconds < laps.best_lap_seconds)
        laps.best_lap_seconds = lap_seconds;
    laps.lap_times.push_back(lap_seconds);
    return lap_event{lap_event::kind::lap_completed, lap_seconds};
}

// The commands of the frame (Capp::mix_commands after the gate); what the
// driver gave goes into frame.
void mix(const car_description& car, car_state& s, u32 now, const car_drive& drive, car_frame& frame)
{
    f32 output[2] = {0.f, 0.f};
    if (drive.commands && s.autopilot_active)
    {
        output[0] = drive.commands[0];
        output[1] = drive.commands[1];
    }
    else if (drive.autopilot && s.autopilot_active)
        drive.autopilot->compute(autopilot_input_of(s, now), output);
    frame.given[0] = output[0];
    frame.given[1] = output[1];
    // A NaN or an infinity would make the pose NaN from here on: the one
    // place every driver's output passes is where it stops.
    if (!std::isfinite(output[0]) || !std::isfinite(output[1]))
    {
        frame.commands_finite = false;
        output[0] = 0.f;
        output[1] = 0.f;
    }
    s.steering_command = mix_command(output[0], s.user_steering);
    s.throttle_command = mix_command(output[1], s.user_throttle);
    s.throttle = smooth_command(s.throttle, s.throttle_command, car.command_smoothing);
    s.steering = smooth_command(s.steering, s.steering_command, car.command_smoothing);
    s.wheel_steering = smooth_command(s.wheel_steering, s.steering_command, car.wheel_smoothing);
}

// The motion step (Crobot_animator::animateNode).
void move(const car_description& car, car_state& s, u32 now)
{
    motion_state m;
    m.throttle = s.throttle;
    m.steering = s.steering;
    m.last_update_ms = s.last_update_ms;
    m.speed = s.speed;
    m.acceleration = s.acceleration;
    m.yaw_rate = s.yaw_rate;
    m.heading_degrees = s.rotation.Y;
    m.x = s.position.X;
    m.z = s.position.Z;
    if (car.motion == car_motion::model)
        motion_step(m, now);
    else
    {
        // The commands the motor and the servo act on now.
        const Ccommand_delay::commands acting = s.delay.push({s.throttle, s.steering});
        m.throttle = acting.throttle;
        m.steering = acting.steering;
        motion_step(m, now, car.dynamics);
    }
    s.last_update_ms = m.last_update_ms;
    s.speed = m.speed;
    s.acceleration = m.acceleration;
    s.yaw_rate = m.yaw_rate;
    s.rotation.Y = m.heading_degrees;
    s.position.X = m.x;
    s.position.Z = m.z;
}

// One measurement (Clidar_animator::animateNode) along beam, whose nearest
// hit on the rangefinder's target the caster found (echo, point).
void measure(const rangefinder_description& r, rangefinder_state& out, const world_beam& beam, bool echo,
             const core::vector3df& point, const car_world& world)
{
    f32 length = 0.f;
    if (echo)
    {
        const f32 dx = point.X - beam.start.X;
        const f32 dy = point.Y - beam.start.Y;
        const f32 dz = point.Z - beam.start.Z;
        length = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    // Decided every frame, echo or not, and before the noise: the noise
    // sequence is drawn as without dropouts.
    const bool dropped = r.dropout > 0.0 && Clidar_noise::uniform(out.dropout_generator) < r.dropout;
    if (r.sees_cars && nearer_obstacle(beam.start, beam.end, world.obstacles, echo, length))
        echo = true;
    if (!echo)
    {
        // No echo; the noise sequence is left where it was.
        out.distance = 0.f;
        return;
    }
    Clidar_noise noise;
    noise.mean = r.noise_mean_mm;
    noise.stddev = r.noise_stddev_mm;
    noise.saved = out.saved;
    noise.saved_available = out.saved_available;
    const double n = noise.standard_normal(out.generator);
    out.saved = noise.saved;
    out.saved_available = noise.saved_available;
    out.distance = static_cast<f32>(n * noise.stddev + noise.mean + static_cast<double>(length));
    if (dropped)
        out.distance = 0.f;
}

// The rangefinders' casts of one target, together (their walks through the
// track's grid overlap). N: the room of the arrays, at least the number of
// rangefinders (the frame's own arrays are sized to the car's, not to the
// largest car's: each element costs its construction every frame).
template <std::size_t N>
void cast_all(const Cray_target* target, const car_description& car, beam_target sees,
              const world_beam* beams, bool* echoes, core::vector3df* points)
{
    core::line3df rays[N];
    std::size_t of[N];
    std::size_t n = 0;
    for (std::size_t i = 0; i < car.rangefinders.size() && i < N; ++i)
        if (car.rangefinders[i].sees == sees)
        {
            echoes[i] = false;
            rays[n] = core::line3df(beams[i].start, beams[i].end);
            of[n++] = i;
        }
    if (!target || n == 0)
        return;
    bool hits[N];
    core::vector3df found[N];
    target->nearest_hits(rays, n, hits, found);
    for (std::size_t j = 0; j < n; ++j)
    {
        echoes[of[j]] = hits[j];
        points[of[j]] = found[j];
    }
}

// Step 4 of car_step for a car of at most N rangefinders: each from its
// node's previous absolute transformation, the beams cast on their targets
// together, then measured in order.
template <std::size_t N>
void sense(const car_description& car, const car_geometry& geometry, const car_world& world, car_state& s,
           bool was_placed, const core::matrix4& before)
{
    const std::size_t count = car.rangefinders.size();
    assert(count <= N);
    world_beam beams[N];
    bool echoes[N];
    core::vector3df points[N];
    for (std::size_t i = 0; i < count; ++i)
    {
        const core::matrix4 node = was_placed ? before * geometry.mounts[i] : created_part_transformation();
        beams[i] = beam_of(node, car.rangefinders[i].range_mm);
    }
    cast_all<N>(world.walls, car, beam_target::walls, beams, echoes, points);
    cast_all<N>(world.arch, car, beam_target::arch, beams, echoes, points);
    for (std::size_t i = 0; i < count; ++i)
        measure(car.rangefinders[i], s.rangefinders[i], beams[i], echoes[i], points[i], world);
}
// The most rangefinders a car has.
constexpr std::size_t max_batch = 16;
}  // namespace

std::shared_ptr<const car_model> make_car_model(car_description description)
{
    auto model = std::make_shared<car_model>();
    model->geometry = geometry_of(description);
    model->limits = limits_of(description);
    model->description = std::move(description);
    return model;
}

const std::shared_ptr<const car_model>& built_in_car()
{
    static const std::shared_ptr<const car_model> car = make_car_model(model_car_description());
    return car;
}

car_world track_world(const Ctrack& track)
{
    car_world world;
    world.walls = track.ray_target(track_pieces::border);
    world.arch = track.ray_target(track_pieces::arch);
    world.has_gate = track.has_gate();
    world.gate_box = track.gate_box();
    return world;
}

autopilot_input autopilot_input_of(const car_state& s, u32 now)
{
    autopilot_input record;
    record.restart = 0;
    record.time_ms = now;
    const f32 none = 0.f;
    const std::size_t n = s.rangefinders.size();
    record.left = n > 0 ? s.rangefinders[0].distance : none;
    record.right = n > 1 ? s.rangefinders[1].distance : none;
    record.front = n > 2 ? s.rangefinders[2].distance : none;
    record.top = n > 3 ? s.rangefinders[3].distance : none;
    record.speed = s.speed;
    record.user_steering = s.user_steering;
    record.user_throttle = s.user_throttle;
    return record;
}

car_frame car_step(const car_description& car, const car_geometry& geometry, const car_world& world,
                   car_state& s, u32 now, const car_drive& drive)
{
    // 1. The lap gate.
    car_frame frame;
    frame.passage = pass_gate(world, s, now);

    // 2. Commands: the autopilot sees the readings of the previous frame.
    mix(car, s, now, drive, frame);

    // 3. Motion; the pose the beams start from is the previous frame's.
    const bool was_placed = s.placed;
    const core::matrix4 before = s.placed_body;
    move(car, s, now);

    // 4. Each rangefinder from its node's previous absolute transformation:
    //    the beams cast on their targets together, then measured in order.
    if (car.rangefinders.size() <= 4)
        sense<4>(car, geometry, world, s, was_placed, before);
    else
        sense<max_batch>(car, geometry, world, s, was_placed, before);

    // 5. The pose the next frame's gate and beams see.
    place_sensors(s);
    return frame;
}

void start_autopilot(car_state& s, u32 now, Cautopilot* autopilot)
{
    s.speed = 0.f;
    s.acceleration = 0.f;
    // The next motion step measures its time step from now.
    s.last_update_ms = now;
    s.autopilot_active = true;
    if (autopilot)
    {
        autopilot_input record;
        record.restart = 1;
        record.time_ms = now;
        record.left = 0.f;
        record.right = 0.f;
        record.front = 0.f;
        record.top = 0.f;
        record.speed = 0.f;
        record.user_steering = 0.f;
        record.user_throttle = 0.f;
        f32 discarded[2] = {0.f, 0.f};
        autopilot->compute(record, discarded);
    }
}

void stop_autopilot(car_state& s)
{
    s.speed = 0.f;
    s.acceleration = 0.f;
    s.autopilot_active = false;
}
