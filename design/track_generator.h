#ifndef REDEZE_DESIGN_TRACK_GENERATOR_H
#define REDEZE_DESIGN_TRACK_GENERATOR_H

#include <cstdint>
#include <string>

#include "design/track_build.h"
#include "design/track_description.h"
#include "design/vehicle_size.h"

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
//
// The difficulties' sizes are model-car's (design/vehicle_size.h). For
// another car they are scaled (sizing_for): the corridors by how much wider
// its footprint is, the bends, the loop's length and extent and its
// straights by that or by how much wider it turns, whichever is more, so
// that every track is one of model-car's, as much larger as the car needs,
// with corridors no wider than in proportion. The draws are the same:
// a seed gives the same shape for every car, unless the checks for one car
// refuse a draw that they accept for another.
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
// The sizing's factors never go below min_factor: a small car's tracks are
// at least a quarter of model-car's (their corridors no narrower than the
// format's 200 mm). Nor may the length factor exceed max_length_factor: a
// hard track twice model-car's spans up to 40 m, and its fallback oval
// fits the 60 x 60 m floor from the simulator's start pose up to about 2.1
// times.
constexpr double min_factor = 0.25;
constexpr double max_length_factor = 2;
}  // namespace track_generator_limits

// How much larger than model-car's a car's generated tracks are.
struct track_sizing
{
    // The corridor's width: the footprint's width over model-car's 180 mm,
    // or its length over 450 mm if more (so that the narrowest corridor,
    // hard's 900 mm for model-car, is at least two footprints long).
    double width_factor = 1;
    // The bends' radii, the loop's length and extent, and the start's and
    // the lane changes' lengths: the width factor, or the car's tightest
    // bend over model-car's 730 mm, or its cornering radius over 1080 mm,
    // whichever is the most.
    double length_factor = 1;
};

// 1 and 1 for model-car's size exactly; never below min_factor.
track_sizing sizing_for(const vehicle_size& vehicle);

// Whether the generator makes tracks for the car: its length factor at most
// max_length_factor, and every difficulty's fallback oval sound for it (the
// arch's beam clears it, ...). False with one line in why.
bool generator_fits(const vehicle_size& vehicle, std::string& why);

// A difficulty's bounds for a car: bounds_of(difficulty), its widths times
// the width factor and its other lengths times the length factor.
difficulty_bounds bounds_for(track_difficulty difficulty, const vehicle_size& vehicle);

// A generated track: its description (name "random-<difficulty>-<seed>",
// and "-<vehicle>" after it for a car of another size than model-car's, cut
// to the 64 characters of a track's name), and that description built
// (design/track_build.h), sound for the car.
struct generated_track
{
    track_description description;
    built_track track;
    // The draws it took: 1 when the first was sound; 0 for the fallback oval.
    unsigned attempts = 0;
};

// For model-car.
generated_track generate_track(std::uint32_t seed, track_difficulty difficulty);
// For a car of that size, which the generator must fit (generator_fits),
// and name (a vehicle's name, [a-z0-9_-]{1,64}): the same bytes as the one
// above for model-car's size, whatever the name.
generated_track generate_track(std::uint32_t seed, track_difficulty difficulty, const vehicle_size& vehicle,
                               const std::string& vehicle_name);

#endif
