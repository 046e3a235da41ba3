// The scan's exact ranges: against hand-made walls whose answers are known,
// and beam by beam against the single rangefinder casts of the windowed
// program's own scene (the engine's collision manager over the grid
// selector) on every built-in track.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sensor/Creading_queue.h"
#include "sensor/Cscan_caster.h"
#include "sensor/Cscan_walls.h"
#include "sensor/track_triangles.h"
#include "session/Ctrack_cache.h"
#include "tests/support/headless_app.h"
#include "world/Ctrack.h"
#include "world/track_layout.h"

using namespace irr;

namespace
{
constexpr double pi = 3.14159265358979323846;

// The faces of a wall standing from y = 0 to y = 100 along the floor segment
// a -> b (x, z in mm), seen from the side where (b - a) x (p - a) > 0, as the
// track's meshes wind them: the engine sees a triangle from the side of
// (B - A) x (C - A).
void add_face(std::vector<core::triangle3df>& out, double ax, double az, double bx, double bz)
{
    const core::vector3df a0(ax, 0, az), a1(ax, 100, az), b0(bx, 0, bz), b1(bx, 100, bz);
    // (b0 - a0) x (a1 - a0) points to that side.
    out.push_back(core::triangle3df(a0, b0, a1));
    out.push_back(core::triangle3df(a1, b0, b1));
}

// A closed square room of side 2 * half about (cx, cz), its faces seen from inside.
std::vector<core::triangle3df> room(double cx, double cz, double half)
{
    std::vector<core::triangle3df> t;
    const double x0 = cx - half, x1 = cx + half, z0 = cz - half, z1 = cz + half;
    add_face(t, x0, z0, x1, z0);
    add_face(t, x1, z0, x1, z1);
    add_face(t, x1, z1, x0, z1);
    add_face(t, x0, z1, x0, z0);
    return t;
}

scan_description described(int beams, double fov_deg, double range_mm)
{
    scan_description d;
    d.beams = beams;
    d.fov_deg = fov_deg;
    d.range_mm = range_mm;
    return d;
}

sensor_pose at(double x, double z, double heading_deg, double y = 50)
{
    sensor_pose p;
    p.x_mm = x;
    p.z_mm = z;
    p.y_mm = y;
    p.heading_deg = heading_deg;
    return p;
}
}  // namespace

TEST(scan_walls, a_wall_cut_at_its_height_gives_its_floor_segment_seen_from_its_front)
{
    const std::vector<core::triangle3df> t = room(0, 0, 1000);
    const Cscan_walls walls(t, 50);
    // Each face's two triangles cut into the two halves of one segment.
    ASSERT_EQ(walls.segments().size(), 4u);
    for (const Cscan_walls::segment& s : walls.segments())
    {
        // The room's centre is in front of every face.
        const double ex = s.bx - s.ax, ez = s.bz - s.az;
        EXPECT_GT(ex * (0 - s.az) - ez * (0 - s.ax), 0);
    }
    // Above the walls, at their very top and below the floor: nothing, the
    // top's corners only touching the plane.
    EXPECT_TRUE(Cscan_walls(t, 150).segments().empty());
    EXPECT_TRUE(Cscan_walls(t, -1).segments().empty());
}

TEST(scan_walls, the_winding_of_the_built_tracks_faces_the_corridor)
{
    std::string error;
    const std::shared_ptr<const Ctrack> track = Ctrack_cache::process().track(built_archive(), error);
    ASSERT_TRUE(track) << error;
    const Cscan_walls walls(hit_triangles(*track), 35);
    // From the start pose, on the long straight: the segments across x =
    // start_x within the corridor's width all face the car (the corridor
    // faces of both walls), those a wall's thickness further out turn their
    // backs to it.
    int facing = 0, total = 0;
    for (const Cscan_walls::segment& s : walls.segments())
    {
        const double x = track_layout::start_x, z = track_layout::start_z;
        if ((s.ax - x) * (s.bx - x) > 0 || s.ax == s.bx)
            continue;
        const double at_z = s.az + (x - s.ax) / (s.bx - s.ax) * (s.bz - s.az);
        if (std::fabs(at_z - z) > 900)
            continue;
        const double ex = s.bx - s.ax, ez = s.bz - s.az;
        facing += ex * (z - s.az) - ez * (x - s.ax) > 0;
        ++total;
    }
    EXPECT_EQ(total, 4);
    EXPECT_EQ(facing * 2, total);
}

