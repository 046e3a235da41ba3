#ifndef REDEZE_SESSION_SESSION_SNAPSHOT_H
#define REDEZE_SESSION_SESSION_SNAPSHOT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <irrTypes.h>

#include "judge/Clap_judge.h"
#include "judge/frame_record.h"
#include "sim/car_variation.h"
#include "world/Cprogress_tracker.h"
#include "world/Cwall_contact.h"

// Everything a session's next step depends on, as plain values: the car and
// its command smoothing, the commands, the lidars' generators and readings,
// the pose the lidars cast from, the lap timing and its judgement, progress,
// contacts and time (Csession::snapshot, Csession::restore). A session
// restored from it writes, from there on, the bytes the session it was taken
// from would have written.
//
// Not in it: the track (a snapshot fits only a session on the same track,
// by its fingerprint, at the same frame period), the sinks (the telemetry
// and trace files go on where they are), and a plug-in autopilot's own
// state unless the plug-in offers the state hooks of sim/autopilot_plugin.h.
struct session_snapshot
{
    // What it fits.
    std::uint64_t track = 0;  // Csession::track_fingerprint() of the session it was taken from
    irr::u32 frame_ms = 0;

    frame_record record;

    // The car's body node: relative position (mm) and rotation (degrees),
    // the motion model's state and the wheels' shown steering.
    irr::f32 position[3] = {0.f, 0.f, 0.f};
    irr::f32 rotation[3] = {0.f, 0.f, 0.f};
    irr::f32 throttle = 0.f, steering = 0.f;  // smoothed commands, [-1, 1]
    irr::u32 last_update_ms = 0;
    irr::f32 speed = 0.f;         // mm/s
    irr::f32 acceleration = 0.f;  // mm/s^2
    irr::f32 yaw_rate = 0.f;      // rad/s
    irr::f32 wheel_steering[2] = {0.f, 0.f};

    // The lidars (left, right, front, top): reading (mm), Park-Miller state,
    // and the Gaussian source's cached partner variate.
    struct lidar
    {
        irr::f32 distance = 0.f;
        irr::u32 generator = 1;
        double saved = 0;
        bool saved_available = false;
    };
    lidar lidars[4];

    // The application's race: the autopilot switch, the user's commands, the
    // lap timing and the mixed commands of the latest frame.
    bool autopilot_active = false;
    irr::f32 user_steering = 0.f, user_throttle = 0.f;
    bool first_crossing = true;
    irr::u32 last_crossing_ms = 0;
    irr::u32 lap_count = 0;
    irr::f32 best_lap_seconds = 0.f;
    std::vector<irr::f32> lap_times;  // s, oldest first
    bool in_gate = false;
    irr::f32 steering_command = 0.f, throttle_command = 0.f;

    // The judgement: laps and contacts, progress along the centre line
    // (has_tracker: the track has one), and the car's outline at the end of
    // the latest frame.
    Clap_judge::memo judge{};
    bool has_tracker = false;
    Cprogress_tracker::memo tracker{};
    Cwall_contact::footprint last_footprint{};

    // The car's variation (sim/car_variation.h) when the session drew one
    // (has_variation; a model car's values drive the model car): its values,
    // the command delay's pending pairs (throttle, steering, oldest first)
    // and the lidars' dropout generators.
    bool has_variation = false;
    car_variation variation;
    std::vector<irr::f32> delayed;  // 2 per frame of delay
    irr::u32 dropout_generators[4] = {1, 1, 1, 1};

    // A plug-in autopilot's own bytes, from its save hook; empty without one.
    std::vector<unsigned char> autopilot;

    // As bytes, to keep or send (Python pickles them): a magic, a format
    // version, the fields in a fixed little-endian layout, and a checksum.
    std::string to_bytes() const;
    // The snapshot those bytes hold, or nothing with one line in error when
    // they are not a snapshot, of another format version, cut short, or damaged.
    static std::optional<session_snapshot> from_bytes(std::string_view bytes, std::string& error);
};

#endif
