#ifndef REDEZE_ENV_CEPISODE_TRACKS_H
#define REDEZE_ENV_CEPISODE_TRACKS_H

#include <string>

#include <irrTypes.h>

#include "env/generated_archive.h"

// A car's generated tracks, a new one for each episode (redeze.Env and
// VectorEnv with track="random"): after its stream restarts from seed s,
// the car's k-th episode (k = 0, 1, ...) drives the generated track of seed
// (s + k * 2654435769) mod 2^32, unless the caller chose the next one. The
// constant is 2^32 over the golden ratio, the step the race's cars' seeds
// take: nearby seeds give far apart streams.
//
// Each episode's track is generated, and its archive made in memory, when
// the episode begins; the archive held here keeps it in the track cache for
// the car's session to start on.
class Cepisode_tracks
{
public:
    static constexpr irr::u32 stream_step = 2654435769u;

    // Tracks of the difficulty, with the shared members of template_archive,
    // sized for the car (generate_track's vehicle and its name; model-car's
    // unless given); first: the archive of the stream's first track (seed),
    // made already.
    Cepisode_tracks(track_difficulty difficulty, std::string template_archive, irr::u32 seed,
                    generated_archive first, const vehicle_size& vehicle = model_car_size,
                    std::string vehicle_name = std::string());

    // The stream starts again from seed: its next episode is episode 0.
    void restart(irr::u32 seed);
    // The next episode drives the track of this seed; the stream then goes
    // on as if it had not been chosen.
    void choose(irr::u32 track_seed);
    // The archive of the next episode's track, made now (or the current one
    // again when it is the same track). False with one line in error.
    bool next(std::string& archive, std::string& error);

    // The track of the current episode.
    irr::u32 track_seed() const { return current.track_seed; }
    const generated_archive& archive() const { return current; }

private:
    track_difficulty level;
    std::string template_path;
    vehicle_size size;
    std::string vehicle;
    irr::u32 base;
    irr::u32 episode = 0;  // of the stream: the next one drives base + episode * stream_step
    bool chosen = false;
    irr::u32 chosen_seed = 0;
    generated_archive current;
};

#endif
