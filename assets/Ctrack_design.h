#ifndef REDEZE_ASSETS_CTRACK_DESIGN_H
#define REDEZE_ASSETS_CTRACK_DESIGN_H

#include <vector>

#include "world/track_layout.h"

// A race track as designed, in world coordinates: millimetres on the floor
// plane (x, z), the floor at y = 0, y up. The engine's frame is left-handed,
// so a car heading towards -X has +Z on its right.
//
// The centre line is a closed chain of straights and circular arcs; the
// corridor around it has a half width that may change along the way (linearly
// over a piece). The default track: from the start the car runs towards -X
// and both 180 degree turns go to its right, with a gentle S-bend on the way
// back. "Right" and "left" below are always the driver's, looking along the
// direction of travel; every track is a loop turning right overall, so its
// inside is on the right and the inner wall is the right one.
class Ctrack_design
{
public:
    struct point
    {
        double x;  // mm
        double z;  // mm
    };

    // One piece of the centre line: a straight when turn_degrees is 0, else an
    // arc of radius_mm turning by turn_degrees (> 0 to the right).
    struct piece
    {
        double length_mm;  // a straight's; an arc's is set from its radius and turn
        double radius_mm;
        double turn_degrees;
        // Corridor half width at the end of the piece, mm, reached linearly
        // along it from the width at its start; 0 keeps that width.
        double end_half_width_mm = 0;
    };

    // A straight's length_mm that the constructor solves for so that the loop
    // closes: a layout has none or exactly two such straights, not parallel.
    static constexpr double closing = -1;

    // Everything that makes a track: the centre line from its origin, the
    // corridor's width there, and where the arch stands.
    struct layout
    {
        point origin;               // first point of the first piece, mm
        double heading_degrees;     // direction of travel there: 0 = +X, 90 = +Z
        double half_width_mm;       // corridor half width at the origin, mm
        std::vector<piece> pieces;  // ending at the origin, heading as it started
        // The arch stands over the centre-line point nearest this floor point,
        // which must lie on a straight along X or Z, mm.
        point arch_at{track_layout::arch.x, track_layout::start_z};
    };

    // A point sampled on the centre line, with the unit direction of travel.
    struct sample
    {
        point position;
        double dir_x;
        double dir_z;
        double progress_mm;    // arc length from the start of the first piece
        double half_width_mm;  // the corridor's half width there
    };

    // Where a floor point lies relative to the centre line.
    struct projection
    {
        double progress_mm;  // arc length of the nearest centre-line point
        double offset_mm;    // signed distance from it, > 0 to the right
    };

    // An axis-aligned box in world coordinates, mm.
    struct box
    {
        double min_x, min_y, min_z;
        double max_x, max_y, max_z;
    };

    // The default track, the one of sim.pk3.
    Ctrack_design();
    explicit Ctrack_design(const layout& l);
    // Any closed loop of pieces starting at origin, heading heading_degrees
    // (0 = +X, 90 = +Z), with the archive's walls and arch; for trying
    // layouts and for checking the queries on simple shapes.
    Ctrack_design(const std::vector<piece>& pieces, point origin, double heading_degrees,
                  double half_width_mm);

    // The default track's layout.
    static layout default_layout();

    const std::vector<piece>& pieces() const { return pieces_; }
    // First point of the first piece. For the default track: the beginning
    // of the long straight, 100 mm behind the start pose, driven towards -X.
    point origin() const { return origin_; }

    // The car's start pose: body origin on the centre line of the long
    // straight, which runs along z = start_z; heading -X.
    static constexpr double start_x = track_layout::start_x;
    static constexpr double start_z = track_layout::start_z;

    // Half the distance between the two walls' corridor faces at the origin, mm.
    double half_width() const { return half_width_; }
    // The corridor's half width at arc length s (taken modulo the length), mm.
    double half_width_at(double progress_mm) const { return at(progress_mm).half_width_mm; }
    // Widest and narrowest half width anywhere along the loop, mm.
    double max_half_width() const;
    double min_half_width() const;
    // Walls stand on the floor and reach this high, mm.
    double wall_height() const { return wall_height_; }
    // Walls are solid: the corridor face, a top and a back face this far out, mm.
    double wall_thickness() const { return wall_thickness_; }

