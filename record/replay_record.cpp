#include "record/replay_record.h"

#include <cstring>

namespace
{
void put32(unsigned char* out, std::uint32_t v)
{
    out[0] = static_cast<unsigned char>(v);
    out[1] = static_cast<unsigned char>(v >> 8);
    out[2] = static_cast<unsigned char>(v >> 16);
    out[3] = static_cast<unsigned char>(v >> 24);
}

void put64(unsigned char* out, std::uint64_t v)
{
    put32(out, static_cast<std::uint32_t>(v));
    put32(out + 4, static_cast<std::uint32_t>(v >> 32));
}

void put_float(unsigned char* out, float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    put32(out, bits);
}

void put_double(unsigned char* out, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    put64(out, bits);
}

std::uint32_t get32(const unsigned char* in)
{
    return std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16 |
           std::uint32_t(in[3]) << 24;
}

float get_float(const unsigned char* in)
{
    const std::uint32_t bits = get32(in);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

double get_double(const unsigned char* in)
{
    const std::uint64_t bits = std::uint64_t(get32(in)) | std::uint64_t(get32(in + 4)) << 32;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
}  // namespace

std::string replay_header(const replay_header_fields& h)
{
    unsigned char fixed[replay_fixed_header_bytes] = {};
    std::memcpy(fixed, replay_magic, replay_magic_bytes);
    const std::size_t label = std::min(h.label.size(), replay_max_label_bytes);
    put32(fixed + 16, static_cast<std::uint32_t>(replay_fixed_header_bytes + label));
    put32(fixed + 20, replay_record_bytes);
    put32(fixed + 24, h.frame_ms);
    put32(fixed + 28, h.seed);
    put64(fixed + 32, h.track);
    put32(fixed + 40, h.has_centre_line ? 1u : 0u);
    put32(fixed + 44, static_cast<std::uint32_t>(label));
    return std::string(reinterpret_cast<const char*>(fixed), sizeof fixed) + h.label.substr(0, label);
}

void write_replay_record(unsigned char* out, const frame_record& f)
{
    put32(out, f.time_ms);
    const float values[12] = {
        f.x,    f.z,     f.heading_degrees, f.speed, f.acceleration,     f.yaw_rate,
        f.left, f.right, f.front,           f.top,   f.steering_command, f.throttle_command};
    for (int i = 0; i < 12; ++i)
        put_float(out + 4 + 4 * i, values[i]);
    put32(out + 52, f.laps);
    put32(out + 56, f.contact ? 1u : 0u);
    put32(out + 60, 0);
    put_double(out + 64, f.progress_mm);
    put_double(out + 72, f.lateral_mm);
}

void read_replay_record(const unsigned char* in, frame_record& f)
{
    f.time_ms = get32(in);
    float* const values[12] = {
        &f.x,    &f.z,     &f.heading_degrees, &f.speed, &f.acceleration,     &f.yaw_rate,
        &f.left, &f.right, &f.front,           &f.top,   &f.steering_command, &f.throttle_command};
    for (int i = 0; i < 12; ++i)
        *values[i] = get_float(in + 4 + 4 * i);
    f.laps = get32(in + 52);
    f.contact = (get32(in + 56) & 1u) != 0;
    f.progress_mm = get_double(in + 64);
    f.lateral_mm = get_double(in + 72);
}
