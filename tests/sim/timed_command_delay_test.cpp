#include "sim/Ctimed_command_delay.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
// Commands k given at frame k of period_us act from the frame
// ceil(delay / period) later: a table of delays and periods.
TEST(TimedCommandDelay, CommandsActTheDelayRoundedUpToFramesLater)
{
    struct row
    {
        std::int64_t delay_us, period_us, frames;
    };
    const row rows[] = {
        {0, 16000, 0},     {16000, 16000, 1}, {40000, 10000, 4},   {45000, 10000, 5},
        {40000, 16000, 3}, {1, 16000, 1},     {100000, 1000, 100},
    };
    for (const row& r : rows)
    {
        Ctimed_command_delay delay(r.delay_us);
        for (std::int64_t k = 0; k < 300; ++k)
        {
            const Ctimed_command_delay::commands out =
                delay.push(k * r.period_us, {static_cast<double>(k + 1), -static_cast<double>(k + 1)});
            const double expected = k >= r.frames ? static_cast<double>(k + 1 - r.frames) : 0;
            ASSERT_EQ(out.throttle, expected) << r.delay_us << " us at " << r.period_us << " us, frame " << k;
            ASSERT_EQ(out.steering, -expected);
        }
        EXPECT_LE(delay.pending().size(), static_cast<std::size_t>(r.frames + 1));
    }
}

// The same delay at two periods: the commands act at the same times.
TEST(TimedCommandDelay, TheDelayIsTheSameTimeAtEveryPeriod)
{
    for (const std::int64_t period : {5000, 10000, 20000})
    {
        Ctimed_command_delay delay(60000);
        for (std::int64_t t = 0; t <= 200000; t += period)
        {
            // A step of the throttle from 0 to 1 at 50 ms.
            const double acting = delay.push(t, {t >= 50000 ? 1.0 : 0.0, 0}).throttle;
            EXPECT_EQ(acting, t >= 110000 ? 1.0 : 0.0) << period << " us, at " << t;
        }
    }
}

TEST(TimedCommandDelay, PendingRestoresTheLineAndClearEmptiesIt)
{
    Ctimed_command_delay delay(30000);
    for (std::int64_t k = 0; k < 10; ++k)
        delay.push(k * 10000, {static_cast<double>(k), 0});
    Ctimed_command_delay copy(30000);
    copy.restore(delay.pending());
    for (std::int64_t k = 10; k < 20; ++k)
        EXPECT_EQ(copy.push(k * 10000, {static_cast<double>(k), 0}).throttle,
                  delay.push(k * 10000, {static_cast<double>(k), 0}).throttle);
    delay.clear();
    EXPECT_TRUE(delay.pending().empty());
    EXPECT_EQ(delay.push(500000, {7, 7}).throttle, 0);
}
}  // namespace