TEST(scan_caster, ranges_in_a_square_room_are_the_distances_to_its_walls)
{
    const Cscan_walls walls(room(0, 0, 1000), 50);
    Cscan_caster caster(described(360, 360, 5000));
    std::vector<float> ranges(caster.beams());
    // Off centre and turned, so that no beam runs along a diagonal exactly.
    const double x = 200, z = -300, heading = 17;
    caster.cast(walls, at(x, z, heading), nullptr, ranges.data());
    for (int i = 0; i < caster.beams(); ++i)
    {
        // The beam's world direction: a beam angle to the right lowers the heading.
        const double h = (heading)*pi / 180 - caster.beam_angle(i);
        const double dx = -std::cos(h), dz = -std::sin(h);
        double expected = 1e300;
        if (dx > 0)
            expected = std::min(expected, (1000 - x) / dx);
        if (dx < 0)
            expected = std::min(expected, (-1000 - x) / dx);
        if (dz > 0)
            expected = std::min(expected, (1000 - z) / dz);
        if (dz < 0)
            expected = std::min(expected, (-1000 - z) / dz);
        EXPECT_NEAR(ranges[i], expected, 1e-3) << "beam " << i;
    }
}

TEST(scan_caster, the_first_and_last_beams_bound_the_field_of_view)
{
    struct case_
    {
        int beams;
        double fov_deg;
        double first_deg, last_deg;
    };
    const case_ cases[] = {
        {1080, 270, -135, 135},
        {3, 90, -45, 45},
        {4, 360, -180, 90},  // a full circle does not repeat its first beam
    };
    for (const case_& c : cases)
    {
        Cscan_caster caster(described(c.beams, c.fov_deg, 1000));
        EXPECT_NEAR(caster.beam_angle(0) * 180 / pi, c.first_deg, 1e-9);
        EXPECT_NEAR(caster.beam_angle(c.beams - 1) * 180 / pi, c.last_deg, 1e-9);
    }
}

TEST(scan_caster, beams_see_no_echo_beyond_the_range_nor_from_a_wall_seen_from_behind)
{
    // One wall, 1000 mm ahead of a sensor heading -X at the origin, facing it.
    std::vector<core::triangle3df> t;
    add_face(t, -1000, 500, -1000, -500);
    const Cscan_walls facing(t, 50);
    Cscan_caster near(described(3, 20, 1500)), short_range(described(3, 20, 999));
    float r[3];
    near.cast(facing, at(0, 0, 0), nullptr, r);
    EXPECT_NEAR(r[1], 1000, 1e-9);
    EXPECT_NEAR(r[0], 1000 / std::cos(10 * pi / 180), 1e-4);  // as a float
    short_range.cast(facing, at(0, 0, 0), nullptr, r);
    EXPECT_EQ(r[1], 0.f);
    // Turned round, the car sees the wall's back: no echo.
    std::vector<core::triangle3df> back;
    add_face(back, -1000, -500, -1000, 500);
    near.cast(Cscan_walls(back, 50), at(0, 0, 0), nullptr, r);
    EXPECT_EQ(r[1], 0.f);
}

TEST(scan_caster, another_car_is_seen_as_its_body_box_in_front_of_the_walls)
{
    const Cscan_walls walls(room(0, 0, 3000), 25);
    // A car 1000 mm ahead of a sensor at the origin heading -X, turned 90
    // degrees: its 90 mm side is towards the sensor... its body's box.
    core::matrix4 body;
    body.setRotationDegrees(core::vector3df(0, 90, 180));
    body.setTranslation(core::vector3df(-1000, 25, 0));
    const std::vector<lidar_obstacle> cars{body_obstacle(body)};
    Cscan_caster caster(described(3, 2, 5000));
    float r[3];
    caster.cast(walls, at(0, 0, 0, 25), &cars, r);
    // Turned 90 degrees its length lies across the beam: the near face is
    // half its width (45 mm) before its centre.
    EXPECT_NEAR(r[1], 1000 - car_body_width / 2, 1e-4);
    // Above the body (it is 36 mm high about 25): the wall behind it.
    caster.cast(Cscan_walls(room(0, 0, 3000), 50), at(0, 0, 0, 50), &cars, r);
    EXPECT_NEAR(r[1], 3000, 1e-6);
}

