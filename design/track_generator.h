#ifndef REDEZE_DESIGN_TRACK_GENERATOR_H
#define REDEZE_DESIGN_TRACK_GENERATOR_H

#include <cstdint>
#include <string>

#include "design/track_build.h"
#include "design/track_description.h"

// Tracks drawn at random from a seed, for learning that generalises: the
// same seed and difficulty give the same description, and so the same
// archive, byte for byte, on every build (the draws come from a generator
// of our own, splitmix64, never from <random>'s distributions, whose
// results differ between standard libraries).
//
// A track is a polygon of corners around a centre, each corner rounded by
// an arc tangent to both of its edges (a "filleted polygon"): the corners
// at angles spread evenly round a circle with some jitter, at distances that
// vary by the difficulty's irregularity (so that some corners turn the other
// way), the whole stretched along x by up to the aspect; the loop turns left
// or right. The arcs' radii are drawn from the difficulty's range, the
// polygon scaled so that the centre line has the length drawn for it, and
// the longest straight is the start straight: the car starts start_in_mm
// into it, the green line 100 mm ahead (the default) and the arch
// arch_ahead_mm after the start. Other straights may get a lane change: two
// S-bends, out to one side and back, which leave the straight's ends where
// they were, so the loop still closes. A draw that does not make a sound
// track (track_checks.h: a corner's arcs overlap its neighbours', the loop
// crosses itself, two legs come too close, ...) or spans more than the
// difficulty's extent is drawn again from the next attempt's numbers; after
// max_attempts, an oval of the difficulty's widest bends and corridor is
// the track (never needed over the 200 seeds the benchmark draws per
// difficulty).
enum class track_difficulty
{
    easy,
    medium,
    hard,
};

// What a difficulty's tracks are made of; lengths in mm, angles in degrees.
struct difficulty_bounds
{
    double min_length_mm, max_length_mm;  // the centre line's
    double min_width_mm, max_width_mm;    // the corridor's, one width per track
    double min_radius_mm, max_radius_mm;  // each corner's arc
    unsigned min_corners, max_corners;
    double irregularity;  // corners' distances from the centre vary by up to this share
    double max_aspect;    // the polygon stretched along x by 1 to this
    double min_start_straight_mm;
    // Lane changes out and back on the other straights: at most this many,
    // each two S-bends turning this far.
    unsigned max_swerves;
    double min_swerve_deg, max_swerve_deg;
    // The centre line's extent in x and in z, at most, mm.
    double max_extent_mm;
};

const difficulty_bounds& bounds_of(track_difficulty difficulty);

// "easy", "medium", "hard".
const char* difficulty_name(track_difficulty difficulty);
// False when name is none of those.
bool difficulty_named(const std::string& name, track_difficulty& difficulty);

namespace track_generator_limits
{
constexpr unsigned max_attempts = 200;
constexpr double start_in_mm = 500;
constexpr double arch_ahead_mm = 1500;
}  // namespace track_generator_limits

// A generated track: its description (name "random-<difficulty>-<seed>"),
// and that description built (design/track_build.h), sound.
struct generated_track
{
    track_description description;
    built_track track;
    // The draws it took: 1 when the first was sound; 0 for the fallback oval.
    unsigned attempts = 0;
};

generated_track generate_track(std::uint32_t seed, track_difficulty difficulty);

#endif
