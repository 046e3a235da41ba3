#ifndef REDEZE_WORLD_CENTRE_LINE_FROM_ENGINE_H
#define REDEZE_WORLD_CENTRE_LINE_FROM_ENGINE_H

#include <optional>
#include <string>

#include <irrlicht.h>

#include "world/Ccentre_line.h"

// The archive member "centre_line.txt" read through the engine's file system
// (the archive is mounted with case and paths ignored).
struct centre_line_member
{
    enum class state
    {
        loaded,    // line holds the centre line
        absent,    // no such member (or no file system): judge laps without it
        malformed  // error holds one line saying what and where
    };
    state status = state::absent;
    std::optional<Ccentre_line> line;
    std::string error;
};

// Reads "centre_line.txt" from files; a member over Ccentre_line::max_bytes
// is malformed without being read.
centre_line_member load_centre_line(irr::io::IFileSystem* files);

#endif
