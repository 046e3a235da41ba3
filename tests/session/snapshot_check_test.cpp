#include "session/snapshot_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "judge/run_rule.h"
#include "race/Crace.h"
#include "session/Csession.h"
#include "tests/support/headless_app.h"
#include "tests/support/temp_dir.h"

using namespace irr;

namespace
{
std::string test_plugin(const std::string& target)
{
    return std::string(REDEZE_TEST_PLUGIN_DIR) + "/lib" + target + ".so";
}

session_options quiet(session_driver driver, const std::string& plugin = "")
{
    session_options options;
    options.archive = built_archive();
    options.driver = driver;
    options.plugin = plugin;
    options.console = false;
    return options;
}

vary_request preset(const std::string& name)
{
    vary_request request;
    request.preset = name;
    EXPECT_TRUE(preset_ranges(name, request.ranges));
    return request;
}

// Every snapshot a run takes on its way is restored, into the session it
// was taken from: nothing a run reaches is refused.
void restore_along(Csession& session, u32 frames, u32 every, const std::string& what)
{
    for (u32 k = 0; k <= frames; ++k)
    {
        if (k % every == 0 || k == frames)
        {
            session_snapshot s;
            ASSERT_TRUE(session.snapshot(s)) << what << ": " << session.error();
            ASSERT_TRUE(session.restore(s)) << what << " at frame " << k << ": " << session.error();
        }
        if (k < frames)
        {
            ASSERT_TRUE(session.step(0.1f * static_cast<f32>(k % 7) - 0.3f, k % 50 < 40 ? 0.8f : -0.5f))
                << what << ": " << session.error();
        }
    }
}

TEST(SnapshotCheck, EveryStateARunReachesIsRestored)
{
    {
        Csession basic(quiet(session_driver::basic));
        ASSERT_TRUE(basic.start());
        restore_along(basic, 2000, 97, "the basic autopilot");
    }
    for (const char* name : {"harsh", "race-day"})
    {
        session_options options = quiet(session_driver::caller);
        options.vary = preset(name);
        options.seed = 5;
        Csession varied(options);
        ASSERT_TRUE(varied.start());
        restore_along(varied, 1500, 89, name);
    }
    for (const u32 frame_ms : {1u, 1000u})
    {
        session_options options = quiet(session_driver::caller);
        options.frame_ms = frame_ms;
        Csession session(options);
        ASSERT_TRUE(session.start());
        restore_along(session, 300, 31, std::to_string(frame_ms) + " ms frames");
    }
    // Through the wall at the end of the straight and on off the floor, at
    // the top speed and at what a throttle of 40 (passed on unclamped) gives.
    for (const char* plugin : {"driving_plugin_straight", "driving_plugin_overdrive"})
    {
        Csession away(quiet(session_driver::plugin, test_plugin(plugin)));
        ASSERT_TRUE(away.start());
        restore_along(away, 4000, 500, plugin);
        EXPECT_LT(away.state().x, -100000.f) << plugin << ": it should have left the floor";
    }

    // The cars of a race held against each other (a held car loses its
    // speed within a frame), each restored where it stands.
    race_options race;
    race.laps = 1;
    for (int i = 0; i < 3; ++i)
        race.cars.push_back(quiet(i == 1 ? session_driver::plugin : session_driver::basic,
                                  i == 1 ? test_plugin("driving_plugin_stop") : ""));
    Crace cars(race);
    ASSERT_TRUE(cars.start()) << cars.error();
    for (int frame = 0; frame < 600; ++frame)
    {
        ASSERT_TRUE(cars.step()) << cars.error();
        if (frame % 41 != 0)
            continue;
        for (std::size_t i = 0; i < cars.cars(); ++i)
        {
            session_snapshot s;
            ASSERT_TRUE(cars.car(i).snapshot(s));
            ASSERT_TRUE(cars.car(i).restore(s)) << "car " << i + 1 << ": " << cars.car(i).error();
        }
    }
    EXPECT_FALSE(cars.contacts().empty()) << "the cars behind should have run into the stopped one";
}

// A snapshot of a genuine run, one field changed and its checksum made to
// fit (written out and read back as bytes), is refused by restore with a
// line naming the field, and the session is left as it was: it writes the
// bytes of a twin that was never asked.
TEST(SnapshotCheck, CraftedStatesAreRefusedAndChangeNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* name;
        std::function<void(session_snapshot&)> change;
        const char* says;
    } cases[] = {
        {"NaN pose", [nan](session_snapshot& s) { s.car.position.X = nan; }, "car x is nan"},
        {"NaN steering", [nan](session_snapshot& s) { s.car.steering = nan; }, "car steering is nan"},
        {"NaN throttle", [nan](session_snapshot& s) { s.car.throttle = nan; }, "car throttle is nan"},
        {"NaN delayed", [nan](session_snapshot& s) { s.car.throttle_command = nan; },
         "throttle command is nan"},
        {"NaN tracker", [](session_snapshot& s) { s.tracker.total = std::nan(""); }, "tracker total is nan"},
        {"NaN noise", [](session_snapshot& s) { s.car.rangefinders[2].saved = std::nan(""); },
         "rangefinder saved variate is nan"},
        {"NaN reading", [nan](session_snapshot& s) { s.record.front = nan; }, "record reading is nan"},
        {"x far away", [](session_snapshot& s) { s.car.position.X = 1e30f; }, "car x is 1e+30 mm"},
        {"backwards", [](session_snapshot& s) { s.car.speed = -1e6f; }, "car speed is -1e+06 mm/s"},
        {"too fast", [](session_snapshot& s) { s.car.speed = 1e6f; }, "car speed is 1e+06 mm/s"},
        {"infinite acceleration",
         [](session_snapshot& s) { s.car.acceleration = std::numeric_limits<float>::infinity(); },
         "car acceleration is inf"},
        {"time near 2^32",
         [](session_snapshot& s)
         {
             s.record.frames = 268435400;
             s.record.time_ms = s.record.frames * 16;
             s.car.last_update_ms = s.record.time_ms;
         },
         "lies past the 4000000 s a run may last"},
        {"time not its frames", [](session_snapshot& s) { s.record.time_ms += 1; }, "is not its 333 frames"},
        {"motion step in the future", [](session_snapshot& s) { s.car.last_update_ms += 1000; },
         "latest motion step"},
        {"off the floor", [](session_snapshot& s) { s.car.position.Y = 500.f; }, "car height 500 mm"},
        {"rolled over", [](session_snapshot& s) { s.car.rotation.Z = 90.f; }, "rotation about X and Z"},
        {"noise state 0", [](session_snapshot& s) { s.car.rangefinders[0].generator = 0; },
         "noise state is 0; a Park-Miller generator holds 1 to 2147483646"},
        {"noise state 2^31 - 1", [](session_snapshot& s) { s.car.rangefinders[1].generator = 2147483647u; },
         "noise state is 2147483647"},
        {"dropout state 0", [](session_snapshot& s) { s.car.rangefinders[3].dropout_generator = 0; },
         "dropout state is 0"},
        {"segment beyond the line", [](session_snapshot& s) { s.tracker.last.segment = 1000000000; },
         "tracker segment 1000000000"},
        {"laps not their times", [](session_snapshot& s) { s.car.laps.lap_count += 3; }, "lap count"},
        {"a lap longer than the run", [](session_snapshot& s) { s.car.laps.best_lap_seconds = 1e6f; },
         "best lap is 1e+06 s"},
        {"a command of 1e30", [](session_snapshot& s) { s.car.steering_command = 1e30f; },
         "steering command is 1e+30"},
    };

