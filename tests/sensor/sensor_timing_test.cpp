// The rule of the sensors' rates and delays (sensor/sensor_timing.h), as a
// table of runs, and the queue that carries readings from the frame that
// takes them to the frame that hands them over.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "sensor/Creading_queue.h"
#include "sensor/sensor_timing.h"

namespace
{
struct delivery
{
    std::uint64_t sample_ms;     // the frame that took it
    std::uint64_t delivered_ms;  // the frame that handed it over
    bool operator==(const delivery& o) const
    {
        return sample_ms == o.sample_ms && delivered_ms == o.delivered_ms;
    }
};

std::ostream& operator<<(std::ostream& out, const delivery& d)
{
    return out << "{" << d.sample_ms << " -> " << d.delivered_ms << "}";
}

// Runs frames 0, P, 2P, ... up to last_ms through a queue of readings that
// hold their own sample time; what the autopilot got, and when.
std::vector<delivery> run(double rate_hz, double delay_ms, unsigned frame_ms, unsigned last_ms)
{
    const sensor_clock clock = clock_of(rate_hz, delay_ms);
    const std::uint64_t period = frame_ms * 1000ull;
    Creading_queue<std::uint64_t> queue(clock, readings_in_flight(clock, period), 0);
    std::vector<delivery> got;
    std::uint64_t previous = 0;
    const std::uint64_t* newest = nullptr;
    for (std::uint64_t f = 0; f <= last_ms * 1000ull; f += period)
    {
        if (takes_sample(clock, f, previous, f == 0))
        {
            queue.next_slot() = f;
            queue.push(f);
            EXPECT_LE(queue.in_flight(), readings_in_flight(clock, period));
        }
        queue.deliver(f);
        if (queue.latest() && queue.latest() != newest)
        {
            newest = queue.latest();
            EXPECT_EQ(*newest, queue.latest_sample_us());
            got.push_back({*newest / 1000, f / 1000});
            EXPECT_EQ(delivery_us(clock, *newest, period), f);
        }
        previous = f;
    }
    return got;
}
}  // namespace

TEST(sensor_timing, samples_and_deliveries_follow_the_rate_and_the_delay)
{
    struct case_
    {
        const char* what;
        double rate_hz, delay_ms;
        unsigned frame_ms, last_ms;
        std::vector<delivery> expected;
    };
    const case_ cases[] = {
        {"every frame, no delay: the frame's own sample",
         0,
         0,
         16,
         48,
         {{0, 0}, {16, 16}, {32, 32}, {48, 48}}},
        {"the frame rate exactly: every frame", 62.5, 0, 16, 32, {{0, 0}, {16, 16}, {32, 32}}},
        {"one frame of delay", 0, 16, 16, 48, {{0, 16}, {16, 32}, {32, 48}}},
        {"30 Hz at 16 ms frames: at the first frame at or after k * 33,333 us",
         30,
         0,
         16,
         150,
         {{0, 0}, {48, 48}, {80, 80}, {112, 112}, {144, 144}}},
        {"20 Hz, 50 ms late: at the first frame at or after the sample's time plus 50 ms",
         20,
         50,
         16,
         230,
         {{0, 64}, {64, 128}, {112, 176}, {160, 224}}},
        {"a delay of a fraction of a frame waits for the next frame", 0, 7.5, 5, 15, {{0, 10}, {5, 15}}},
        {"a delay longer than the period: several readings in flight",
         50,
         45,
         10,
         120,
         {{0, 50}, {20, 70}, {40, 90}, {60, 110}}},
        {"a slow sensor: its reading stays the newest until the next",
         4,
         0,
         100,
         600,
         {{0, 0}, {300, 300}, {500, 500}}},
    };
    for (const case_& c : cases)
        EXPECT_EQ(run(c.rate_hz, c.delay_ms, c.frame_ms, c.last_ms), c.expected) << c.what;
}

TEST(sensor_timing, the_period_is_rounded_to_the_nearest_microsecond)
{
    EXPECT_EQ(clock_of(30, 0).period_us, 33333u);
    EXPECT_EQ(clock_of(3, 0).period_us, 333333u);
    EXPECT_EQ(clock_of(1.5e6 / 1001, 0).period_us, 667u);  // 667.333 us
    EXPECT_EQ(clock_of(1e6 / 2.5, 0).period_us, 3u);       // 2.5 us: half up
    EXPECT_EQ(clock_of(0, 0.0125).delay_us, 13u);
    EXPECT_EQ(clock_of(0, 0).period_us, 0u);
}

TEST(sensor_timing, a_rate_above_the_frame_rate_is_refused_with_the_sensor_named)
{
    EXPECT_EQ(timing_fault("front", 62.5, 16), "");
    EXPECT_EQ(timing_fault("front", 0, 16), "");
    EXPECT_EQ(timing_fault("front", 1000, 1), "");
    EXPECT_EQ(timing_fault("front", 100, 16),
              "sensor 'front': rate_hz 100 is above the frame rate (62.5 Hz at 16 ms frames)");
    // 62.6 Hz is a period of 15,974 us, shorter than the frame's.
    EXPECT_NE(timing_fault("cam", 62.6, 16), "");
}

TEST(sensor_timing, the_queue_never_holds_more_than_the_clock_allows)
{
    std::mt19937 draw(3);
    for (int k = 0; k < 300; ++k)
    {
        const unsigned frame_ms = 1 + draw() % 40;
        const double frame_rate = 1000.0 / frame_ms;
        const double rate = draw() % 4 == 0 ? 0 : frame_rate * (0.05 + 0.95 * (draw() % 1000) / 1000.0);
        const double delay = (draw() % 3000) / 10.0;
        const std::vector<delivery> got = run(rate, delay, frame_ms, 2000);
        ASSERT_FALSE(got.empty());
        for (std::size_t i = 1; i < got.size(); ++i)
            EXPECT_LT(got[i - 1].delivered_ms, got[i].delivered_ms) << "one reading per frame at most";
    }
}

TEST(sensor_timing, a_cleared_queue_forgets_its_readings)
{
    const sensor_clock clock = clock_of(0, 32);
    Creading_queue<int> queue(clock, readings_in_flight(clock, 16000), -1);
    queue.next_slot() = 7;
    queue.push(0);
    queue.deliver(32000);
    ASSERT_TRUE(queue.latest());
    EXPECT_EQ(*queue.latest(), 7);
    queue.next_slot() = 8;
    queue.push(48000);
    queue.clear();
    EXPECT_EQ(queue.latest(), nullptr);
    EXPECT_EQ(queue.in_flight(), 0u);
    queue.deliver(1000000);
    EXPECT_EQ(queue.latest(), nullptr);
}
