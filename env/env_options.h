#ifndef REDEZE_ENV_ENV_OPTIONS_H
#define REDEZE_ENV_ENV_OPTIONS_H

#include <functional>
#include <string>
#include <vector>

#include <irrTypes.h>

#include "files/run_files.h"
#include "session/session_options.h"

// The options every car of a learning environment shares (redeze.Env, every
// car of redeze.VectorEnv and of redeze.RaceEnv): Python's EnvOptions
// (python/redeze/env_options.py), checked there and converted in one place
// (env_options_of, python/_redeze/bind_common.h). An option of every
// environment is one field here. What differs from car to car (the seed,
// the telemetry and trace files) is given beside it.
struct env_options
{
    // The track archive every car mounts (a generated track's cars start on
    // their template and move to their own tracks, env/Cepisode_tracks.h).
    std::string track_archive;
    // Simulated time from one frame to the next, ms.
    irr::u32 frame_ms = 16;
    // An episode is truncated when the current lap has taken longer than
    // this, s (the time before the first passage through the arch counts as
    // a lap); a race, when a car still racing is on such a lap.
    double lap_timeout_s = 60;
    // True: the first frame that touches a wall ends the episode (terminated).
    bool end_on_contact = true;
    // Subtracted from the reward of every step during which the car touches
    // a wall (in a race also for a car contact it began as the car behind),
    // in the reward's unit (metres of progress).
    double contact_penalty = 10;
    // An episode (a race) is truncated after this many steps since its
    // reset, as Gymnasium's TimeLimit does; 0 for no limit.
    irr::u32 max_episode_steps = 0;
    // Every plug-in the environment runs (a race's opponents) in a process
    // of its own (session_options::isolate): its host program and the
    // longest a call to it may take, wall s.
    bool isolate = false;
    std::string plugin_host;
    double frame_timeout_s = 10;
};

// A car's session on the environment's options: seeded seed, writing
// telemetry and trace ("" for none), without console output; its driver is
// left to the caller.
session_options car_session_options(const env_options& options, irr::u32 seed, const std::string& telemetry,
                                    const std::string& trace);

// The files of an environment's cars for the rule of files/run_files.h,
// checked when the environment starts, before any is opened: the archive
// they mount, then each car's plug-in, telemetry and trace, car i's named
// role(i, "telemetry") as Python names them ("telemetry", "telemetry[1]",
// "car 2's telemetry").
std::vector<run_file> env_files(const std::vector<session_options>& cars,
                                const std::function<std::string(std::size_t, const char*)>& role);

#endif
