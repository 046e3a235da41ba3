// The session snapshot's reader (session/session_snapshot.h): any bytes are
// either refused with a one-line reason, or read into a snapshot whose car
// has the layout's four rangefinders and whose bytes, written again, read
// back the same; never a crash, nor an allocation that damaged counts ask
// for. Half the inputs are taken as the fields alone, given the magic, the
// version and a checksum that fits, so that the fuzzer reaches the fields'
// reading rather than stopping at the checksum. What it reads is then
// checked as a restore checks it (session/snapshot_check.h) against the
// built-in track's floor: accepted, or refused with one line, never a crash.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "car/car_description.h"
#include "session/session_snapshot.h"
#include "session/snapshot_check.h"
#include "world/track_layout.h"

namespace
{
// The snapshot's checksum: FNV-1a over everything before it.
std::uint64_t fnv1a(std::string_view bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes)
    {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string framed;
    if (size > 0 && data[0] % 2 == 0)
    {
        framed = std::string("RDZS\x02\x00\x00\x00", 8) +
                 std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
        const std::uint64_t sum = fnv1a(framed);
        for (int i = 0; i < 8; ++i)
            framed.push_back(static_cast<char>(sum >> (8 * i)));
    }
    else
        framed.assign(reinterpret_cast<const char*>(data), size);
    const std::string_view bytes(framed);
    std::string error;
    const std::optional<session_snapshot> read = session_snapshot::from_bytes(bytes, error);
    if (!read)
    {
        if (error.empty() || error.find('\n') != std::string::npos)
            __builtin_trap();
        return 0;
    }
    if (read->car.rangefinders.size() != 4)
        __builtin_trap();
    // Both front wheels are written from the one value: bytes whose two
    // wheels differ read back as the first one's twice.
    const std::string again = read->to_bytes();
    std::string reread_error;
    const std::optional<session_snapshot> reread = session_snapshot::from_bytes(again, reread_error);
    if (!reread || reread->to_bytes() != again)
        __builtin_trap();

    snapshot_reach reach;
    reach.frame_ms = read->frame_ms == 0 ? 16 : read->frame_ms;
    reach.min_x = -500;
    reach.max_x = 9500;
    reach.min_z = -5500;
    reach.max_z = 500;
    reach.body_y = track_layout::start_y;
    reach.roll = track_layout::start_roll_degrees;
    reach.line_mm = 24000;
    reach.line_points = 400;
    const car_description car =
        read->has_variation ? described_car(read->variation) : model_car_description();
    std::string refusal;
    if (!check_snapshot(*read, car, limits_of(car), reach, refusal) &&
        (refusal.empty() || refusal.find('\n') != std::string::npos))
        __builtin_trap();
    return 0;
}
