#ifndef REDEZE_DESIGN_TRACK_BUILD_H
#define REDEZE_DESIGN_TRACK_BUILD_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "design/Ctrack_design.h"
#include "design/track_checks.h"
#include "design/track_description.h"
#include "design/track_members.h"
#include "design/track_plan.h"
#include "design/vehicle_size.h"

// A description made into a track: placed in the world (track_plan.h),
// designed, checked (track_checks.h) and, when sound, its own archive
// members made (track_members.h). What redeze-track, the generator and the
// Python module's generated tracks all do with a description.
struct built_track
{
    track_plan plan;
    std::shared_ptr<const Ctrack_design> design;  // null when the plan failed
    track_report report;
    std::vector<archive_member> members;  // empty unless the track is sound
};

// False with one line in error, the first fault, when the description makes
// no sound track for the car (model-car unless given); the report's warnings
// are out's either way. accept, when given, may refuse the design before
// the checks and the members, which are the costly part (the generator's
// size bounds): false then too.
bool build_track(const track_description& description, built_track& out, std::string& error,
                 const std::function<bool(const Ctrack_design&)>& accept = {});
bool build_track(const track_description& description, const vehicle_size& vehicle, built_track& out,
                 std::string& error, const std::function<bool(const Ctrack_design&)>& accept = {});

// Reads and builds a description file's text: read_track_description, then
// build_track. With a scale, the description's lengths are multiplied by it
// first (design/track_scale.h), and the track checked for the car given.
bool build_track_text(const std::string& text, built_track& out, std::string& error);
bool build_track_text(const std::string& text, double scale, const vehicle_size& vehicle, built_track& out,
                      std::string& error);

#endif
