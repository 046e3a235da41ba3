// Arbitrary bytes as the sensors of a vehicle file (a list of entries, or
// one entry): reading must never crash, hang or read out of bounds, and the
// result must be what the reader promises: entries whose text reads back as
// itself, whose numbers lie in the table's ranges, and from which a run's
// clocks, a scan's caster and a camera's renderer can be made; or one line
// of error that gives its place.
#include <cstdint>
#include <string>
#include <vector>

#include "camera/Ccamera_renderer.h"
#include "fuzz/fuzz_check.h"
#include "sensor/Cscan_caster.h"
#include "sensor/sensor_entry.h"
#include "sensor/sensor_fields.h"
#include "sensor/sensor_timing.h"

namespace
{
void made_from(const sensor_entry& e)
{
    const sensor_basics& b = basics_of(e);
    check(b.rate_hz >= 0 && b.rate_hz <= sensor_limits::max_rate_hz);
    check(b.delay_ms >= 0 && b.delay_ms <= sensor_limits::max_delay_ms);
    const sensor_clock clock = clock_of(b.rate_hz, b.delay_ms);
    check(readings_in_flight(clock, 1000) <= 1001 && readings_in_flight(clock, 1000) >= 1);
    if (const scan_description* s = std::get_if<scan_description>(&e))
    {
        check(s->beams >= 2 && s->beams <= sensor_limits::max_beams);
        Cscan_caster caster(*s);
        check(caster.beams() == s->beams);
    }
    if (const camera_description* c = std::get_if<camera_description>(&e))
    {
        check(c->width >= 1 && c->height >= 1 &&
              double(c->width) * c->height <= sensor_limits::max_camera_pixels);
        // Small pictures only: a big one is valid, and slow to set up.
        if (c->width * c->height <= 4096)
        {
            Ccamera_renderer renderer(*c);
            check(renderer.picture_bytes() == std::size_t(c->width) * c->height * 3);
        }
    }
}

void round_trip(const sensor_entry& e)
{
    const std::string text = sensor_entry_text(e, "  ");
    json_value v;
    std::string error;
    check(read_json(text, v, error));
    sensor_entry again;
    check(read_sensor_entry(v, "sensors[1]", again, error));
    check(sensor_entry_text(again, "  ") == text);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    json_value v;
    std::string error;
    if (!read_json(text, v, error))
        return 0;
    std::vector<sensor_entry> entries;
    bool read;
    if (v.type == json_value::kind::array)
        read = read_sensor_entries(v, entries, error);
    else
    {
        entries.resize(1);
        read = read_sensor_entry(v, "sensors[1]", entries[0], error);
    }
    if (!read)
    {
        check(!error.empty() && error.find('\n') == std::string::npos && error.rfind("line ", 0) == 0);
        return 0;
    }
    for (const sensor_entry& e : entries)
    {
        made_from(e);
        round_trip(e);
    }
    return 0;
}