    Ctemp_dir folder;
    session_options options = quiet(session_driver::basic);
    options.trace = folder.path() + "/here.csv";
    Csession here(options);
    ASSERT_TRUE(here.start());
    for (int i = 0; i < 333; ++i)
        ASSERT_TRUE(here.step());
    session_snapshot taken;
    ASSERT_TRUE(here.snapshot(taken));
    ASSERT_TRUE(taken.has_tracker);
    const frame_record before = here.state();
    for (const auto& c : cases)
    {
        session_snapshot crafted = taken;
        c.change(crafted);
        std::string error;
        const std::optional<session_snapshot> read = session_snapshot::from_bytes(crafted.to_bytes(), error);
        ASSERT_TRUE(read) << c.name << ": the bytes themselves should read: " << error;
        EXPECT_FALSE(here.restore(*read)) << c.name;
        EXPECT_NE(here.error().find(c.says), std::string::npos) << c.name << ": " << here.error();
        EXPECT_EQ(here.error().find('\n'), std::string::npos) << c.name;
        EXPECT_EQ(here.state().frames, before.frames) << c.name;
    }

    // Values the bytes' reader refuses already, given to restore directly.
    session_snapshot wild = taken;
    wild.has_variation = true;
    wild.variation.drive_gain = 1e9;
    EXPECT_FALSE(here.restore(wild));
    EXPECT_NE(here.error().find("variation's drive_gain_mm_s2 is 1e+09"), std::string::npos) << here.error();
    session_snapshot heavy = taken;
    heavy.autopilot.resize(session_snapshot::max_autopilot_bytes + 1);
    EXPECT_FALSE(here.restore(heavy));
    EXPECT_NE(here.error().find("plug-in state of 16777217 bytes"), std::string::npos) << here.error();

