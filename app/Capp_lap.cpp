#include "app/Capp.h"

#include <iostream>

#include "app/lap_gate.h"
#include "sim/Crobot_animator.h"
#include "world/track_layout.h"

using namespace irr;

lap_event Capp::check_lap_gate(u32 now)
{
    // Without an arch there is no gate and no lap is ever timed.
    if (!lap_gate_node || !body_node)
        return lap_event();

    // Both are the absolute transformations of the end of the previous
    // frame's drawing.
    const core::aabbox3df box = lap_gate_node->getTransformedBoundingBox();
    const core::vector3df position = body_node->getAbsolutePosition();
    if (!inside_gate_box(box, position))
    {
        in_gate = false;
        return lap_event();
    }
    if (in_gate || !gate_entry_accepted(last_crossing_ms, now))
        return lap_event();

    in_gate = true;
    const f32 lap_seconds = static_cast<f32>(now - last_crossing_ms) * 0.001f;
    last_crossing_ms = now;
    if (first_crossing)
    {
        first_crossing = false;
        return lap_event{lap_event::kind::timing_started, 0.f};
    }
    ++lap_count;
    if (best_lap_seconds == 0.f || lap_seconds < best_lap_seconds)
        best_lap_seconds = lap_seconds;
    lap_times.push_back(lap_seconds);
    *options.console << "#" << lap_count << " " << static_cast<double>(lap_seconds) << " ("
                     << static_cast<double>(best_lap_seconds) << ")" << std::endl;
    return lap_event{lap_event::kind::lap_completed, lap_seconds};
}

void Capp::reset_race()
{
    reset_race(device->getTimer()->getTime());
}

void Capp::reset_race(u32 now)
{
    first_crossing = true;
    last_crossing_ms = now;
    lap_count = 0;
    best_lap_seconds = 0.f;
    lap_times.clear();
    robot_animator->speed = 0.f;
    robot_animator->acceleration = 0.f;
    // A car at rest acts on no command given before the reset (a varied
    // car's delay line; the model car's is empty).
    robot_animator->delay.clear();
    autopilot_active = false;
    // The start pose; the motion model takes it from the node next frame.
    body_node->setPosition(core::vector3df(options.start.x, track_layout::start_y, options.start.z));
    body_node->setRotation(
        core::vector3df(0.f, options.start.heading_degrees, track_layout::start_roll_degrees));
}
