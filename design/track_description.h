#ifndef REDEZE_DESIGN_TRACK_DESCRIPTION_H
#define REDEZE_DESIGN_TRACK_DESCRIPTION_H

#include <string>
#include <vector>

// A track as its description file gives it (the manual's
// docs/reference/formats/track-description.md), in the file's own frame:
// millimetres on the floor (x, z) and degrees, with heading 0 towards +x and 90
// towards +z, as the engine's world frame has them (left-handed, y up: seen
// from above with x to the right, +z points up and a right turn lowers the
// heading): the convention of a car's direction_deg, not of its heading_deg,
// which is 0 at the start (sim/heading.h). The track is either a chain of
// pieces from an origin or a list of centre-line points; where it stands in the
// simulator's world is decided later (track_plan.h), from its start pose.
//
// The file is JSON (text/json_reader.h), one object:
//   "format"       "redeze-track 1"
//   "name"         [a-z0-9_-]{1,64}: the archive's and the centre line's name
//   "description"  optional, one line of at most 200 characters
//   "width_mm"     the corridor's width (wall face to wall face)
//   "origin"       {"x_mm", "z_mm", "heading_deg"}: where the first piece
//                  starts and its direction       } exactly one of the two
//   "pieces"       [piece, ...]                   } forms: origin and
//   "points"       [[x_mm, z_mm] or [x_mm, z_mm, width_mm], ...]  } pieces,
//                                                                 } or points
//   "start"        optional {"x_mm", "z_mm"[, "heading_deg"]}: the car's
//                  start pose; default the origin (pieces) or the first
//                  point (points), heading along the centre line
//   "arch"         optional {"x_mm", "z_mm"}: the arch stands across the
//                  centre line nearest this point; default 1000 mm ahead of
//                  the start
//   "start_line"   optional {"x_mm", "z_mm"}: the green line; default 100 mm
//                  ahead of the start
//   "finish_line"  optional {"x_mm", "z_mm"}: the red line; default under
//                  the arch
// A piece is {"straight_mm": L} (or "closing": a straight whose length is
// solved so that the loop closes; none or exactly two of them), or
// {"radius_mm": R, "right_deg": A} / {"radius_mm": R, "left_deg": A}; any
// piece may add "width_mm": the corridor's width at its end, reached linearly
// along it.
struct track_description
{
    struct floor_point
    {
        double x_mm = 0;
        double z_mm = 0;
    };

    struct pose
    {
        double x_mm = 0;
        double z_mm = 0;
        double heading_deg = 0;
        bool has_heading = false;  // false: along the centre line there
    };

    struct piece
    {
        // A straight when radius_mm is 0, else an arc.
        double straight_mm = 0;
        bool closing = false;  // a straight solved to close the loop
        double radius_mm = 0;
        double turn_deg = 0;  // > 0 to the right, < 0 to the left
        double width_mm = 0;  // the corridor's width at the piece's end; 0 keeps it
        int line = 0;         // where the piece stands in the file
    };

    struct centre_point
    {
        double x_mm = 0;
        double z_mm = 0;
        double width_mm = 0;  // 0: the track's width_mm
        int line = 0;
    };

    std::string name;
    std::string description;
    double width_mm = 0;

    // Pieces form: origin and pieces. Points form: points (origin unused).
    bool from_points = false;
    pose origin;
    std::vector<piece> pieces;
    std::vector<centre_point> points;

    bool has_start = false;
    pose start;
    bool has_arch = false;
    floor_point arch;
    bool has_start_line = false;
    floor_point start_line;
    bool has_finish_line = false;
    floor_point finish_line;
};

// The ranges every number of a description must lie in (mm, degrees);
// anything outside, or not a number, is refused.
namespace description_limits
{
constexpr double min_width_mm = 200;
constexpr double max_width_mm = 10000;
constexpr double max_straight_mm = 100000;
constexpr double min_radius_mm = 100;
constexpr double max_radius_mm = 100000;
constexpr double max_turn_deg = 360;
constexpr double max_coordinate_mm = 100000;
constexpr double max_heading_deg = 360;
constexpr std::size_t max_pieces = 10000;
constexpr std::size_t min_points = 3;
constexpr std::size_t max_points = 10000;
// The pieces of a loop (a track of points: its smoothed arcs) turn at most
// this much in all, left and right together: 100 full turns. With the
// pieces' cap it bounds the centre line's samples (one per 3 degrees of
// turn, design/Ctrack_design.h), and so the work of every check; a loop
// turns 360 degrees net, and a drivable one seldom turns a tenth of this.
constexpr double max_total_turn_deg = 36000;
constexpr std::size_t max_description_chars = 200;
constexpr std::size_t max_name_chars = 64;
}  // namespace description_limits

// The format's first key's value.
extern const char* const track_description_format;

// Reads a description file's text. False with one line in error that names
// the line, the piece (or key) and the fault, e.g.
// "line 9: piece 3: radius_mm -50 is out of range (100 to 100000)".
// Checks the file's form and its numbers only; whether the track it
// describes is sound is track_checks.h's question.
bool read_track_description(const std::string& text, track_description& out, std::string& error);

// The description as a file: what read_track_description reads back into
// the same values (numbers in their shortest form that reads back exactly).
std::string track_description_text(const track_description& description);

#endif
