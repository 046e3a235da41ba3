#include "sensor/sensor_timing.h"

#include <cmath>
#include <sstream>

namespace
{
// Half up, as llround does for these non-negative values.
std::uint64_t whole_microseconds(double us)
{
    return static_cast<std::uint64_t>(std::llround(us));
}
}  // namespace

sensor_clock clock_of(double rate_hz, double delay_ms)
{
    sensor_clock clock;
    clock.period_us = rate_hz > 0 ? whole_microseconds(1e6 / rate_hz) : 0;
    clock.delay_us = whole_microseconds(delay_ms * 1000.0);
    return clock;
}

bool takes_sample(const sensor_clock& clock, std::uint64_t frame_us, std::uint64_t previous_us,
                  bool first_frame)
{
    if (first_frame || clock.period_us == 0)
        return true;
    // Some k * T lies in (previous, frame].
    return frame_us / clock.period_us > previous_us / clock.period_us;
}

std::uint64_t delivery_us(const sensor_clock& clock, std::uint64_t sample_us, std::uint64_t frame_period_us)
{
    const std::uint64_t due = sample_us + clock.delay_us;
    return (due + frame_period_us - 1) / frame_period_us * frame_period_us;
}

std::size_t readings_in_flight(const sensor_clock& clock, std::uint64_t frame_period_us)
{
    // Samples are taken at frames, at least floor(T / P) frames apart (and
    // one): 30 Hz at 16 ms frames samples 48 and 32 ms apart, less than T.
    // When a frame takes its sample, the readings still waiting were taken in
    // the delay before the previous frame (a half-open interval of length d
    // holds at most ceil(d / spacing) of them); the new one makes one more.
    const std::uint64_t frames_apart =
        clock.period_us > frame_period_us ? clock.period_us / frame_period_us : 1;
    const std::uint64_t spacing = frames_apart * frame_period_us;
    return static_cast<std::size_t>((clock.delay_us + spacing - 1) / spacing + 1);
}

std::string timing_fault(const std::string& name, double rate_hz, unsigned frame_period_ms)
{
    const double frame_rate = 1000.0 / frame_period_ms;
    // The period in whole microseconds, as the clock rounds it, against the frame's.
    const sensor_clock clock = clock_of(rate_hz, 0);
    if (rate_hz <= 0 || clock.period_us >= std::uint64_t(frame_period_ms) * 1000)
        return std::string();
    std::ostringstream text;
    text << "sensor '" << name << "': rate_hz " << rate_hz << " is above the frame rate (" << frame_rate
         << " Hz at " << frame_period_ms << " ms frames)";
    return text.str();
}
