// A session's files as the car's plain frame step writes them (Csession)
// against the scene graph's (tests/support/Creference_session.h: the
// windowed program's application stepping its animators): the telemetry and
// trace bytes and every frame's record, on every built-in track, a generated
// one, at several frame periods, with varied cars, and in a race whose cars
// see each other and are held where they touch.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "archive/Carchive_contents.h"
#include "design/track_generator.h"
#include "design/track_members.h"
#include "record/trace_line.h"
#include "session/Csession.h"
#include "session/Ctrack_cache.h"
#include "tests/support/Creference_session.h"
#include "tests/support/headless_app.h"
#include "tests/support/temp_dir.h"
#include "world/car_contact.h"

using namespace irr;

namespace
{
// A generated track's members, added to the process's cache under a name
// no file has (as the Python module's random tracks are).
std::string generated_track_archive(u32 seed, track_difficulty difficulty)
{
    const std::string name = "(generated)/paths-" + std::to_string(seed) + ".pk3";
    static std::vector<std::shared_ptr<const Carchive_contents>> held;
    std::string error;
    const std::string bytes = read_file_bytes(built_archive());
    const std::shared_ptr<const Carchive_contents> common =
        Carchive_contents::check(std::vector<char>(bytes.begin(), bytes.end()), true, true, error);
    EXPECT_TRUE(common) << error;
    if (!common)
        return name;
    std::vector<Carchive_contents::member> members;
    for (const std::string& member : common_member_names())
        members.push_back(*common->find(member));
    const generated_track generated = generate_track(seed, difficulty);
    for (const archive_member& m : generated.track.members)
    {
        Carchive_contents::member made;
        made.name = m.name;
        made.bytes.assign(m.bytes.begin(), m.bytes.end());
        members.push_back(std::move(made));
    }
    held.push_back(Carchive_contents::from_members(std::move(members), true, true, error));
    EXPECT_TRUE(held.back()) << error;
    Ctrack_cache::process().add_members(name, held.back());
    return name;
}

bool same_record(const frame_record& a, const frame_record& b)
{
    return std::memcmp(&a.x, &b.x, sizeof a.x) == 0 && std::memcmp(&a.z, &b.z, sizeof a.z) == 0 &&
           trace_line(a, true) == trace_line(b, true) && a.acceleration == b.acceleration &&
           a.yaw_rate == b.yaw_rate && a.steering_command == b.steering_command &&
           a.throttle_command == b.throttle_command && a.laps == b.laps && a.best_lap_s == b.best_lap_s &&
           a.in_gate == b.in_gate && a.lap_elapsed_ms == b.lap_elapsed_ms && a.contacts == b.contacts &&
           a.last_lap_valid == b.last_lap_valid;
}

struct path_case
{
    const char* name;
    std::string archive;
    u32 frame_ms;
    u32 seed;
    const char* vary;  // a preset, "" for none
    u32 frames;
};

session_options options_of(const path_case& c, const Ctemp_dir& folder, const std::string& prefix)
{
    session_options o;
    o.archive = c.archive;
    o.frame_ms = c.frame_ms;
    o.seed = c.seed;
    o.console = false;
    o.telemetry = folder.path() + "/" + prefix + "_telemetry.csv";
    o.trace = folder.path() + "/" + prefix + "_trace.csv";
    if (*c.vary)
    {
        o.vary = vary_request();
        o.vary->preset = c.vary;
        EXPECT_TRUE(preset_ranges(c.vary, o.vary->ranges));
    }
    return o;
}

std::vector<path_case> cases()
{
    const std::string tracks = std::string(REDEZE_BUILD_DIR) + "/tracks/";
    return {
        {"sim", built_archive(), 16, 1, "", 3000},
        {"sim_5ms_seed9", built_archive(), 5, 9, "", 6000},
        {"sim_harsh", built_archive(), 16, 4, "harsh", 3000},
        {"default", tracks + "default.pk3", 16, 2, "", 3000},
        {"technical_harsh", tracks + "technical.pk3", 20, 5, "harsh", 2500},
        {"fast", tracks + "fast.pk3", 16, 3, "mild", 3000},
        {"narrows", tracks + "narrows.pk3", 33, 6, "", 1500},
        {"generated", generated_track_archive(17, track_difficulty::medium), 16, 1, "race-day", 3000},
    };
}

TEST(SessionPaths, TheCarsFilesAreTheSceneGraphsOnEveryTrack)
{
    // Most runs time laps (a harsh car may never come round).
    std::size_t lapped = 0;
    const std::vector<path_case> all = cases();
    for (const path_case& c : all)
    {
        SCOPED_TRACE(c.name);
        Ctemp_dir folder;
        Csession session(options_of(c, folder, "plain"));
        Creference_session reference(options_of(c, folder, "scene"));
        ASSERT_TRUE(session.start()) << session.error();
        ASSERT_TRUE(reference.start()) << reference.error();
        for (u32 k = 0; k < c.frames; ++k)
        {
            ASSERT_TRUE(session.step()) << session.error();
            ASSERT_TRUE(reference.step()) << reference.error();
            ASSERT_TRUE(same_record(session.state(), reference.state())) << "frame " << k + 1;
        }
        if (session.state().laps > 0)
            ++lapped;
        // A reset with another seed (another car, when varied), then more frames.
        ASSERT_TRUE(session.reset(c.seed + 100));
        ASSERT_TRUE(reference.reset(c.seed + 100));
        for (u32 k = 0; k < c.frames / 3; ++k)
        {
            ASSERT_TRUE(session.step());
            ASSERT_TRUE(reference.step());
            ASSERT_TRUE(same_record(session.state(), reference.state()))
                << "after the reset, frame " << k + 1;
        }
        ASSERT_TRUE(session.finish());
        ASSERT_TRUE(reference.finish());
        const std::string telemetry = read_file_bytes(folder.path() + "/plain_telemetry.csv");
        EXPECT_FALSE(telemetry.empty());
        EXPECT_TRUE(telemetry == read_file_bytes(folder.path() + "/scene_telemetry.csv"));
        EXPECT_TRUE(read_file_bytes(folder.path() + "/plain_trace.csv") ==
                    read_file_bytes(folder.path() + "/scene_trace.csv"));
    }
    EXPECT_GE(lapped, all.size() - 2);
}

// A race of either kind of session, in the race's order of events: each car
// sees the others' bodies where the previous frame left them, drives, and
// a pair that touches is held (both cars: a rule of this test's own, the
// same for both kinds), then every car records its frame.
template <class Session>
void race_frame(std::vector<std::unique_ptr<Session>>& cars, std::vector<std::vector<lidar_obstacle>>& sights)
{
    const std::size_t n = cars.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        sights[i].clear();
        for (std::size_t j = 0; j < n; ++j)
            if (j != i)
                sights[i].push_back(cars[j]->body());
        cars[i]->see_obstacles(&sights[i]);
    }
    for (auto& car : cars)
        ASSERT_TRUE(car->drive());
    std::vector<char> held(n, 0);
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = a + 1; b < n; ++b)
            if (car_contact::touch_between(cars[a]->footprint_before(), cars[a]->footprint(),
                                           cars[b]->footprint_before(), cars[b]->footprint()))
                held[a] = held[b] = 1;
    for (std::size_t i = 0; i < n; ++i)
        if (held[i])
            cars[i]->hold();
    for (auto& car : cars)
        ASSERT_TRUE(car->record());
}

