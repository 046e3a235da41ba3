#ifndef REDEZE_APP_CAPP_OPTIONS_H
#define REDEZE_APP_CAPP_OPTIONS_H

#include <iostream>
#include <memory>
#include <optional>

#include <irrlicht.h>

#include "sim/car_variation.h"
#include "world/track_layout.h"

class Carchive_contents;
class Ctrack;

// How a Capp starts. The defaults are the shipped program's: an OpenGL
// window, the archive and the telemetry file in the working folder.
// Tests and the headless runner choose the null driver (no window) and
// their own paths; nothing else about the simulation changes.
struct Capp_options
{
    irr::video::E_DRIVER_TYPE driver_type = irr::video::EDT_OPENGL;
    irr::io::path archive = "sim.pk3";
    irr::io::path telemetry = "telemetry_file.csv";
    // The engine's own log lines (version, driver, loaded files) go to
    // standard output at this level.
    irr::ELOG_LEVEL logging_level = irr::ELL_INFORMATION;
    // Seeds the lidars' noise generators (sim/lidar_seed.h); 1 is the
    // generators' historical start.
    irr::u32 seed = 1;
    // Where the car starts, and where F2 puts it back (a race's other cars
    // start behind the first; race/race_grid.h).
    track_layout::car_pose start = track_layout::start_pose;
    // The car as it differs from the model (sim/car_variation.h); none, or
    // the model's values, for the model car. Its lidar noise generators are
    // seeded as above all the same.
    std::optional<car_variation> variation;
    // False: frames animate the scene (the car moves, the lidars measure)
    // but draw nothing and leave the panel and caption alone, for runs that
    // nobody watches; the fonts are then not loaded (font_small and
    // font_large stay null) and the engine's built-in font is given back
    // (display/builtin_font.h). The simulation's results are the same either
    // way.
    bool render = true;
    // Where the frames' console lines go (lap times, a telemetry failure).
    // A session that runs beside others in one process gives its own stream:
    // std::cout's buffer is one per process.
    std::ostream* console = &std::cout;
    // Null: build_track loads the track's meshes from the mounted archive,
    // as the windowed program always does. Set: build_track builds the
    // scene on this track, loaded once for every session on the same
    // archive in the process (session/Ctrack_cache.h), which must come from
    // the archive mounted here (world/Ctrack.h).
    std::shared_ptr<const Ctrack> track;
    // Null: init reads the archive file and checks and inflates its members
    // for this application alone, as the windowed program always does.
    // Set: init mounts these members instead, checked and inflated once for
    // every session on the same archive in the process and shared read-only
    // between them (archive/Carchive_contents.h); they must be the archive
    // file's, with case and folders ignored, and come with the track from
    // the same read of it (session/Ctrack_cache.h), so that the track, the
    // settings and the textures are of one version of the file.
    std::shared_ptr<const Carchive_contents> archive_contents;
};

#endif