// How far point lies from the nearest edge of t, mm.
double edge_distance(const core::triangle3df& t, const core::vector3df& point)
{
    const core::vector3df corners[3] = {t.pointA, t.pointB, t.pointC};
    double nearest = 1e300;
    for (int k = 0; k < 3; ++k)
    {
        const core::line3df edge(corners[k], corners[(k + 1) % 3]);
        nearest = std::min(nearest, double(edge.getClosestPoint(point).getDistanceFrom(point)));
    }
    return nearest;
}

// Beam by beam against the engine's cast from the same point in the same
// direction, on each built-in track: poses along the centre line, off it by
// up to half the corridor, heading anywhere.
class scan_against_rangefinder : public ::testing::TestWithParam<std::string>
{
};

TEST_P(scan_against_rangefinder, every_beam_agrees_with_a_single_beam_cast)
{
    const std::string archive = GetParam() == "default"
                                    ? built_archive()
                                    : std::string(REDEZE_BUILD_DIR) + "/tracks/" + GetParam() + ".pk3";
    std::string error;
    const std::shared_ptr<const Ctrack> track = Ctrack_cache::process().track(archive, error);
    ASSERT_TRUE(track) << error;
    ASSERT_TRUE(track->centre_line().line);
    Cheadless_app headless(archive);
    ASSERT_TRUE(headless.start_quietly());
    // One frame places the nodes (their absolute transformations are
    // computed as the scene is drawn).
    ASSERT_TRUE(headless.step_at(16));
    Capp& app = *headless.app;

    // The rangefinders' height (the front lidar, 10 mm above the body
    // origin) and their beam length.
    const double height = track_layout::start_y + 10;
    const Cscan_walls walls(hit_triangles(*track), height);
    scan_description d = described(1080, 270, track_layout::beam_length);
    Cscan_caster caster(d);
    std::vector<float> ranges(caster.beams());
    const Ccentre_line& line = *track->centre_line().line;
    std::mt19937 draw(7);
    std::uniform_real_distribution<double> unit(0, 1);
    double worst = 0;
    int hits = 0, misses = 0, grazing = 0;
    for (int pose = 0; pose < 40; ++pose)
    {
        const Ccentre_line::point& p = line.points()[draw() % line.points().size()];
        const double side = (unit(draw) - 0.5) * p.half_width;
        const double angle = unit(draw) * 2 * pi;
        const sensor_pose origin =
            at(p.x + side * std::cos(angle), p.z + side * std::sin(angle), unit(draw) * 360 - 180, height);
        caster.cast(walls, origin, nullptr, ranges.data());
        for (int i = 0; i < caster.beams(); ++i)
        {
            const double h = origin.heading_deg * pi / 180 - caster.beam_angle(i);
            const core::vector3df start(origin.x_mm, height, origin.z_mm);
            const core::vector3df end = start + core::vector3df(-std::cos(h), 0, -std::sin(h)) *
                                                    static_cast<f32>(track_layout::beam_length);
            core::vector3df point;
            core::triangle3df triangle;
            const scene::ISceneNode* node = app.collision_manager->getSceneNodeAndCollisionPointFromRay(
                core::line3df(start, end), point, triangle,
                track_layout::walls_mask | track_layout::arch_mask, nullptr, false);
            if (!node)
            {
                ++misses;
                EXPECT_EQ(ranges[i], 0.f) << "pose " << pose << " beam " << i;
                continue;
            }
            ++hits;
            const double engine = point.getDistanceFrom(start);
            const double difference = std::fabs(engine - ranges[i]);
            // A beam that passes a wall's corner within a hair's breadth: the
            // engine's float tests take a hit up to a little beyond a
            // triangle's edge, the scan's exact test may pass it by.
            if (difference > 0.05 && ranges[i] > engine && edge_distance(triangle, point) < 0.05)
            {
                ++grazing;
                continue;
            }
            worst = std::max(worst, difference);
            ASSERT_NEAR(ranges[i], engine, 0.05) << "pose " << pose << " beam " << i;
        }
    }
    std::cout << GetParam() << ": " << hits << " beams hit, " << misses << " missed, largest difference "
              << worst << " mm; " << grazing << " grazed a corner\n";
    EXPECT_GT(hits, 1000);
    EXPECT_LE(grazing * 1000, hits);
}

