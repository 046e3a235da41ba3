#include "session/session_snapshot.h"

#include <cassert>
#include <cstring>
#include <type_traits>

namespace
{
// "RDZS" and the layout's version: a reader refuses any other.
const char magic[4] = {'R', 'D', 'Z', 'S'};
// 2: the car's variation.
const std::uint32_t format_version = 2;
// The rangefinders of the layout: the built-in car's four.
const std::size_t snapshot_rangefinders = 4;
// Laps and plug-in bytes a snapshot may hold: far beyond any run, small
// enough that damaged counts cannot ask for gigabytes.
const std::uint32_t max_laps = 1u << 20;
const std::uint32_t max_autopilot_bytes = session_snapshot::max_autopilot_bytes;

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

// Fixed little-endian layout whatever the host: integers byte by byte,
// floating-point numbers as their IEEE bits.
class writer
{
public:
    std::string out;

    void u8(std::uint8_t v) { out.push_back(static_cast<char>(v)); }
    void u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void u64(std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void f32(float v)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    void f64(double v)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        u64(bits);
    }
    void flag(bool v) { u8(v ? 1 : 0); }
};

class reader
{
public:
    explicit reader(std::string_view bytes) : in(bytes) {}

    bool ok() const { return good; }
    bool at_end() const { return at == in.size(); }

