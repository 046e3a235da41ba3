#ifndef REDEZE_SENSOR_CREADING_QUEUE_H
#define REDEZE_SENSOR_CREADING_QUEUE_H

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sensor/sensor_timing.h"

// The readings of one sensor between the frame that takes them and the frame
// that hands them to the autopilot (sensor_timing.h has the rule), and the
// newest one handed over. A ring of slots made once, so that a frame neither
// allocates nor copies a reading: the sensor writes its sample straight into
// next_slot() (a camera's image, a scan's ranges), push() files it, deliver()
// moves the frame's due readings over. A plain value: copying the queue
// copies the sensor's pending readings (snapshots).
//
// Order within a frame: next_slot() and push() for the frame's sample (when
// takes_sample says so), then deliver() with the frame's time.
template <class Reading>
class Creading_queue
{
public:
    // in_flight: readings_in_flight() for the sensor's clock and the run's
    // frame period; every slot starts as a copy of blank (sized buffers).
    Creading_queue(const sensor_clock& clock, std::size_t in_flight, const Reading& blank)
        : clock(clock), slots(in_flight + 1, blank), times(in_flight + 1, 0)
    {
    }

    // Where the frame's sample is to be written.
    Reading& next_slot()
    {
        assert(waiting + 1 < slots.size());  // more in flight than the clock allows
        return slots[(head + waiting) % slots.size()];
    }
    // Files the sample written into next_slot(), taken at sample_us.
    void push(std::uint64_t sample_us)
    {
        assert(waiting + 1 < slots.size());
        times[(head + waiting) % slots.size()] = sample_us;
        ++waiting;
    }
    // Hands over every waiting reading due by the frame at frame_us; the newest
    // of them becomes latest().
    void deliver(std::uint64_t frame_us)
    {
        while (waiting > 0 && delivered_by(clock, times[head], frame_us))
        {
            newest = head;
            head = (head + 1) % slots.size();
            --waiting;
        }
    }

    // The newest reading handed over, or null before the first.
    const Reading* latest() const { return newest < slots.size() ? &slots[newest] : nullptr; }
    // Its sample time, us (0 before the first).
    std::uint64_t latest_sample_us() const { return newest < slots.size() ? times[newest] : 0; }
    // Readings taken and not yet handed over.
    std::size_t in_flight() const { return waiting; }

    // Forgets every reading (a restarted run).
    void clear()
    {
        head = 0;
        waiting = 0;
        newest = no_reading;
    }

private:
    static constexpr std::size_t no_reading = ~std::size_t(0);

    sensor_clock clock;
    std::vector<Reading> slots;
    std::vector<std::uint64_t> times;
    std::size_t head = 0;     // the oldest waiting reading's slot
    std::size_t waiting = 0;  // readings taken, not yet handed over
    std::size_t newest = no_reading;
};

#endif
