#include "judge/run_rule.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

namespace
{
// One frame of 16 ms and the limits a run was given; every case is a frame
// after which one or several limits hold at once.
struct rule_case
{
    const char* name;
    irr::u32 time_ms;  // frames: time_ms / 16
    irr::u32 laps;
    irr::u32 lap_elapsed_ms;
    bool contact;
    bool step_failed;
    int signal;
    run_limits limits;
    std::optional<run_end> expected;
};

run_limits limits(irr::u32 laps, double time_limit_ms, double lap_timeout_s, bool stop_on_contact,
                  irr::u32 episode_frames = 0)
{
    run_limits l;
    l.laps = laps;
    l.time_limit_ms = time_limit_ms;
    l.lap_timeout_s = lap_timeout_s;
    l.stop_on_contact = stop_on_contact;
    l.episode_frames = episode_frames;
    return l;
}

const rule_case cases[] = {
    // Alone.
    {"nothing holds", 1600, 1, 1600, false, false, 0, limits(3, 60000, 60, true), std::nullopt},
    {"laps done", 9000, 3, 0, false, false, 0, limits(3, 60000, 60, true), run_end::completed},
    {"time up with a lap target", 59990, 2, 500, false, false, 0, limits(3, 60000, 60, true), run_end::time},
    {"time up without a lap target", 59990, 2, 500, false, false, 0, limits(0, 60000, 0, false),
     run_end::completed},
    {"the next frame just fits", 59984, 2, 500, false, false, 0, limits(3, 60000, 60, true), std::nullopt},
    {"lap timeout", 70000, 0, 60001, false, false, 0, limits(3, 600000, 60, true), run_end::lap_timeout},
    {"a lap of exactly the timeout goes on", 60000, 0, 60000, false, false, 0, limits(3, 600000, 60, true),
     std::nullopt},
    {"contact with stop", 1600, 0, 1600, true, false, 0, limits(3, 60000, 60, true), run_end::contact},
    {"contact without stop goes on", 1600, 0, 1600, true, false, 0, limits(3, 60000, 60, false),
     std::nullopt},
    {"a failed step", 1600, 0, 1600, false, true, 0, limits(3, 60000, 60, true), run_end::error},
    {"a signal", 1600, 0, 1600, false, false, 15, limits(3, 60000, 60, true), run_end::signal},
    {"no limit is on", 999999, 40, 999999, true, false, 0, limits(0, 0, 0, false), std::nullopt},
    // Ties: the first in the documented order wins.
    {"failure before everything", 59990, 3, 60001, true, true, 2, limits(3, 60000, 60, true), run_end::error},
    {"contact before the last lap of the same frame", 9000, 3, 0, true, false, 0, limits(3, 60000, 60, true),
     run_end::contact},
    {"contact before the lap timeout", 70000, 0, 60001, true, false, 0, limits(3, 600000, 60, true),
     run_end::contact},
    {"lap timeout before time up", 59990, 0, 60001, false, false, 0, limits(3, 60000, 60, false),
     run_end::lap_timeout},
    {"laps done before time up", 59990, 3, 10, false, false, 0, limits(3, 60000, 60, false),
     run_end::completed},
    {"time up before a signal", 59990, 2, 10, false, false, 2, limits(3, 60000, 60, false), run_end::time},
    {"the episode's frames made", 1600, 0, 1600, false, false, 0, limits(0, 0, 60, false, 100),
     run_end::time},
    {"the episode's frames not yet made", 1584, 0, 1584, false, false, 0, limits(0, 0, 60, false, 100),
     std::nullopt},
    {"the episode's frames with a lap target", 1600, 2, 10, false, false, 0, limits(3, 60000, 60, false, 100),
     run_end::time},
    {"lap timeout before the episode's frames", 70000, 0, 60001, false, false, 0,
     limits(0, 0, 60, false, 100), run_end::lap_timeout},
    {"laps done before the episode's frames", 9000, 3, 10, false, false, 0, limits(3, 0, 60, false, 100),
     run_end::completed},
    {"the time allowed before the episode's frames", 59990, 0, 10, false, false, 0,
     limits(0, 60000, 60, false, 100), run_end::completed},
    {"the episode's frames before a signal", 1600, 0, 10, false, false, 2, limits(0, 0, 60, false, 100),
     run_end::time},
    {"laps done before a signal", 9000, 3, 10, false, false, 2, limits(3, 60000, 60, false),
     run_end::completed},
    // The longest a run lasts (max_run_ms), whatever the limits: time never wraps.
    {"the longest run without limits", 3999999990u, 0, 10, false, false, 0, limits(0, 0, 0, false),
     run_end::time},
    {"the longest run's last frame just fits", 3999999984u, 0, 10, false, false, 0, limits(0, 0, 0, false),
     std::nullopt},
    {"the longest run before a time allowed past it", 3999999990u, 0, 10, false, false, 0,
     limits(0, 5e9, 0, false), run_end::time},
    {"the time allowed of the longest run", 3999999990u, 0, 10, false, false, 0, limits(0, 4e9, 0, false),
     run_end::completed},
    {"the longest run of an episode", 3999999990u, 0, 10, false, false, 0,
     limits(0, 0, 4000000, false, 4000000000u), run_end::time},
};

class RunRule : public ::testing::TestWithParam<rule_case>
{
};

TEST_P(RunRule, EndsAsTheOrderSays)
{
    const rule_case& c = GetParam();
    frame_record frame;
    frame.time_ms = c.time_ms;
    frame.frames = c.time_ms / 16;
    frame.laps = c.laps;
    frame.lap_elapsed_ms = c.lap_elapsed_ms;
    frame.contact = c.contact;
    const std::optional<run_end> end = run_rule(frame, c.limits, 16, c.step_failed, c.signal);
    EXPECT_EQ(end.has_value(), c.expected.has_value());
    if (end && c.expected)
    {
        EXPECT_STREQ(run_end_name(*end), run_end_name(*c.expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RunRule, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<rule_case>& info)
                         {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });
}  // namespace
