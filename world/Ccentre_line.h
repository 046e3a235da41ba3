#ifndef REDEZE_WORLD_CCENTRE_LINE_H
#define REDEZE_WORLD_CCENTRE_LINE_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A track's centre line as its archive member "centre_line.txt" describes it:
// a closed polyline on the floor plane of the world frame (x, z in mm; the
// engine's frame is left-handed, so a car heading -X has +Z on its right),
// listed in the driving direction from the start line, with the corridor's
// half width. Plain doubles, no engine types: centre_line_from_engine.h
// reads the member through the engine's file system.
//
// The text format, line by line ('\n' or "\r\n"; blank lines and lines whose
// first non-blank character is '#' are skipped anywhere; fields are separated
// by spaces or tabs):
//     redeze-centre-line 1
//     name <[a-z0-9_-]+>
//     half_width_mm <number > 0>
//     points <N, 3 <= N <= 100000>
//     <x> <z> [<half_width>]          N lines, mm; 0 < half_width <= half_width_mm
//     end
// Numbers are [+-]digits[.digits][(e|E)[+-]digits] (or .digits), parsed in
// the C locale; this reader also refuses magnitudes over max_coordinate so
// that squared distances stay finite. Consecutive points differ, the last
// one included (it joins the first).
class Ccentre_line
{
public:
    // A point of the polyline: world floor plane, mm; the corridor's local
    // half width there, mm (half_width() where the file gives none).
    struct point
    {
        double x;
        double z;
        double half_width;
    };

    // Where a floor point lies relative to the line.
    struct projection
    {
        double progress;      // mm along the line from the start to the nearest point, in [0, length())
        double offset;        // mm from that point, > 0 on the driver's right
        double half_width;    // corridor's local half width there, mm (linear between points)
        double distance;      // mm from the nearest point, |offset|
        std::size_t segment;  // the nearest point lies on points()[segment] -> points()[segment + 1 (mod N)]
    };

    static constexpr std::size_t max_bytes = 4u << 20;
    static constexpr std::size_t min_points = 3;
    static constexpr std::size_t max_points = 100000;
    // Largest magnitude of a coordinate or half width this reader accepts, mm (1000 km).
    static constexpr double max_coordinate = 1e9;

    // The line in text (at most max_bytes, read only within the view), or no
    // line and a one-line error "centre_line.txt line L: what" in error.
    static std::optional<Ccentre_line> parse(std::string_view text, std::string& error);

    // The track's name from the file.
    const std::string& name() const { return name_; }
    // The corridor's nominal (largest) half width, mm.
    double half_width() const { return half_width_; }
    // Length of the closed polyline, mm.
    double length() const { return length_; }
    // The points in the driving direction, world floor plane, mm.
    const std::vector<point>& points() const { return points_; }
    // Progress at points()[i], mm: the polyline's length from points()[0].
    double progress_at(std::size_t i) const { return start_[i]; }

    // Nearest point of the whole line to (x, z) (world floor plane, mm); of
    // equally near ones, the first in the list of segments.
    projection project(double x, double z) const;
    // Nearest point to (x, z) (world floor plane, mm) among the segments
    // that come within reach mm of from.progress along the line, either way
    // (from.segment always counts); of equally near ones, from.segment's,
    // then the first found going forwards, then going backwards.
    projection project_near(double x, double z, const projection& from, double reach) const;

    // Nearest point of segment i (points()[i] -> points()[i + 1 (mod N)],
    // i < N) to (x, z) (world floor plane, mm).
    projection on_segment(double x, double z, std::size_t i) const;

private:
    // The nearest point of a segment: t along it in [0, 1], and the point, mm.
    struct foot
    {
        double t;
        double x;
        double z;
    };

    Ccentre_line() = default;
    void finish();
    foot foot_on(double x, double z, std::size_t i) const;
    projection finish_projection(double x, double z, std::size_t i, const foot& f) const;

    // A segment's middle and half length, mm: no point of it lies farther
    // from the middle (project_near's first look).
    struct segment_bound
    {
        double x;
        double z;
        double half_length;
    };

    std::string name_;
    double half_width_ = 0;
    double length_ = 0;
    double last_progress_ = 0;  // the largest progress below length_, mm
    double size_ = 0;           // the largest magnitude of a point's coordinates, mm
    std::vector<point> points_;
    std::vector<double> start_;          // progress at each point, mm
    std::vector<segment_bound> bounds_;  // per segment
};

#endif
