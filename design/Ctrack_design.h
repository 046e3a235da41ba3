#ifndef REDEZE_DESIGN_CTRACK_DESIGN_H
#define REDEZE_DESIGN_CTRACK_DESIGN_H

#include <vector>

#include "design/Cbox_tree.h"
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
// direction of travel. A loop turning right overall (its pieces turn +360
// degrees in all) has its inside on the right, and the inner wall is the
// right one; a loop turning left, the left one.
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
    // corridor's width there, and where the arch and the lines stand.
    struct layout
    {
        point origin;               // first point of the first piece, mm
        double heading_degrees;     // direction of travel there: 0 = +X, 90 = +Z
        double half_width_mm;       // corridor half width at the origin, mm
        std::vector<piece> pieces;  // ending at the origin, heading as it started
        // The arch, the green (start) line and the red (finish) line stand
        // across the centre line at its point nearest each of these floor
        // points, mm.
        point arch_at{track_layout::arch.x, track_layout::start_z};
        point start_line_at{track_layout::green_line.x, track_layout::start_z};
        point finish_line_at{track_layout::red_line.x, track_layout::start_z};
    };

    // The lengths (mm) the two closing straights of l need, in the order of
    // its pieces, so that the loop ends where it began; false when l has not
    // exactly two closing straights or they are parallel. The constructor
    // gives them these lengths, which may come out negative: a track's
    // checks refuse that (design/track_checks.h).
    static bool closing_lengths(const layout& l, double& first_mm, double& second_mm);

    // A point sampled on the centre line, with the unit direction of travel.
    struct sample
    {
        point position;
        double dir_x;
        double dir_z;
        double progress_mm;    // arc length from the start of the first piece
        double half_width_mm;  // the corridor's half width there
        // The direction of travel as an angle, radians: the origin's heading
        // less every turn since (a right turn lowers it); dir = (cos, sin).
        double heading_radians;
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

    // A box standing on the floor turned about Y: its floor corners are
    // centre + a * axis1 + b * axis2 for a in [min1, max1], b in [min2, max2].
    // The axes are perpendicular unit vectors, axis1 the one of the along-
    // and across-track directions nearer +X (turned to point into x >= 0) and
    // axis2 the other (into z >= 0): a box across a straight along X or Z is
    // then axis-aligned, with its extents on X and Z in that order.
    struct oriented_box
    {
        point centre;
        point axis1, axis2;
        double min1, max1, min2, max2;  // mm from the centre along each axis
        double min_y, max_y;            // mm
        // The floor corner at the low or high end of each axis.
        point corner(bool high1, bool high2) const;
        // The axis-aligned box around it.
        box bounds() const;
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
    // +1 for a loop that turns right overall, -1 for one that turns left: the
    // side of the centre line its inside is on.
    double turn_sign() const { return turn_sign_; }
    // Walls stand on the floor and reach this high, mm.
    double wall_height() const { return wall_height_; }
    // Walls are solid: the corridor face, a top and a back face this far out, mm.
    double wall_thickness() const { return wall_thickness_; }

    // Length of the closed centre line, mm.
    double length() const { return length_; }
    // Smallest arc radius of the centre line, mm.
    double min_radius() const;

    // Position and direction at arc length s (taken modulo the length): the
    // piece s lies on is found by bisection and s reached from where that
    // piece starts, which gives the bits of a walk along every piece from
    // the origin (the walk's state at each piece's start is kept).
    sample at(double progress_mm) const;
    // Where the last piece ends (progress is the loop's length): the origin
    // again, heading as it started, when the loop closes.
    sample loop_end() const;
    // The index in pieces() of the piece that arc length s (modulo the
    // length) lies on; the later piece where two meet.
    std::size_t piece_at(double progress_mm) const;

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
    // Corridor faces of the two walls, as closed polylines (last point not
    // repeated): the inner wall is on the loop's inside (turn_sign()).
    const std::vector<point>& inner_wall() const { return inner_wall_; }
    const std::vector<point>& outer_wall() const { return outer_wall_; }

    // Strictly between the two walls' corridor faces (as polylines, exactly as meshed).
    bool inside_corridor(double x, double z) const;
    // Nearest point of the exact centre line (arcs as arcs, not chords); of
    // two pieces equally near, the earlier. Looks only at the pieces whose
    // boxes are near (design/Cbox_tree.h).
    projection project(double x, double z) const;
    double lateral_offset(double x, double z) const { return project(x, z).offset_mm; }
    double progress(double x, double z) const { return project(x, z).progress_mm; }
    // Distance to the nearer wall's corridor face; the car's clearance.
    double wall_clearance(double x, double z) const;

    // The arch across the centre line (the long straight for the default
    // track): two posts outside the walls joined by a top beam, in this
    // order: the post on axis2's low side, the other post, the beam. Its
    // overall box is the lap gate.
    const std::vector<oriented_box>& arch_parts() const { return arch_parts_; }
    box arch_bounds() const;
    // The arch's centre on the centre line, mm.
    point arch_centre() const { return arch_centre_; }
    // The arch node's x, mm; every built-in track puts its arch there on the
    // start straight, where the red line is painted too.
    static constexpr double arch_x = track_layout::arch.x;
    // The green start line, x in mm.
    static constexpr double green_line_x = track_layout::green_line.x;
    // Width of the green and red lines along the track, mm.
    static constexpr double cross_line_width = 50;
    // The green (start) and the red (finish) line: flat strips from wall to
    // wall, cross_line_width along the track, centred on the centre line
    // (heights: the mesh's; min_y = max_y = 0).
    const oriented_box& start_line() const { return start_line_; }
    const oriented_box& finish_line() const { return finish_line_; }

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
    // The box across the centre line at its point nearest `at`: half_along
    // mm to either side of it along the track, and across it from across0 to
    // across1 mm on the box's axis that runs across (see oriented_box).
    oriented_box across_track(point at, double half_along, double across0, double across1, double y0,
                              double y1) const;
    void add_piece(const piece& p);
    // The state of the walk from the origin at each piece's start, and the
    // bounds that say which piece an arc length lies on.
    void index_pieces();
    // Gives the closing straights of l their lengths, and the loop its length.
    void close_loop(const layout& l);
    void finish(const layout& l);

    point origin_;
    double origin_heading_;  // radians; direction (cos, sin) in (x, z)
    double half_width_;
    double turn_sign_;
    double wall_height_;
    double wall_thickness_;
    double length_;
    std::vector<piece> pieces_;
    // Where each piece starts, as the walk along the pieces from the origin
    // reaches it: position, heading (radians), half width, arc length.
    struct piece_start
    {
        point position;
        double heading;
        double half_width_mm;
        double progress_mm;
    };
    std::vector<piece_start> starts_;
    // at_reach_[i]: the largest arc length that the walk puts on one of the
    // pieces 0 .. i (it stops at the first piece whose end is not behind
    // the arc length, as rounded in its own subtraction); non-decreasing,
    // so bisection finds the piece. piece_reach_ likewise for piece_at().
    std::vector<double> at_reach_;
    std::vector<double> piece_reach_;
    // The pieces' boxes for project(), the walls' segments' for the
    // corridor's queries.
    Cbox_tree piece_boxes_;
    Cbox_tree inner_boxes_;
    Cbox_tree outer_boxes_;
    std::vector<sample> samples_;
    std::vector<point> inner_wall_;
    std::vector<point> outer_wall_;
    point arch_centre_;
    std::vector<oriented_box> arch_parts_;
    oriented_box start_line_;
    oriented_box finish_line_;
};

#endif
