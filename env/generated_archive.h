#ifndef REDEZE_ENV_GENERATED_ARCHIVE_H
#define REDEZE_ENV_GENERATED_ARCHIVE_H

#include <memory>
#include <string>

#include <irrTypes.h>

#include "design/track_generator.h"

class Carchive_contents;

// A generated track (design/track_generator.h) as an archive in memory,
// for sessions to start on by its name (session/Ctrack_cache.h,
// add_members): the track's own members with the settings, fonts and
// textures of a template archive (the build's sim.pk3), the same members
// `redeze-track random` writes, without zipping them.
struct generated_archive
{
    // "(generated)/<the track's name>.pk3" (random-<difficulty>-<seed>, and
    // -<vehicle> after it for a car of another size than model-car's): a
    // name no file has.
    std::string name;
    // The members: hold them while a session is started on the name.
    std::shared_ptr<const Carchive_contents> members;
    irr::u32 track_seed = 0;
};

// Generates the track of seed and difficulty and adds its members to the
// process's track cache under its name. False with one line in error when
// the template archive cannot be read or lacks a member. Thread-safe: the
// template is read once per path and shared.
bool make_generated_archive(irr::u32 seed, track_difficulty difficulty, const std::string& template_archive,
                            generated_archive& out, std::string& error);
// The same for a car of that size and name (generate_track's): false with
// one line in error too when the generator cannot fit the car
// (generator_fits). What Env(track="random", vehicle=...) is to call.
bool make_generated_archive(irr::u32 seed, track_difficulty difficulty, const vehicle_size& vehicle,
                            const std::string& vehicle_name, const std::string& template_archive,
                            generated_archive& out, std::string& error);

#endif
