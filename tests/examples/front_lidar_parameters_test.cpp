/*
 * Checks the parser that reads name=value text into a front_lidar_parameters. Fields not named
 * keep what they held before the call, and a refused text leaves a reason in the error string. The
 * cases cover accepted text, defaults written out, blank text and refusals.
 */
#include "examples/front_lidar_parameters.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(FrontLidarParameters, NamedValuesReplaceTheirDefaultsOnly)
{
    front_lidar_parameters p;
    std::string error;
    // Spaces, commas and tabs all separate entries, and a trailing comma adds none; 7.5e3 is read
    // as 7500.
    ASSERT_TRUE(
        parse_front_lidar_parameters(" steering_gain=0.0025,top_speed=7.5e3\tfront_margin=0,", p, error))
        << error;
    EXPECT_EQ(p.steering_gain, 0.0025f);
    EXPECT_EQ(p.top_speed, 7500.f);
    EXPECT_EQ(p.front_margin, 0.f);
    const front_lidar_parameters defaults;
    EXPECT_EQ(p.corner_speed, defaults.corner_speed);
    EXPECT_EQ(p.speed_gain, defaults.speed_gain);
}

TEST(FrontLidarParameters, TheDefaultsWrittenOutGiveTheirOwnBits)
{
    // A sweep that writes the defaults must drive exactly the plain factory's run.
    front_lidar_parameters p;
    std::string error;
    ASSERT_TRUE(
        parse_front_lidar_parameters("steering_gain=0.0022 filter_time_constant=0.03 speed_gain=0.004 "
                                     "braking=3500",
                                     p, error));
    const front_lidar_parameters defaults;
    // Compared exactly, not within a tolerance: 0.0022 must parse to the very float the default
    // holds.
    EXPECT_EQ(p.steering_gain, defaults.steering_gain);
    EXPECT_EQ(p.filter_time_constant, defaults.filter_time_constant);
    EXPECT_EQ(p.speed_gain, defaults.speed_gain);
    EXPECT_EQ(p.braking, defaults.braking);
}

TEST(FrontLidarParameters, EmptyOrNullTextChangesNothing)
{
    front_lidar_parameters p;
    // Set by hand, so that a call that put the defaults back would be noticed.
    p.top_speed = 1234.f;
    std::string error;
    EXPECT_TRUE(parse_front_lidar_parameters("", p, error));
    EXPECT_TRUE(parse_front_lidar_parameters(" , ", p, error));
    EXPECT_TRUE(parse_front_lidar_parameters(nullptr, p, error));
    EXPECT_EQ(p.top_speed, 1234.f);
}

TEST(FrontLidarParameters, BadTextIsRefusedWithItsReasonAndChangesNothing)
{
    struct bad_case
    {
        const char* text;
        // A part of the message, looked up with find(), so the wording around it may change.
        const char* reason;
    };
    // 1e39 is refused because a float ends near 3.4e38. Zero is allowed for front_margin, as the
    // first test shows, but not for top_speed.
    const bad_case cases[] = {
        {"gain=1", "unknown parameter 'gain' (known: steering_gain, filter_time_constant"},
        {"steering_gain", "'steering_gain' is not name=value"},
        {"top_speed=", "'' is not a finite number"},
        {"top_speed=fast", "'fast' is not a finite number"},
        {"top_speed=7000mm", "'7000mm' is not a finite number"},
        {"top_speed=nan", "is not a finite number"},
        {"top_speed=inf", "is not a finite number"},
        {"top_speed=1e39", "is not a finite number"},
        {"top_speed=0", "must be > 0"},
        {"front_margin=-1", "must be >= 0"},
        {"braking=-3500", "must be > 0"},
        {"top_speed=7000,top_speed=8000", "given twice"},
        {"corner_speed=3000 =5", "unknown parameter ''"},
    };
    for (const bad_case& c : cases)
    {
        front_lidar_parameters p;
        std::string error;
        EXPECT_FALSE(parse_front_lidar_parameters(c.text, p, error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
        // Some cases hold a good entry before the bad one, such as top_speed=7000 before its
        // repeat, so no value may reach p until the whole text is accepted.
        EXPECT_EQ(p.top_speed, front_lidar_parameters().top_speed) << c.text;
        EXPECT_EQ(p.corner_speed, front_lidar_parameters().corner_speed) << c.text;
    }
}
}  // namespace