TEST(SessionPaths, ARaceOfCarsThatSeeEachOtherIsTheSceneGraphs)
{
    Ctemp_dir folder;
    // Three cars close behind each other on the start straight, the ones
    // behind faster: they see each other's bodies and touch.
    const track_layout::car_pose starts[] = {
        {track_layout::start_x, track_layout::start_z, 0.f},
        {track_layout::start_x + 300.f, track_layout::start_z + 20.f, 0.f},
        {track_layout::start_x + 600.f, track_layout::start_z - 20.f, 0.f},
    };
    std::vector<std::unique_ptr<Csession>> plain;
    std::vector<std::unique_ptr<Creference_session>> scene;
    for (int i = 0; i < 3; ++i)
    {
        path_case c{"race", built_archive(), 16, static_cast<u32>(i + 1), i == 2 ? "harsh" : "", 0};
        session_options p = options_of(c, folder, "plain" + std::to_string(i));
        session_options s = options_of(c, folder, "scene" + std::to_string(i));
        p.start = s.start = starts[i];
        plain.emplace_back(new Csession(p));
        scene.emplace_back(new Creference_session(s));
        ASSERT_TRUE(plain.back()->start()) << plain.back()->error();
        ASSERT_TRUE(scene.back()->start()) << scene.back()->error();
    }
    std::vector<std::vector<lidar_obstacle>> plain_sights(3), scene_sights(3);
    u32 seen_cars = 0;
    for (u32 k = 0; k < 2500; ++k)
    {
        race_frame(plain, plain_sights);
        race_frame(scene, scene_sights);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(same_record(plain[i]->state(), scene[i]->state()))
                << "car " << i << ", frame " << k + 1;
        // The car behind the first sees it, some 150 mm from its nose.
        if (plain[1]->state().front > 0 && plain[1]->state().front < 500)
            ++seen_cars;
    }
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(plain[i]->finish());
        ASSERT_TRUE(scene[i]->finish());
        const std::string name = std::to_string(i);
        EXPECT_TRUE(read_file_bytes(folder.path() + "/plain" + name + "_telemetry.csv") ==
                    read_file_bytes(folder.path() + "/scene" + name + "_telemetry.csv"));
        EXPECT_TRUE(read_file_bytes(folder.path() + "/plain" + name + "_trace.csv") ==
                    read_file_bytes(folder.path() + "/scene" + name + "_trace.csv"));
    }
    EXPECT_GT(seen_cars, 0u) << "the cars should see each other";
}
}  // namespace
