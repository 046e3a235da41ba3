#ifndef REDEZE_SENSOR_CSCAN_CASTER_H
#define REDEZE_SENSOR_CSCAN_CASTER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sensor/Cscan_walls.h"
#include "sensor/sensor_description.h"
#include "sensor/sensor_pose.h"
#include "sensor/sensor_random.h"
#include "sim/lidar_obstacle.h"

// A scan's reading: the time of the frame it was taken at (sensor_timing.h)
// and each beam's range in beam order, mm; 0 for no echo.
struct scan_reading
{
    std::uint64_t sample_us = 0;
    std::vector<float> ranges_mm;
};

// A scan's exact ranges against the walls cut at its height (Cscan_walls)
// and other cars' bodies (sim/lidar_obstacle.h boxes, cut at the same
// height), without marching on a raster.
//
// How: rather than walking each beam through the walls, every segment within
// range that faces the sensor is visited once; the beams that can meet it
// are those whose angle lies between its two ends' angles (found with a
// polynomial atan2 that errs by less than 2e-5 rad, widened by 1e-4 rad: a
// candidate, not a result), and each of those beams is tested against it
// exactly (the crossing of the beam's line with the segment's, in double).
// Each beam keeps its nearest crossing. A segment seen from behind (the
// inside of a wall) is skipped: from outside the walls the first face a
// beam meets is always a front face, so this changes nothing there; a sensor
// inside a wall sees out through it.
//
// Cost: for each segment within range, a few dozen operations; for each beam,
// one short test per front face whose angle span holds it (two to four on the
// built-in tracks). So it grows with the segments within range (the cells
// farther than the range are skipped whole) and with beams times the number
// of wall faces a beam's line crosses, not with the range itself.
//
// Holds the beams' directions and a per-scan scratch array: one caster per
// sensor, used by one thread at a time.
class Cscan_caster
{
public:
    explicit Cscan_caster(const scan_description& description);

    int beams() const { return static_cast<int>(forward.size()); }
    // Beam i's angle from the sensor's forward, radians, > 0 to the right.
    double beam_angle(int i) const { return first_angle + i * step; }

    // The exact ranges from pose (its height must be the walls'; the pose's
    // pitch is not used), nearest wall or car along each beam within the
    // description's range, mm; 0 for no echo. cars may be null.
    void cast(const Cscan_walls& walls, const sensor_pose& pose, const std::vector<lidar_obstacle>* cars,
              float* ranges);

    // A whole sample of the sensor at time_ms: every beam cast from the pose
    // of the car at its own time (the sweep: beam i at time_ms - sweep_ms * (1
    // - i / (n - 1)), interpolated among poses, sensor_pose.h), with the
    // description's angle noise, range noise and dropouts drawn from random.
    // The sensor's pose at a beam's time is linear in time (x, z, heading)
    // between its poses at the two car poses around it. The sweep's beams
    // are grouped in chunks of 64, each visited with a margin for its poses'
    // spread: exact, and dearer than a scan from one pose.
    void sample(const Cscan_walls& walls, const timed_pose* poses, std::size_t pose_count, double time_ms,
                double body_height_mm, const std::vector<lidar_obstacle>* cars, sensor_random& random,
                float* ranges);

private:
    struct chunk;
    // The beams of c whose angles lie in [lo, hi] (rad, from the sensor's
    // forward), as up to three index ranges (the span may wrap behind).
    int beam_ranges(double lo, double hi, const chunk& c, int (&out)[3][2]) const;
    // Whether every beam that could reach the cell has already met a wall
    // nearer than any point of it.
    bool hidden(const Cscan_walls::cell& cell, const chunk& c) const;
    void visit(const Cscan_walls::segment& s, const chunk& c);
    void visit_chunk(const Cscan_walls& walls, const chunk& c,
                     const std::vector<Cscan_walls::segment>& extra);
    void add_cars(const std::vector<lidar_obstacle>* cars, double height_mm);
    void finish(float* ranges) const;

    scan_description description;
    double first_angle = 0;  // rad
    double step = 0;         // rad between beams
    // Nominal beam directions in the sensor's frame: forward and right parts.
    std::vector<double> forward, right;
    // Per scan: each beam's direction and origin offset in its chunk's frame
    // (when they differ from the nominal), and its best inverse range, 1/mm.
    std::vector<double> beam_forward, beam_right, offset_forward, offset_right;
    std::vector<double> jitter;  // each beam's direction error, rad
    std::vector<sensor_pose> sensor_poses;
    std::vector<double> best;
    std::vector<Cscan_walls::segment> car_segments;
};

// The four sides of an upright box (a car's body) cut at height_mm, as
// Cscan_walls segments seen from outside; none when the plane misses it.
void append_box_segments(const lidar_obstacle& box, double height_mm, std::vector<Cscan_walls::segment>& out);

#endif
