#ifndef REDEZE_SENSOR_SENSOR_TIMING_H
#define REDEZE_SENSOR_SENSOR_TIMING_H

#include <cstdint>
#include <string>

// When a sensor takes its samples and when the autopilot gets them, in
// simulated time. The one rule, for every sensor type:
//
//   1. A sensor of rate r takes sample k (k = 0, 1, 2, ...) at time k * T,
//      T = 1 s / r rounded to the nearest microsecond (half up). A sensor
//      sampled every frame (rate 0) takes a sample at every frame.
//   2. The sample is taken from the car's state at the first frame whose
//      time f is >= k * T, and carries f as its sample time. A frame takes at
//      most one sample of each sensor: rates above the frame rate are refused
//      (timing_fault).
//   3. A reading with sample time s, of a sensor whose delay is d (whole
//      microseconds, d = delay in ms rounded to the nearest microsecond),
//      reaches the autopilot at the first frame whose time is >= s + d. With
//      d = 0 that is the frame the sample was taken in: the frame's samples
//      are taken before its autopilot call. The autopilot keeps the newest
//      reading it has been given (a latest-value buffer): a slow sensor's
//      reading stays stale until the next one arrives.
//
// Why the sample is taken at a frame and stamped with the frame's time, not
// at k * T with an interpolated state: frames are where the car's state
// exists, so every reading is one of the states that snapshots and replays
// hold, and its time says exactly which. A rate that does not divide the frame
// rate then samples at uneven intervals (30 Hz at 16 ms frames: 48, 32, 32 ms
// apart, 33.3 ms on average), as a real sensor polled by a fixed-rate loop
// does. Why T in whole microseconds: the rule is integer arithmetic, the same
// on every build; 30 Hz becomes 33,333 us, 36 ms slow in an hour.
//
// Times are microseconds of simulated time from the run's start (frame k of a
// run of period P ms is at k * P * 1000 us).
struct sensor_clock
{
    std::uint64_t period_us = 0;  // T; 0: every frame
    std::uint64_t delay_us = 0;   // d
};

// The clock of a sensor of rate rate_hz (0: every frame) and delay delay_ms.
// Both must be finite and >= 0 (the description readers check that).
sensor_clock clock_of(double rate_hz, double delay_ms);

// Whether the frame at frame_us takes a sample, the run's previous frame
// having been at previous_us (first_frame: there was none, the frame takes
// sample 0).
bool takes_sample(const sensor_clock& clock, std::uint64_t frame_us, std::uint64_t previous_us,
                  bool first_frame);

// Whether a reading sampled at sample_us has reached the autopilot by the
// frame at frame_us.
inline bool delivered_by(const sensor_clock& clock, std::uint64_t sample_us, std::uint64_t frame_us)
{
    return frame_us >= sample_us + clock.delay_us;
}

// The frame time (a multiple of frame_period_us) at which a reading sampled
// at sample_us reaches the autopilot.
std::uint64_t delivery_us(const sensor_clock& clock, std::uint64_t sample_us, std::uint64_t frame_period_us);

// At most this many readings of the sensor are ever waiting for their frame
// (taken, not yet delivered) with frames frame_period_us apart: the size of
// its queue (Creading_queue).
std::size_t readings_in_flight(const sensor_clock& clock, std::uint64_t frame_period_us);

// Empty when a sensor of rate rate_hz can run with frames of frame_period_ms,
// else one line naming it, e.g. "sensor 'front': rate_hz 100 is above the
// frame rate (62.5 Hz at 16 ms frames)".
std::string timing_fault(const std::string& name, double rate_hz, unsigned frame_period_ms);

#endif