    std::uint8_t u8()
    {
        if (at >= in.size())
        {
            good = false;
            return 0;
        }
        return static_cast<std::uint8_t>(in[at++]);
    }
    std::uint32_t u32()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(u8()) << (8 * i);
        return v;
    }
    std::uint64_t u64()
    {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= static_cast<std::uint64_t>(u8()) << (8 * i);
        return v;
    }
    float f32()
    {
        const std::uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    double f64()
    {
        const std::uint64_t bits = u64();
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    bool flag()
    {
        const std::uint8_t v = u8();
        if (v > 1)
            good = false;
        return v == 1;
    }
    void refuse() { good = false; }
    // Room for count items of item_bytes each, checked before any allocation.
    bool room_for(std::uint64_t count, std::uint64_t item_bytes)
    {
        if (count * item_bytes > in.size() - at)
            good = false;
        return good;
    }

private:
    std::string_view in;
    std::size_t at = 0;
    bool good = true;
};

// One list of fields for both directions, so writing and reading cannot
// drift apart: io is a writer (values read from s) or a reader (values
// stored into s).
template <class Io, class Snapshot>
void fields(Io& io, Snapshot& s)
{
    constexpr bool reading = std::is_same<Io, reader>::value;
    const auto u32 = [&io](auto& v)
    {
        if constexpr (reading)
            v = io.u32();
        else
            io.u32(v);
    };
    const auto f32 = [&io](auto& v)
    {
        if constexpr (reading)
            v = io.f32();
        else
            io.f32(v);
    };
    const auto f64 = [&io](auto& v)
    {
        if constexpr (reading)
            v = io.f64();
        else
            io.f64(v);
    };
    const auto flag = [&io](auto& v)
    {
        if constexpr (reading)
            v = io.flag();
        else
            io.flag(v);
    };

    if constexpr (reading)
        s.track = io.u64();
    else
        io.u64(s.track);
    u32(s.frame_ms);

    auto& r = s.record;
    u32(r.frames);
    u32(r.time_ms);
    f32(r.x);
    f32(r.z);
    f32(r.heading_degrees);
    f32(r.speed);
    f32(r.acceleration);
    f32(r.yaw_rate);
    f32(r.left);
    f32(r.right);
    f32(r.front);
    f32(r.top);
    f32(r.steering_command);
    f32(r.throttle_command);
    u32(r.laps);
    f32(r.last_lap_s);
    f32(r.best_lap_s);
    flag(r.timing);
    flag(r.in_gate);
    u32(r.lap_elapsed_ms);
    flag(r.contact);
    u32(r.contacts);
    flag(r.last_lap_valid);
    f64(r.progress_mm);
    f64(r.lateral_mm);
    f64(r.distance_mm);
    f64(r.lap_progress_mm);

    auto& c = s.car;
    f32(c.position.X);
    f32(c.position.Y);
    f32(c.position.Z);
    f32(c.rotation.X);
    f32(c.rotation.Y);
    f32(c.rotation.Z);
    f32(c.throttle);
    f32(c.steering);
    u32(c.last_update_ms);
    f32(c.speed);
    f32(c.acceleration);
    f32(c.yaw_rate);
    // Both front wheels, which always show the same steering.
    float right_wheel = c.wheel_steering;
    f32(c.wheel_steering);
    f32(right_wheel);
    if constexpr (reading)
        c.rangefinders.resize(snapshot_rangefinders);
    for (auto& l : c.rangefinders)
    {
        f32(l.distance);
        u32(l.generator);
        f64(l.saved);
        flag(l.saved_available);
    }

    flag(c.autopilot_active);
    f32(c.user_steering);
    f32(c.user_throttle);
    auto& laps = c.laps;
    flag(laps.first_crossing);
    u32(laps.last_crossing_ms);
    u32(laps.lap_count);
    f32(laps.best_lap_seconds);
    std::uint32_t count = static_cast<std::uint32_t>(laps.lap_times.size());
    u32(count);
    if constexpr (reading)
    {
        if (count > max_laps || !io.room_for(count, 4))
            return;
        laps.lap_times.resize(count);
    }
    for (auto& t : laps.lap_times)
        f32(t);
    flag(laps.in_gate);
    f32(c.steering_command);
    f32(c.throttle_command);

    auto& j = s.judge;
    count = static_cast<std::uint32_t>(j.done.size());
    u32(count);
    if constexpr (reading)
    {
        if (count > max_laps || !io.room_for(count, 4 + 1 + 4 + 8))
            return;
        j.done.resize(count);
    }
    for (auto& lap : j.done)
    {
        f32(lap.time_s);
        flag(lap.valid);
        u32(lap.contacts);
        f64(lap.progress_mm);
    }
    u32(j.episodes);
    flag(j.touching);
    u32(j.lap_contacts);
    f64(j.lap_progress);

    flag(s.has_tracker);
    auto& t = s.tracker;
    flag(t.placed);
    f64(t.last_x);
    f64(t.last_z);
    f64(t.last.progress);
    f64(t.last.offset);
    f64(t.last.half_width);
    f64(t.last.distance);
    std::uint64_t segment = t.last.segment;
    if constexpr (reading)
        segment = io.u64();
    else
        io.u64(segment);
    if constexpr (reading)
        t.last.segment = static_cast<std::size_t>(segment);
    f64(t.total);
    f64(t.lap_start);
    for (auto& p : s.last_footprint)
    {
        f64(p.x);
        f64(p.z);
    }

    flag(s.has_variation);
    for (int i = 0; i < vary_parameter_count; ++i)
    {
        const vary_parameter p = static_cast<vary_parameter>(i);
        double value = parameter_value(s.variation, p);
        f64(value);
        if constexpr (reading)
        {
            // Damaged bytes must not make a car outside the bounds.
            const vary_parameter_info& info = parameter_info(p);
            if (!(value >= info.lowest && value <= info.highest) ||
                (info.whole && value != static_cast<double>(static_cast<std::uint32_t>(value))))
            {
                io.refuse();
                return;
            }
            set_parameter(s.variation, p, value);
        }
    }
    for (auto& v : s.variation.dropout_start)
        u32(v);
    // The delay's pending pairs, oldest first, as throttle, steering.
    std::vector<Ccommand_delay::commands> pending;
    if constexpr (!reading)
        pending = c.delay.pending();
    count = static_cast<std::uint32_t>(2 * pending.size());
    u32(count);
    if constexpr (reading)
    {
        if (count != 2 * s.variation.command_delay_frames || !io.room_for(count, 4))
        {
            io.refuse();
            return;
        }
        pending.resize(count / 2);
    }
    for (auto& p : pending)
    {
        f32(p.throttle);
        f32(p.steering);
    }
    if constexpr (reading)
        c.delay.restore(pending);
    for (auto& l : c.rangefinders)
        u32(l.dropout_generator);

    count = static_cast<std::uint32_t>(s.autopilot.size());
    u32(count);
    if constexpr (reading)
    {
        if (count > max_autopilot_bytes || !io.room_for(count, 1))
            return;
        s.autopilot.resize(count);
        for (auto& b : s.autopilot)
            b = io.u8();
    }
    else
        for (unsigned char b : s.autopilot)
            io.u8(b);
}
}  // namespace

std::string session_snapshot::to_bytes() const
{
    assert(car.rangefinders.size() == snapshot_rangefinders);
    writer w;
    w.out.append(magic, sizeof magic);
    w.u32(format_version);
    fields(w, *this);
    w.u64(fnv1a(w.out));
    return w.out;
}

std::optional<session_snapshot> session_snapshot::from_bytes(std::string_view bytes, std::string& error)
{
    if (bytes.size() < sizeof magic + 4 + 8 || std::memcmp(bytes.data(), magic, sizeof magic) != 0)
    {
        error = "not a session snapshot";
        return std::nullopt;
    }
    const std::string_view body = bytes.substr(0, bytes.size() - 8);
    reader tail(bytes.substr(bytes.size() - 8));
    if (tail.u64() != fnv1a(body))
    {
        error = "the snapshot is damaged (its checksum does not match)";
        return std::nullopt;
    }
    reader r(body.substr(sizeof magic));
    const std::uint32_t version = r.u32();
    if (version != format_version)
    {
        error = "the snapshot has format version " + std::to_string(version) +
                "; this program reads version " + std::to_string(format_version);
        return std::nullopt;
    }
    session_snapshot s;
    fields(r, s);
    if (!r.ok() || !r.at_end())
    {
        error = "the snapshot is damaged (its fields do not fit its length)";
        return std::nullopt;
    }
    return s;
}