INSTANTIATE_TEST_SUITE_P(built_tracks, scan_against_rangefinder,
                         ::testing::Values("default", "technical", "fast", "narrows"));

namespace
{
track_layout::car_pose car_at(float x, float z, float heading)
{
    return track_layout::car_pose{x, z, heading};
}
}  // namespace

TEST(scan_sample, a_sweep_casts_each_beam_from_the_pose_of_its_own_time)
{
    std::string error;
    const std::shared_ptr<const Ctrack> track = Ctrack_cache::process().track(built_archive(), error);
    ASSERT_TRUE(track) << error;
    const Cscan_walls walls(hit_triangles(*track), 35);
    struct case_
    {
        double sweep_ms;
        float dx, dz, turn;  // how far the car goes between the two frames, mm and degrees
    };
    const case_ cases[] = {{16, -200, 0, 0}, {16, -150, 40, 8}, {40, -300, -60, -15}, {5, 0, 0, 30}};
    for (const case_& c : cases)
    {
        scan_description d = described(1080, 270, 10000);
        d.sweep_ms = c.sweep_ms;
        d.basics.mount.forward_mm = 160;
        d.basics.mount.up_mm = 10;
        Cscan_caster sweep(d), still(d);
        const timed_pose poses[2] = {{984, car_at(8600, -5000, 0)},
                                     {1000, car_at(8600 + c.dx, -5000 + c.dz, c.turn)}};
        sensor_random random = seeded_random(3);
        std::vector<float> ranges(1080), alone(1080);
        sweep.sample(walls, poses, 2, 1000, 25, nullptr, random, ranges.data());
        for (int i = 0; i < 1080; i += 7)
        {
            // The beam's time and the sensor's pose then, linear between the
            // sensor's poses at the two frames; a scan from that one pose.
            const double t = 1000 - c.sweep_ms * (1 - i / 1079.0);
            const double w = std::max(0.0, (t - 984) / 16);
            const sensor_pose a = mounted_pose(poses[0].pose, 25, d.basics.mount);
            const sensor_pose b = mounted_pose(poses[1].pose, 25, d.basics.mount);
            sensor_pose own = a;
            own.x_mm += w * (b.x_mm - a.x_mm);
            own.z_mm += w * (b.z_mm - a.z_mm);
            own.heading_deg += w * (b.heading_deg - a.heading_deg);
            still.cast(walls, own, nullptr, alone.data());
            EXPECT_NEAR(ranges[i], alone[i], 1e-3) << "sweep " << c.sweep_ms << " beam " << i;
        }
    }
}

TEST(scan_sample, angle_noise_turns_each_beam_and_the_range_is_the_one_along_it)
{
    // In a square room every direction's range is known; the beams' errors
    // are the generator's first normals, in beam order.
    const Cscan_walls walls(room(0, 0, 1000), 50);
    scan_description d = described(90, 360, 5000);
    d.angle_noise_sd_deg = 0.5;
    Cscan_caster caster(d);
    const timed_pose pose[1] = {{0, car_at(0, 0, 10)}};
    sensor_random random = seeded_random(11), replay = seeded_random(11);
    std::vector<float> ranges(90);
    caster.sample(walls, pose, 1, 0, 25, nullptr, random, ranges.data());
    for (int i = 0; i < 90; ++i)
    {
        const double error = 0.5 * pi / 180 * next_normal(replay);
        const double h = 10 * pi / 180 - (caster.beam_angle(i) + error);
        const double dx = -std::cos(h), dz = -std::sin(h);
        const double expected = std::min(std::fabs(1000 / dx), std::fabs(1000 / dz));
        EXPECT_NEAR(ranges[i], expected, 1e-3) << "beam " << i;
    }
}