    // Length of the closed centre line, mm.
    double length() const { return length_; }
    // Smallest arc radius of the centre line, mm.
    double min_radius() const;

    // Position and direction at arc length s (taken modulo the length).
    sample at(double progress_mm) const;

    // The centre line sampled at the start of every piece and, on arcs, at
    // least every max_step_degrees of turn. Closed: the last sample is not
    // repeated. Consecutive samples are joined by straight chords.
    const std::vector<sample>& samples() const { return samples_; }
    // The centre-line samples moved sideways by offset_mm (> 0 to the right).
    // On an arc this lands exactly on the concentric arc.
    std::vector<point> offset_line(double offset_mm) const;
    // The samples moved to one side (+1 right, -1 left) by the local half
    // width plus beyond_mm: the corridor face of a wall for 0, its back for
    // the wall's thickness.
    std::vector<point> wall_line(double side, double beyond_mm) const;
    // Corridor faces of the two walls, as closed polylines (last point not repeated).
    const std::vector<point>& inner_wall() const { return inner_wall_; }
    const std::vector<point>& outer_wall() const { return outer_wall_; }

    // Strictly between the two walls' corridor faces (as polylines, exactly as meshed).
    bool inside_corridor(double x, double z) const;
    // Nearest point of the exact centre line (arcs as arcs, not chords).
    projection project(double x, double z) const;
    double lateral_offset(double x, double z) const { return project(x, z).offset_mm; }
    double progress(double x, double z) const { return project(x, z).progress_mm; }
    // Distance to the nearer wall's corridor face; the car's clearance.
    double wall_clearance(double x, double z) const;

    // The arch over a straight (the long one for the default track): two
    // posts outside the walls joined by a top beam. Its overall box is the lap
    // gate.
    const std::vector<box>& arch_parts() const { return arch_parts_; }
    box arch_bounds() const;
    // The arch's centre on the centre line, mm.
    point arch_centre() const { return arch_centre_; }
    // The arch node's x, mm; every track of the catalogue puts its arch there
    // on the start straight, where the red line is painted too.
    static constexpr double arch_x = track_layout::arch.x;
    // The green start line, x in mm.
    static constexpr double green_line_x = track_layout::green_line.x;
    // Width of the green and red lines across the corridor (along x), mm.
    static constexpr double cross_line_width = 50;

    // The black centre line and the white line beside it: lateral offset of
    // the middle of each ribbon (> 0 to the right) and its width, mm.
    static constexpr double black_line_offset = 0;
    static constexpr double white_line_offset = 120;
    static constexpr double painted_line_width = 25;

    // Heights of the painted lines and of the green and red lines above the
    // floor, mm, whatever their nodes' y. With the cameras' near plane at
    // 1 mm and a 24-bit depth buffer, two planes h mm apart stop fighting over
    // their pixels up to about sqrt(h * 1 mm * 2^24) from the eye: 9 m for the
    // painted lines over the floor, 11.6 m for the green and red lines, and
    // 7 m where those cross the painted ones. The lines were 2 and 2.5 mm up,
    // 0.5 mm apart, and flickered. Nothing collides with them (node ID 0).
    static constexpr double painted_line_y = 5;
    static constexpr double cross_line_y = 8;

    // Largest turn between two samples of an arc, degrees.
    static constexpr double max_step_degrees = 3;

private:
    void add_piece(const piece& p);
    // Position and heading (radians) at the end of the pieces added so far.
    void walk(point& position, double& heading) const;
    // Solves the lengths of the two closing straights (piece indices).
    void close_loop(const std::vector<std::size_t>& closing_pieces);
    void finish(point arch_at);

    point origin_;
    double origin_heading_;  // radians; direction (cos, sin) in (x, z)
    double half_width_;
    double wall_height_;
    double wall_thickness_;
    double length_;
    std::vector<piece> pieces_;
    std::vector<sample> samples_;
    std::vector<point> inner_wall_;
    std::vector<point> outer_wall_;
    point arch_centre_;
    std::vector<box> arch_parts_;
};

#endif