    // Left as it was.
    session_options twin_options = options;
    twin_options.trace = folder.path() + "/twin.csv";
    Csession twin(twin_options);
    ASSERT_TRUE(twin.start());
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE(twin.step());
    for (int i = 0; i < 67; ++i)
        ASSERT_TRUE(here.step()) << here.error();
    ASSERT_TRUE(here.finish());
    ASSERT_TRUE(twin.finish());
    EXPECT_EQ(read_file_bytes(options.trace), read_file_bytes(twin_options.trace));
}

TEST(SnapshotCheck, APlugInStateLargerThanASnapshotHoldsIsRefusedWhenTaken)
{
    Csession session(quiet(session_driver::plugin, test_plugin("faulty_plugin_huge_state")));
    ASSERT_TRUE(session.start()) << session.error();
    ASSERT_TRUE(session.step());
    session_snapshot s;
    EXPECT_FALSE(session.snapshot(s));
    EXPECT_NE(session.error().find("saved a state of 17825792 bytes; a snapshot holds at most 16777216"),
              std::string::npos)
        << session.error();
    // The run itself goes on.
    EXPECT_TRUE(session.step()) << session.error();
}

// Time never wraps: a session at the cap of every run makes no frame past
// it, and the run rule ends a run there whatever its limits.
TEST(SnapshotCheck, ARunEndsAtTheLongestARunLastsAndNeverWraps)
{
    Csession session(quiet(session_driver::caller));
    ASSERT_TRUE(session.start());
    session_snapshot s;
    ASSERT_TRUE(session.snapshot(s));
    // The car standing at its start for all that time, its timing never started.
    s.record.frames = max_run_ms / 16 - 1;
    s.record.time_ms = s.record.frames * 16;
    s.record.lap_elapsed_ms = s.record.time_ms;
    s.car.last_update_ms = s.record.time_ms;
    ASSERT_TRUE(session.restore(s)) << session.error();
    EXPECT_FALSE(run_rule(session.state(), run_limits(), 16)) << "one frame is left";
    ASSERT_TRUE(session.step()) << session.error();
    EXPECT_EQ(session.state().time_ms, max_run_ms);
    EXPECT_EQ(run_rule(session.state(), run_limits(), 16), run_end::time);
    EXPECT_FALSE(session.step());
    EXPECT_NE(session.error().find("would pass 4000000 s, the longest a run lasts"), std::string::npos)
        << session.error();
    EXPECT_EQ(session.state().time_ms, max_run_ms) << "no frame made";
}
}  // namespace
