#ifndef REDEZE_SESSION_SESSION_SNAPSHOT_H
#define REDEZE_SESSION_SESSION_SNAPSHOT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <irrTypes.h>

#include "car/car_state.h"
#include "judge/Clap_judge.h"
#include "judge/frame_record.h"
#include "sim/car_variation.h"
#include "world/Cprogress_tracker.h"
#include "world/Cwall_contact.h"

// Everything a session's next step depends on, as plain values: the car and
// its command smoothing, the commands, the lidars' generators and readings,
// the lap timing and its judgement, progress,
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

    // The car (car/car_state.h) whole: its pose, motion, commands, command
    // delay, readings and their generators, its lap timing. The pose its
    // sensors see is not kept: the car's own after a frame, the nodes as
    // created before the first (record.frames 0).
    car_state car;

    // The judgement: laps and contacts, progress along the centre line
    // (has_tracker: the track has one), and the car's outline at the end of
    // the latest frame.
    Clap_judge::memo judge{};
    bool has_tracker = false;
    Cprogress_tracker::memo tracker{};
    Cwall_contact::footprint last_footprint{};

    // The car's variation (sim/car_variation.h) when the session drew one
    // (has_variation; a model car's values drive the model car); the car's
    // delay and dropout states are in car.
    bool has_variation = false;
    car_variation variation;

    // A plug-in autopilot's own bytes, from its save hook; empty without one.
    std::vector<unsigned char> autopilot;
    // The most bytes of a plug-in's state a snapshot holds (16 MiB): taking
    // a larger one fails, and so does reading one.
    static constexpr std::uint32_t max_autopilot_bytes = 1u << 24;

    // As bytes, to keep or send (Python pickles them): a magic, a format
    // version, the fields in a fixed little-endian layout, and a checksum.
    // The layout holds four rangefinders (the built-in car's): a car with
    // other sensors has no bytes of this version.
    std::string to_bytes() const;
    // The snapshot those bytes hold, or nothing with one line in error when
    // they are not a snapshot, of another format version, cut short, or damaged.
    static std::optional<session_snapshot> from_bytes(std::string_view bytes, std::string& error);
};

#endif