TEST(scan_sample, range_noise_and_dropouts_follow_their_description_and_the_seed)
{
    std::vector<core::triangle3df> t;
    add_face(t, -1000, 100000, -1000, -100000);  // a wall 1000 mm ahead, wide enough for every beam
    const Cscan_walls walls(t, 50);
    scan_description d = described(2000, 60, 5000);
    d.range_noise_sd_mm = 20;
    d.dropout = 0.25;
    Cscan_caster caster(d), exact(described(2000, 60, 5000));
    const timed_pose pose[1] = {{0, car_at(0, 0, 0)}};
    std::vector<float> ranges(2000), truth(2000), again(2000), other(2000);
    exact.cast(walls, mounted_pose(pose[0].pose, 25, d.basics.mount), nullptr, truth.data());
    sensor_random a = seeded_random(5), b = seeded_random(5), c = seeded_random(6);
    caster.sample(walls, pose, 1, 0, 25, nullptr, a, ranges.data());
    caster.sample(walls, pose, 1, 0, 25, nullptr, b, again.data());
    caster.sample(walls, pose, 1, 0, 25, nullptr, c, other.data());
    EXPECT_EQ(ranges, again);
    EXPECT_NE(ranges, other);
    int dropped = 0;
    double sum = 0, squares = 0;
    for (int i = 0; i < 2000; ++i)
    {
        if (ranges[i] == 0)
        {
            ++dropped;
            continue;
        }
        const double e = ranges[i] - truth[i];
        sum += e;
        squares += e * e;
    }
    const int kept = 2000 - dropped;
    EXPECT_NEAR(dropped / 2000.0, 0.25, 0.03);
    EXPECT_NEAR(sum / kept, 0, 3 * 20 / std::sqrt(kept));
    EXPECT_NEAR(std::sqrt(squares / kept), 20, 1.5);
}

TEST(scan_sample, a_delayed_reading_is_the_scan_of_its_own_sample_time)
{
    // A 20 Hz scan 30 ms late at 16 ms frames, on a car driving down the
    // start straight at 2 m/s: what the autopilot holds at each frame is the
    // scan of the frame its sample time names, not of the frame it arrives in.
    std::string error;
    const std::shared_ptr<const Ctrack> track = Ctrack_cache::process().track(built_archive(), error);
    ASSERT_TRUE(track) << error;
    const Cscan_walls walls(hit_triangles(*track), 35);
    scan_description d = described(270, 270, 10000);
    d.basics.rate_hz = 20;
    d.basics.delay_ms = 30;
    d.basics.mount.forward_mm = 160;
    d.basics.mount.up_mm = 10;
    Cscan_caster caster(d), check(d);
    const sensor_clock clock = clock_of(d.basics.rate_hz, d.basics.delay_ms);
    scan_reading blank;
    blank.ranges_mm.resize(caster.beams());
    Creading_queue<scan_reading> queue(clock, readings_in_flight(clock, 16000), blank);
    auto pose_at_us = [](std::uint64_t us)
    {
        return car_at(8600.f - 0.002f * us, -5000, 0);
    };
    std::vector<float> expected(caster.beams());
    std::uint64_t previous = 0, last_seen = ~0ull;
    int handed = 0;
    for (std::uint64_t f = 0; f <= 1000000; f += 16000)
    {
        if (takes_sample(clock, f, previous, f == 0))
        {
            scan_reading& r = queue.next_slot();
            r.sample_us = f;
            caster.cast(walls, mounted_pose(pose_at_us(f), 25, d.basics.mount), nullptr, r.ranges_mm.data());
            queue.push(f);
        }
        queue.deliver(f);
        previous = f;
        const scan_reading* latest = queue.latest();
        if (!latest || latest->sample_us == last_seen)
            continue;
        last_seen = latest->sample_us;
        ++handed;
        EXPECT_EQ(latest->sample_us, queue.latest_sample_us());
        EXPECT_GE(f, latest->sample_us + 30000);
        EXPECT_LT(f, latest->sample_us + 30000 + 16000);
        check.cast(walls, mounted_pose(pose_at_us(latest->sample_us), 25, d.basics.mount), nullptr,
                   expected.data());
        EXPECT_EQ(latest->ranges_mm, expected)
            << "sampled at " << latest->sample_us << ", handed over at " << f;
    }
    EXPECT_EQ(handed, 20);  // 20 Hz for a second
}
