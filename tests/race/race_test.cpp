#include "race/Crace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/Capp.h"
#include "judge/race_rule.h"
#include "sim/Clidar_animator.h"
#include "tests/support/headless_app.h"
#include "tests/support/sha256.h"
#include "tests/support/temp_dir.h"
#include "world/car_contact.h"

using track_layout::car_pose;

namespace
{
session_options car_options(const Ctemp_dir& folder, int car, session_driver driver = session_driver::caller)
{
    session_options options;
    options.archive = built_archive();
    options.driver = driver;
    options.telemetry = folder.path() + "/telemetry" + std::to_string(car) + ".csv";
    options.trace = folder.path() + "/trace" + std::to_string(car) + ".csv";
    options.console = false;
    return options;
}

// A race of caller-driven cars standing where the test puts them.
race_options placed(const Ctemp_dir& folder, const std::vector<car_pose>& poses,
                    car_contact_mode contact = car_contact_mode::solid)
{
    race_options race;
    race.grid = false;
    race.contact = contact;
    for (std::size_t i = 0; i < poses.size(); ++i)
    {
        race.cars.push_back(car_options(folder, static_cast<int>(i + 1)));
        race.cars.back().start = poses[i];
    }
    return race;
}

// Noise off, so that a reading is the beam's range itself.
void quiet_lidars(Crace& race)
{
    for (std::size_t i = 0; i < race.cars(); ++i)
    {
        car_description quiet = race.car(i).model()->description;
        for (rangefinder_description& lidar : quiet.rangefinders)
            lidar.noise_stddev_mm = 0;
        race.car(i).set_car(quiet);
    }
}

// The first frame's lidars cast from the nodes as created, the second's
// from the start poses.
void two_frames(Crace& race)
{
    ASSERT_TRUE(race.step()) << race.error();
    ASSERT_TRUE(race.step()) << race.error();
}

TEST(Race, OneCarRaceIsTheGoldenRun)
{
    Ctemp_dir folder;
    race_options options;
    options.cars.push_back(car_options(folder, 1, session_driver::basic));
    options.laps = 5;
    Crace race(options);
    ASSERT_TRUE(race.start()) << race.error();
    run_limits limits;
    limits.laps = 5;
    std::optional<race_end> end;
    while (!(end = race_rule({{&race.state(0), false, race.standings().finished(0)}}, false, limits, 16)))
        ASSERT_TRUE(race.step()) << race.error();
    ASSERT_TRUE(race.finish()) << race.error();
    EXPECT_EQ(end->end, run_end::completed);
    EXPECT_EQ(race.state(0).frames, 1498u);
    EXPECT_EQ(sha256_hex(read_file_bytes(options.cars[0].telemetry)),
              "f640e7ac9d4c62f5d4b8b6ea28008d485f0251ba48596b3a52a29a9a4387f4a9");
    EXPECT_EQ(sha256_hex(read_file_bytes(options.cars[0].trace)),
              "c1df25050d058798226831b3b894e0d865857d7f2386f7fcc89240a41b847995");
}

// Car 1 at the start pose facing -X; its front lidar sits 160 mm ahead of
// the body origin, 35 mm above the floor, and looks straight ahead. A car
// parked ahead of it, its body origin `ahead` mm ahead of car 1's, `aside`
// mm to the side, turned by `heading` degrees: the front lidar sees its
// nearer face, the rear (115 mm behind its origin) or, turned across, a side
// (45 mm from it).
struct parked_ahead
{
    float ahead, aside, heading;
    float reading;  // mm; 0: no echo from the car (the wall's echo or none)
};

TEST(Race, TheFrontLidarSeesACarParkedAheadToTheMillimetre)
{
    const float x = track_layout::start_x, z = track_layout::start_z;
    Ctemp_dir folder;
    float alone = 0;
    {
        Crace race(placed(folder, {track_layout::start_pose}));
        ASSERT_TRUE(race.start()) << race.error();
        quiet_lidars(race);
        two_frames(race);
        alone = race.state(0).front;
    }
    const parked_ahead cases[] = {
        {500, 0, 0, 500 - 160 - 115},
        {1000, 0, 0, 1000 - 275},
        {3000, 0, 0, 3000 - 275},
        {5000, 0, 0, 5000 - 275},
        {1000, 44, 0, 1000 - 275},
        {1000, -44, 0, 1000 - 275},
        {1000, 46, 0, 0},
        {1000, 0, 90, 1000 - 160 - 45},
        {1000, 0, 180, 1000 - 275},
        {2000, 100, 90, 2000 - 160 - 45},
        {1000, 0, 45, 0},
    };
    for (const parked_ahead& c : cases)
    {
        Crace race(placed(folder, {track_layout::start_pose, {x - c.ahead, z + c.aside, c.heading}}));
        ASSERT_TRUE(race.start()) << race.error();
        quiet_lidars(race);
        two_frames(race);
        SCOPED_TRACE("ahead " + std::to_string(c.ahead) + " aside " + std::to_string(c.aside) + " turned " +
                     std::to_string(c.heading));
        if (c.heading == 45)
        {
            // Turned by 45 degrees, the body's long side (45 mm from its
            // origin) crosses the beam 45 * sqrt(2) mm before the origin.
            EXPECT_NEAR(race.state(0).front, 1000 - 160 - 45 * std::sqrt(2.f), 0.5);
        }
        else if (c.reading > 0)
            EXPECT_NEAR(race.state(0).front, c.reading, 0.5);
        else
            EXPECT_EQ(race.state(0).front, alone);
        // The top lidar sees only the arch.
        EXPECT_EQ(race.state(0).top, 0.f);
    }
}

// Car 1's "Left" lidar sits at its front right corner (160 mm ahead, 50 mm
// right of the body origin) and looks 45 degrees to the left, "Right" the
// other way round. A car beside car 1, `aside` mm from it to the left
// (< 0) or right, parallel to it and `ahead` mm ahead: the beam crosses its
// near side (45 mm from its origin) (|aside| - 45 + 50) mm across from the
// lidar, at sqrt(2) times that along the beam.
TEST(Race, TheSideLidarsSeeACarBeside)
{
    const float x = track_layout::start_x, z = track_layout::start_z;
    Ctemp_dir folder;
    struct beside
    {
        float aside;
        float ahead;
    };
    const beside cases[] = {{-200, 365}, {-300, 465}, {-600, 760}, {200, 365}, {400, 565}};
    for (const beside& c : cases)
    {
        Crace race(placed(folder, {track_layout::start_pose, {x - c.ahead, z + c.aside, 0}}));
        ASSERT_TRUE(race.start()) << race.error();
        quiet_lidars(race);
        two_frames(race);
        SCOPED_TRACE("aside " + std::to_string(c.aside));
        const float across = std::fabs(c.aside) - 45 + 50;
        const float reading = c.aside < 0 ? race.state(0).left : race.state(0).right;
        EXPECT_NEAR(reading, across * std::sqrt(2.f), 0.5);
    }
}

TEST(Race, GhostCarsAreNotSeen)
{
    const float x = track_layout::start_x, z = track_layout::start_z;
    Ctemp_dir folder;
    Crace alone(placed(folder, {track_layout::start_pose}));
    ASSERT_TRUE(alone.start()) << alone.error();
    two_frames(alone);
    Crace ghosts(placed(folder, {track_layout::start_pose, {x - 1000, z, 0}}, car_contact_mode::ghost));
    ASSERT_TRUE(ghosts.start()) << ghosts.error();
    two_frames(ghosts);
    EXPECT_EQ(ghosts.state(0).front, alone.state(0).front);
    EXPECT_EQ(ghosts.state(0).left, alone.state(0).left);
    EXPECT_EQ(ghosts.state(0).right, alone.state(0).right);
}

// Car 1 drives at full throttle towards car 2, which stands 600 mm ahead
// (origin to origin: 352 mm between their outlines).
const float gap_start = 600;
std::vector<car_pose> rear_end_poses()
{
    return {track_layout::start_pose, {track_layout::start_x - gap_start, track_layout::start_z, 0}};
}
const std::vector<Crace::commands> full_throttle_into_car_2 = {{0.f, 1.f}, {0.f, 0.f}};

TEST(Race, SolidCarsAreHeldAndNeverOverlap)
{
    Ctemp_dir folder;
    Crace race(placed(folder, rear_end_poses()));
    ASSERT_TRUE(race.start()) << race.error();
    bool held = false;
    for (int frame = 0; frame < 60; ++frame)
    {
        const frame_record before = race.state(0);
        ASSERT_TRUE(race.step(full_throttle_into_car_2)) << race.error();
        EXPECT_FALSE(car_contact::touch(race.car(0).footprint(), race.car(1).footprint()))
            << "frame " << frame;
        EXPECT_EQ(race.state(1).x, track_layout::start_x - gap_start);
        if (race.cars_touched())
        {
            // Held where the previous frame left it, stopped.
            held = true;
            EXPECT_EQ(race.state(0).x, before.x);
            EXPECT_EQ(race.state(0).speed, 0.f);
        }
    }
    EXPECT_TRUE(held);
    // Nose to tail, a few millimetres apart: no frame's way took car 1 into car 2.
    const float between = race.state(0).x - race.state(1).x - 2 * 124;
    EXPECT_GT(between, 0.f);
    EXPECT_LT(between, 10.f);
    // One episode (the cars touched in consecutive frames), car 1 behind.
    ASSERT_EQ(race.contacts().size(), 1u);
    EXPECT_EQ(race.contacts()[0].first.behind, 0u);
    EXPECT_EQ(race.result(0).car_contacts, 1u);
    EXPECT_EQ(race.result(0).car_contacts_behind, 1u);
    EXPECT_EQ(race.result(1).car_contacts, 1u);
    EXPECT_EQ(race.result(1).car_contacts_behind, 0u);
}

TEST(Race, GhostCarsDriveThroughEachOtherAsAlone)
{
    Ctemp_dir folder;
    race_options ghosts = placed(folder, rear_end_poses(), car_contact_mode::ghost);
    {
        Crace race(ghosts);
        ASSERT_TRUE(race.start()) << race.error();
        for (int frame = 0; frame < 60; ++frame)
            ASSERT_TRUE(race.step(full_throttle_into_car_2)) << race.error();
        EXPECT_TRUE(race.contacts().empty());
        EXPECT_LT(race.state(0).x, race.state(1).x);  // through and past
        ASSERT_TRUE(race.finish()) << race.error();
    }
    race_options alone = placed(folder, {track_layout::start_pose});
    alone.cars[0].telemetry = folder.path() + "/alone.csv";
    alone.cars[0].trace = folder.path() + "/alone_trace.csv";
    {
        Crace race(alone);
        ASSERT_TRUE(race.start()) << race.error();
        for (int frame = 0; frame < 60; ++frame)
            ASSERT_TRUE(race.step(full_throttle_into_car_2)) << race.error();
        ASSERT_TRUE(race.finish()) << race.error();
    }
    EXPECT_EQ(read_file_bytes(ghosts.cars[0].telemetry), read_file_bytes(alone.cars[0].telemetry));
    EXPECT_EQ(read_file_bytes(ghosts.cars[0].trace), read_file_bytes(alone.cars[0].trace));
}

TEST(Race, StopEndsTheRaceAtTheFirstCarContact)
{
    Ctemp_dir folder;
    Crace race(placed(folder, rear_end_poses(), car_contact_mode::stop));
    ASSERT_TRUE(race.start()) << race.error();
    const run_limits limits;
    std::optional<race_end> end;
    int frames = 0;
    for (; frames < 100 && !end; ++frames)
    {
        ASSERT_TRUE(race.step(full_throttle_into_car_2)) << race.error();
        end = race_rule({{&race.state(0)}, {&race.state(1)}}, race.cars_touched(), limits, 16);
    }
    ASSERT_TRUE(end);
    EXPECT_EQ(end->end, run_end::car_contact);
    ASSERT_EQ(race.contacts().size(), 1u);
    EXPECT_EQ(race.contacts()[0].time_ms, race.state(0).time_ms);
    // Not held: the frame that touched moved car 1 on.
    EXPECT_GT(race.state(0).speed, 0.f);
}

// The race does not depend on the order the cars are stepped in: the same
// two cars as car 1 and car 2, then as car 2 and car 1, write the same bytes.
TEST(Race, TheCarsOrderDoesNotChangeTheRace)
{
    Ctemp_dir folder;
    race_options forward = placed(folder, rear_end_poses());
    race_options backward = forward;
    std::swap(backward.cars[0], backward.cars[1]);
    for (session_options& car : backward.cars)
    {
        car.telemetry += ".swapped";
        car.trace += ".swapped";
    }
    for (race_options* options : {&forward, &backward})
    {
        Crace race(*options);
        ASSERT_TRUE(race.start()) << race.error();
        std::vector<Crace::commands> commands = full_throttle_into_car_2;
        if (options == &backward)
            std::swap(commands[0], commands[1]);
        for (int frame = 0; frame < 60; ++frame)
            ASSERT_TRUE(race.step(commands)) << race.error();
        ASSERT_EQ(race.contacts().size(), 1u);
        ASSERT_TRUE(race.finish()) << race.error();
    }
    for (int car = 0; car < 2; ++car)
    {
        EXPECT_EQ(read_file_bytes(forward.cars[car].telemetry),
                  read_file_bytes(backward.cars[1 - car].telemetry));
        EXPECT_EQ(read_file_bytes(forward.cars[car].trace), read_file_bytes(backward.cars[1 - car].trace));
    }
}

// Eight basic autopilots from the grid through the first turns (6.4 s):
// solid cars never end a frame overlapping, and none is stuck.
TEST(Race, EightCarsFromTheGridNeverOverlap)
{
    Ctemp_dir folder;
    race_options options;
    for (int car = 1; car <= 8; ++car)
    {
        options.cars.push_back(car_options(folder, car, session_driver::basic));
        options.cars.back().seed = race_car_seed(1, car);
        options.cars.back().telemetry.clear();
        options.cars.back().trace.clear();
    }
    Crace race(options);
    ASSERT_TRUE(race.start()) << race.error();
    for (int frame = 0; frame < 400; ++frame)
    {
        ASSERT_TRUE(race.step()) << race.error();
        for (std::size_t a = 0; a < 8; ++a)
            for (std::size_t b = a + 1; b < 8; ++b)
                ASSERT_FALSE(car_contact::touch(race.car(a).footprint(), race.car(b).footprint()))
                    << "cars " << a + 1 << " and " << b + 1 << " at frame " << frame;
    }
    // Held only while they would touch: every car is well on its way.
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_GT(race.progress_mm(i), 10000) << "car " << i + 1;
}

// A reset race writes what a fresh one writes: every car back on its grid
// place, its noise restarted, the judgement cleared.
TEST(Race, AResetRaceRunsAsAFreshOne)
{
    Ctemp_dir folder;
    race_options options;
    for (int car = 1; car <= 3; ++car)
    {
        options.cars.push_back(car_options(folder, car, session_driver::basic));
        options.cars.back().seed = race_car_seed(4, car);
    }
    std::vector<std::string> fresh;
    {
        Crace race(options);
        ASSERT_TRUE(race.start()) << race.error();
        for (int frame = 0; frame < 300; ++frame)
            ASSERT_TRUE(race.step()) << race.error();
        ASSERT_TRUE(race.finish()) << race.error();
        for (const session_options& car : options.cars)
            fresh.push_back(read_file_bytes(car.telemetry) + read_file_bytes(car.trace));
    }
    Crace race(options);
    ASSERT_TRUE(race.start()) << race.error();
    for (int frame = 0; frame < 200; ++frame)
        ASSERT_TRUE(race.step()) << race.error();
    ASSERT_TRUE(race.reset()) << race.error();
    EXPECT_TRUE(race.contacts().empty());
    for (int frame = 0; frame < 300; ++frame)
        ASSERT_TRUE(race.step()) << race.error();
    ASSERT_TRUE(race.finish()) << race.error();
    for (std::size_t i = 0; i < options.cars.size(); ++i)
        EXPECT_EQ(read_file_bytes(options.cars[i].telemetry) + read_file_bytes(options.cars[i].trace),
                  fresh[i])
            << "car " << i + 1;
}
}  // namespace
