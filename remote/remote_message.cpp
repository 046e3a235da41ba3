#include "remote/remote_message.h"

#include <cmath>
#include <cstring>

#include "text/json_reader.h"

namespace remote
{
namespace
{
constexpr std::size_t max_join_text = 256;
constexpr std::uint32_t max_join_car = 8;

// The bytes of a value in little-endian order, on any host.
template <typename T>
void put_bits(unsigned char* at, T bits)
{
    for (std::size_t i = 0; i < sizeof(T); ++i)
        at[i] = static_cast<unsigned char>(bits >> (8 * i));
}

template <typename T>
T get_bits(const unsigned char* at)
{
    T bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bits |= static_cast<T>(at[i]) << (8 * i);
    return bits;
}

const unsigned char* bytes_of(const std::string& body)
{
    return reinterpret_cast<const unsigned char*>(body.data());
}

bool has_size(const std::string& body, std::size_t size, const char* what, std::string& error)
{
    if (body.size() == size)
        return true;
    error = std::string("a ") + what + " has " + std::to_string(body.size()) + " bytes, not " +
            std::to_string(size);
    return false;
}

bool read_text_member(const json_value& object, const char* key, std::string& out, std::string& error)
{
    const json_value* value = object.find(key);
    if (!value)
        return true;
    if (value->type != json_value::kind::string || value->text.size() > max_join_text)
    {
        error = std::string("the join's \"") + key + "\" is not a string of at most " +
                std::to_string(max_join_text) + " bytes";
        return false;
    }
    out = value->text;
    return true;
}

bool read_whole_member(const json_value& object, const char* key, std::uint32_t low, std::uint32_t high,
                       std::uint32_t& out, std::string& error)
{
    const json_value* value = object.find(key);
    if (!value)
        return true;
    if (value->type != json_value::kind::number || !(value->number >= low && value->number <= high) ||
        value->number != std::floor(value->number))
    {
        error = std::string("the join's \"") + key + "\" is not a whole number from " + std::to_string(low) +
                " to " + std::to_string(high);
        return false;
    }
    out = static_cast<std::uint32_t>(value->number);
    return true;
}
}  // namespace

const char* message_type_name(std::uint32_t type)
{
    switch (static_cast<message_type>(type))
    {
    case message_type::join:
        return "join";
    case message_type::welcome:
        return "welcome";
    case message_type::refuse:
        return "refuse";
    case message_type::restart:
        return "restart";
    case message_type::observation:
        return "observation";
    case message_type::command:
        return "command";
    case message_type::reset:
        return "reset";
    case message_type::end:
        return "end";
    case message_type::goodbye:
        return "goodbye";
    }
    return "unknown";
}

bool known_message_type(std::uint32_t type)
{
    return type >= static_cast<std::uint32_t>(message_type::join) &&
           type <= static_cast<std::uint32_t>(message_type::goodbye);
}

void put_u32(unsigned char* at, std::uint32_t v)
{
    put_bits(at, v);
}

void put_f32(unsigned char* at, float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    put_bits(at, bits);
}

void put_f64(unsigned char* at, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    put_bits(at, bits);
}

std::uint32_t get_u32(const unsigned char* at)
{
    return get_bits<std::uint32_t>(at);
}

float get_f32(const unsigned char* at)
{
    const std::uint32_t bits = get_bits<std::uint32_t>(at);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

double get_f64(const unsigned char* at)
{
    const std::uint64_t bits = get_bits<std::uint64_t>(at);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::string framed(message_type type, const std::string& body)
{
    std::string out(header_bytes + body.size(), '\0');
    unsigned char* at = reinterpret_cast<unsigned char*>(&out[0]);
    put_u32(at, static_cast<std::uint32_t>(body.size()));
    put_u32(at + 4, static_cast<std::uint32_t>(type));
    std::memcpy(at + header_bytes, body.data(), body.size());
    return out;
}

std::string encode(const restart_message& m)
{
    unsigned char body[restart_bytes];
    put_u32(body, m.frame);
    put_u32(body + 4, m.time_ms);
    put_u32(body + 8, m.episode);
    put_u32(body + 12, m.seed);
    return framed(message_type::restart, std::string(reinterpret_cast<char*>(body), sizeof body));
}

void encode_body(const observation_message& m, unsigned char* out)
{
    const std::uint32_t words[8] = {m.frame,         m.time_ms, m.episode,        m.flags,
                                    m.applied_frame, m.laps,    m.lap_elapsed_ms, m.contacts};
    for (int i = 0; i < 8; ++i)
        put_u32(out + 4 * i, words[i]);
    const float singles[10] = {m.speed,      m.user_steering,   m.user_throttle, m.x,
                               m.z,          m.heading_degrees, m.acceleration,  m.yaw_rate,
                               m.last_lap_s, m.best_lap_s};
    for (int i = 0; i < 10; ++i)
        put_f32(out + 32 + 4 * i, singles[i]);
    const double doubles[4] = {m.progress_mm, m.lateral_mm, m.distance_mm, m.lap_progress_mm};
    for (int i = 0; i < 4; ++i)
        put_f64(out + 72 + 8 * i, doubles[i]);
    for (std::size_t i = 0; i < rangefinder_count; ++i)
        put_f32(out + car_block_bytes + 4 * i, m.ranges[i]);
}

std::string encode(const observation_message& m)
{
    unsigned char body[observation_bytes];
    encode_body(m, body);
    return framed(message_type::observation, std::string(reinterpret_cast<char*>(body), sizeof body));
}

void encode_body(const command_message& m, unsigned char* out)
{
    put_u32(out, m.frame);
    put_u32(out + 4, m.time_ms);
    put_f32(out + 8, m.steering);
    put_f32(out + 12, m.throttle);
}

std::string encode(const command_message& m)
{
    unsigned char body[command_bytes];
    encode_body(m, body);
    return framed(message_type::command, std::string(reinterpret_cast<char*>(body), sizeof body));
}

std::string encode(const reset_message& m)
{
    unsigned char body[reset_bytes];
    put_u32(body, m.frame);
    put_u32(body + 4, m.time_ms);
    put_u32(body + 8, m.has_seed ? 1u : 0u);
    put_u32(body + 12, m.has_seed ? m.seed : 0u);
    return framed(message_type::reset, std::string(reinterpret_cast<char*>(body), sizeof body));
}

std::string encode(const end_message& m)
{
    std::string body(4 + (m.has_observation ? observation_bytes : 0), '\0');
    unsigned char* at = reinterpret_cast<unsigned char*>(&body[0]);
    put_u32(at, m.has_observation ? static_cast<std::uint32_t>(observation_bytes) : 0u);
    if (m.has_observation)
        encode_body(m.last, at + 4);
    return framed(message_type::end, body + m.json);
}

std::string encode(const join_message& m)
{
    std::string json = std::string("{\"protocol\": ") + json_quoted(protocol_name) +
                       ", \"version\": " + std::to_string(m.version);
    if (!m.client.empty())
        json += ", \"client\": " + json_quoted(m.client);
    if (!m.token.empty())
        json += ", \"token\": " + json_quoted(m.token);
    if (m.car != 0)
        json += ", \"car\": " + std::to_string(m.car);
    if (m.transport != "socket")
        json += ", \"transport\": " + json_quoted(m.transport);
    return framed(message_type::join, json + "}");
}

bool decode(const std::string& body, restart_message& out, std::string& error)
{
    if (!has_size(body, restart_bytes, "restart", error))
        return false;
    const unsigned char* at = bytes_of(body);
    out.frame = get_u32(at);
    out.time_ms = get_u32(at + 4);
    out.episode = get_u32(at + 8);
    out.seed = get_u32(at + 12);
    return true;
}

bool decode(const std::string& body, observation_message& out, std::string& error)
{
    // Later versions may append sensors: a longer body is read as far as
    // version 1 goes.
    if (body.size() < observation_bytes)
    {
        error = "an observation has " + std::to_string(body.size()) + " bytes, fewer than " +
                std::to_string(observation_bytes);
        return false;
    }
    const unsigned char* at = bytes_of(body);
    std::uint32_t* words[8] = {&out.frame,         &out.time_ms, &out.episode,        &out.flags,
                               &out.applied_frame, &out.laps,    &out.lap_elapsed_ms, &out.contacts};
    for (int i = 0; i < 8; ++i)
        *words[i] = get_u32(at + 4 * i);
    float* singles[10] = {&out.speed,      &out.user_steering,   &out.user_throttle, &out.x,
                          &out.z,          &out.heading_degrees, &out.acceleration,  &out.yaw_rate,
                          &out.last_lap_s, &out.best_lap_s};
    for (int i = 0; i < 10; ++i)
        *singles[i] = get_f32(at + 32 + 4 * i);
    double* doubles[4] = {&out.progress_mm, &out.lateral_mm, &out.distance_mm, &out.lap_progress_mm};
    for (int i = 0; i < 4; ++i)
        *doubles[i] = get_f64(at + 72 + 8 * i);
    for (std::size_t i = 0; i < rangefinder_count; ++i)
        out.ranges[i] = get_f32(at + car_block_bytes + 4 * i);
    return true;
}

bool decode(const std::string& body, command_message& out, std::string& error)
{
    if (!has_size(body, command_bytes, "command", error))
        return false;
    const unsigned char* at = bytes_of(body);
    out.frame = get_u32(at);
    out.time_ms = get_u32(at + 4);
    out.steering = get_f32(at + 8);
    out.throttle = get_f32(at + 12);
    if (!std::isfinite(out.steering) || !std::isfinite(out.throttle))
    {
        error = "the command for frame " + std::to_string(out.frame) + " holds a " +
                (std::isfinite(out.steering) ? "throttle" : "steering") + " that is not a finite number";
        return false;
    }
    return true;
}

bool decode(const std::string& body, reset_message& out, std::string& error)
{
    if (!has_size(body, reset_bytes, "reset", error))
        return false;
    const unsigned char* at = bytes_of(body);
    out.frame = get_u32(at);
    out.time_ms = get_u32(at + 4);
    const std::uint32_t flags = get_u32(at + 8);
    if (flags > 1)
    {
        error = "a reset has flags " + std::to_string(flags) + "; only bit 0 (a seed is given) is defined";
        return false;
    }
    out.has_seed = flags == 1;
    out.seed = get_u32(at + 12);
    return true;
}

bool decode(const std::string& body, end_message& out, std::string& error)
{
    if (body.size() < 4)
    {
        error = "an end has " + std::to_string(body.size()) + " bytes, fewer than 4";
        return false;
    }
    const std::uint32_t n = get_u32(bytes_of(body));
    if (n > body.size() - 4 || (n != 0 && n < observation_bytes))
    {
        error = "an end announces an observation of " + std::to_string(n) + " bytes in a body of " +
                std::to_string(body.size());
        return false;
    }
    out.has_observation = n != 0;
    if (out.has_observation && !decode(body.substr(4, n), out.last, error))
        return false;
    out.json = body.substr(4 + n);
    return true;
}

bool decode(const std::string& body, join_message& out, std::string& error)
{
    out = join_message();
    json_value join;
    std::string fault;
    if (!read_json(body, join, fault))
    {
        error = "the join is not JSON: " + fault;
        return false;
    }
    if (join.type != json_value::kind::object)
    {
        error = std::string("the join is ") + json_kind_name(join.type) + ", not an object";
        return false;
    }
    for (const auto& member : join.members)
        if (member.first != "protocol" && member.first != "version" && member.first != "client" &&
            member.first != "token" && member.first != "car" && member.first != "transport")
        {
            error = "the join has an unknown member \"" + json_shown(member.first) + "\"";
            return false;
        }
    const json_value* protocol = join.find("protocol");
    if (!protocol || protocol->type != json_value::kind::string || protocol->text != protocol_name)
    {
        error = std::string("the join does not name the protocol \"") + protocol_name + "\"";
        return false;
    }
    if (!join.find("version"))
    {
        error = "the join has no \"version\"";
        return false;
    }
    if (!read_whole_member(join, "version", 0, 0xFFFFFFFFu, out.version, error) ||
        !read_text_member(join, "client", out.client, error) ||
        !read_text_member(join, "token", out.token, error) ||
        !read_whole_member(join, "car", 1, max_join_car, out.car, error) ||
        !read_text_member(join, "transport", out.transport, error))
        return false;
    if (out.transport != "socket" && out.transport != "shm")
    {
        error =
            "the join's \"transport\" is \"" + json_shown(out.transport) + "\", not \"socket\" nor \"shm\"";
        return false;
    }
    return true;
}

std::string json_quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += c;
        }
        else if (u < 0x20)
        {
            static const char digits[] = "0123456789abcdef";
            out += "\\u00";
            out += digits[u >> 4];
            out += digits[u & 15];
        }
        else
            out += c;
    }
    return out + "\"";
}
}  // namespace remote
