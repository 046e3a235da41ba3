#ifndef REDEZE_REMOTE_REMOTE_MESSAGE_H
#define REDEZE_REMOTE_REMOTE_MESSAGE_H

#include <cstddef>
#include <cstdint>
#include <string>

// The messages of the remote protocol, version 1 (docs/remote/protocol.md,
// which a client is written from): what a process outside the simulator
// exchanges with it to drive a car. Pure encoding and decoding of message
// bodies, little-endian whatever the host; no sockets here.
//
// Every message is framed as an 8-byte header, u32 body size then u32 type,
// and the body. Bodies of readings and commands are fixed little-endian
// records; the handshake (join, welcome) and the end are compact JSON.

namespace remote
{
constexpr std::uint32_t protocol_version = 1;
constexpr const char* protocol_name = "redeze-remote";

constexpr std::size_t header_bytes = 8;
// The largest body a client may send (its join is the largest: a name and
// a token). The server refuses a header announcing more before reading it.
constexpr std::uint32_t max_client_body_bytes = 64u << 10;
// The largest body the server sends (a camera's images will be the
// largest); the welcome states it so that a client can size its buffer.
constexpr std::uint32_t max_server_body_bytes = 16u << 20;

enum class message_type : std::uint32_t
{
    join = 1,         // client -> server, JSON: protocol, version, client name, token, car
    welcome = 2,      // server -> client, JSON: the car, its sensors, the frame period, the track
    refuse = 3,       // server -> client, text: why the join is refused; the server then closes
    restart = 4,      // server -> client: an episode begins (the autopilot's restart call)
    observation = 5,  // server -> client: the input of one frame
    command = 6,      // client -> server: the commands for one frame
    reset = 7,        // client -> server: asks for a new episode (when the welcome allows resets)
    end = 8,          // server -> client: the episode (or the car's run) is over, and why
    goodbye = 9,      // either way: the sender closes; no body needed
};
// "join", "welcome", ...; "unknown" for any other value.
const char* message_type_name(std::uint32_t type);
bool known_message_type(std::uint32_t type);

// A frame's number and simulated time travel in every per-frame message:
// frame k happens at k * frame_ms, and frame 0 is the state before the
// first frame (the start, or a reset). A late, lost or repeated message is
// seen by its frame, never absorbed.

// restart: 16 bytes.
struct restart_message
{
    std::uint32_t frame = 0;    // the frame the episode starts from: 0
    std::uint32_t time_ms = 0;  // its simulated time, ms: 0
    std::uint32_t episode = 0;  // episodes since the server started, 0 first
    std::uint32_t seed = 0;     // the episode's seed of the lidars' noise
};
constexpr std::size_t restart_bytes = 16;

// Flags of an observation.
namespace observation_flags
{
constexpr std::uint32_t autopilot_on = 1u << 0;    // the commands are applied (F4 in the window clears it)
constexpr std::uint32_t contact = 1u << 1;         // the car touched a wall during the previous frame
constexpr std::uint32_t last_lap_valid = 1u << 2;  // the latest completed lap counts
constexpr std::uint32_t timing = 1u << 3;          // the first passage through the arch started the timing
constexpr std::uint32_t car_contact = 1u << 4;     // in a race: in a contact with another car
}  // namespace observation_flags

// observation: the input of frame `frame` (what an in-process autopilot's
// call for that frame receives), and the state the previous frame left.
// A fixed block of car_block_bytes, then the sensors' readings at the
// offsets the welcome gives (version 1: the four rangefinders).
struct observation_message
{
    std::uint32_t frame = 0;    // k >= 1: the frame the reply's command is for
    std::uint32_t time_ms = 0;  // k * frame_ms
    std::uint32_t episode = 0;
    std::uint32_t flags = 0;          // observation_flags
    std::uint32_t applied_frame = 0;  // whose command the previous frame applied (0: none)
    std::uint32_t laps = 0;           // completed laps
    std::uint32_t lap_elapsed_ms = 0;
    std::uint32_t contacts = 0;  // wall contact episodes so far
    float speed = 0.f;           // mm/s, forward
    float user_steering = 0.f;   // the user's commands, [-1, 1] (0 without a joystick)
    float user_throttle = 0.f;
    float x = 0.f;  // body origin, world mm (Y up, left-handed)
    float z = 0.f;
    float heading_degrees = 0.f;  // body rotation about Y, degrees; 0 = facing -X at the start
    float acceleration = 0.f;     // longitudinal, mm/s^2
    float yaw_rate = 0.f;         // rad/s, > 0 turning right
    float last_lap_s = 0.f;       // 0 before the first lap
    float best_lap_s = 0.f;
    double progress_mm = 0;  // along the centre line, [0, length); 0 without one
    double lateral_mm = 0;   // from the centre line, > 0 to its right
    double distance_mm = 0;  // progress since the episode began, unwrapped
    double lap_progress_mm = 0;
    // The four rangefinders, mm, 0 = no echo: left, right, front, top.
    float ranges[4] = {0.f, 0.f, 0.f, 0.f};
};
constexpr std::size_t car_block_bytes = 104;
constexpr std::size_t rangefinder_count = 4;
constexpr std::size_t observation_bytes = car_block_bytes + 4 * rangefinder_count;

// command: 16 bytes.
struct command_message
{
    std::uint32_t frame = 0;    // the observation's frame it answers
    std::uint32_t time_ms = 0;  // that observation's time
    float steering = 0.f;       // [-1, 1], > 0 turns right
    float throttle = 0.f;       // [-1, 1], < 0 brakes
};
constexpr std::size_t command_bytes = 16;

// reset: 16 bytes.
struct reset_message
{
    std::uint32_t frame = 0;    // the observation it answers instead of a command (or the end's)
    std::uint32_t time_ms = 0;  // that observation's time
    bool has_seed = false;      // flags bit 0
    std::uint32_t seed = 0;     // the new episode's seed; without it the seed stays
};
constexpr std::size_t reset_bytes = 16;

// end: u32 n, then n bytes of an observation's body (n = 0 or at least
// observation_bytes): the state the last frame left, numbered as the next
// observation would be; then JSON text: {"end": the run rule's reason,
// "reason": one line, "car", "laps", "valid_laps", "contacts", "resets":
// whether the client may answer with a reset}.
struct end_message
{
    bool has_observation = false;
    observation_message last;
    std::string json;
};

// join: the client's JSON.
struct join_message
{
    std::uint32_t version = 0;
    std::string client;     // the client's name, for the results ("" when not given)
    std::string token;      // the operator's token ("" when not given)
    std::uint32_t car = 0;  // the car asked for, 1-based; 0: the first free one
    // "socket" (the default) or "shm": the messages after the welcome in
    // shared memory (remote/remote_shared_memory.h), over a Unix socket.
    std::string transport = "socket";
};

// Whole messages, header included: what a sender writes.
std::string framed(message_type type, const std::string& body);
std::string encode(const restart_message& m);
std::string encode(const observation_message& m);
std::string encode(const command_message& m);
std::string encode(const reset_message& m);
std::string encode(const end_message& m);
std::string encode(const join_message& m);
// The body of an observation, into a buffer of observation_bytes (no
// allocation: the server writes one per car and frame).
void encode_body(const observation_message& m, unsigned char* out);
void encode_body(const command_message& m, unsigned char* out);

// Bodies as received. False with one line in error naming the fault ("a
// command has 12 bytes, not 16"); out is then unspecified.
bool decode(const std::string& body, restart_message& out, std::string& error);
bool decode(const std::string& body, observation_message& out, std::string& error);
bool decode(const std::string& body, command_message& out, std::string& error);
bool decode(const std::string& body, reset_message& out, std::string& error);
bool decode(const std::string& body, end_message& out, std::string& error);
// The join is read by the strict JSON reader: an object with "protocol"
// (protocol_name) and "version" (a whole number), optional "client" and
// "token" (strings up to 256 bytes), "car" (1 to 8) and "transport"
// ("socket" or "shm"); nothing else.
bool decode(const std::string& body, join_message& out, std::string& error);

// Little-endian scalars.
void put_u32(unsigned char* at, std::uint32_t v);
void put_f32(unsigned char* at, float v);
void put_f64(unsigned char* at, double v);
std::uint32_t get_u32(const unsigned char* at);
float get_f32(const unsigned char* at);
double get_f64(const unsigned char* at);

// text as a JSON string literal, quotes included.
std::string json_quoted(const std::string& text);
}  // namespace remote

#endif
