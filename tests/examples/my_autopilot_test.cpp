// The manual's first autopilot (examples/my_autopilot.cpp, shown in the
// getting-started page and the README) must lap: a reader's first plug-in
// that touches a wall and never completes a lap teaches nothing.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "judge/run_rule.h"
#include "session/Csession.h"

using irr::u32;

namespace
{
struct laps_case
{
    const char* track;
    u32 seed;
};

// Every built-in track, with seeds of other noise than the default's.
const laps_case cases[] = {
    {"default", 1}, {"default", 7}, {"technical", 1}, {"fast", 1}, {"narrows", 1},
};

void PrintTo(const laps_case& c, std::ostream* os)
{
    *os << c.track << ", seed " << c.seed;
}

class MyAutopilot : public testing::TestWithParam<laps_case>
{
};

TEST_P(MyAutopilot, DrivesThreeValidLapsWithoutTouchingAWall)
{
    const laps_case& c = GetParam();
    session_options options;
    options.archive = std::string(REDEZE_BUILD_DIR) + "/tracks/" + c.track + ".pk3";
    options.seed = c.seed;
    options.driver = session_driver::plugin;
    options.plugin = REDEZE_MY_AUTOPILOT;
    options.console = false;
    Csession session(options);
    ASSERT_TRUE(session.start()) << session.error();

    // The runner's limits for --laps 3: the default lap timeout of 60 s.
    run_limits limits;
    limits.laps = 3;
    limits.time_limit_ms = 3 * 60 * 1000;
    limits.lap_timeout_s = 60;
    std::optional<run_end> end;
    while (!end)
    {
        const bool stepped = session.step();
        end = run_rule(session.state(), limits, options.frame_ms, !stepped);
    }
    EXPECT_STREQ(run_end_name(*end), "completed") << session.error();
    ASSERT_EQ(session.laps().size(), 3u);
    for (const session_lap& lap : session.laps())
    {
        EXPECT_TRUE(lap.valid) << lap.time_s << " s, " << lap.contacts << " contacts";
        EXPECT_EQ(lap.contacts, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(BuiltInTracks, MyAutopilot, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<laps_case>& info) {
                             return std::string(info.param.track) + "_seed" + std::to_string(info.param.seed);
                         });
}  // namespace
