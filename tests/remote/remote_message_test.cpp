#include "remote/remote_message.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "clients/c/redeze_remote.h"
#include "remote/remote_shared_memory.h"

namespace
{
std::string body_of(const std::string& framed)
{
    return framed.substr(remote::header_bytes);
}

remote::observation_message sample_observation()
{
    remote::observation_message m;
    m.frame = 7;
    m.time_ms = 112;
    m.episode = 2;
    m.flags = remote::observation_flags::contact | remote::observation_flags::timing;
    m.applied_frame = 6;
    m.laps = 3;
    m.lap_elapsed_ms = 900;
    m.contacts = 1;
    m.speed = 6123.5f;
    m.user_steering = -0.25f;
    m.user_throttle = 0.5f;
    m.x = 8512.25f;
    m.z = -5000.125f;
    m.heading_degrees = -12.5f;
    m.acceleration = -950.f;
    m.yaw_rate = 0.75f;
    m.last_lap_s = 4.496f;
    m.best_lap_s = 4.48f;
    m.progress_mm = 1234.5678;
    m.lateral_mm = -12.25;
    m.distance_mm = 69234.5;
    m.lap_progress_mm = 22000.125;
    m.ranges[0] = 1500.5f;
    m.ranges[1] = 0.f;
    m.ranges[2] = -20.f;
    m.ranges[3] = 5999.f;
    return m;
}
}  // namespace

// The header and the observation's fields at the offsets the protocol's
// document gives, little-endian.
TEST(RemoteMessage, ObservationBytesLieWhereTheDocumentSays)
{
    const std::string framed = remote::encode(sample_observation());
    ASSERT_EQ(framed.size(), 8u + 120u);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(framed.data());
    EXPECT_EQ(remote::get_u32(b), 120u);
    EXPECT_EQ(remote::get_u32(b + 4), 5u);
    const unsigned char* o = b + 8;
    EXPECT_EQ(o[0], 7);  // the frame's low byte first
    EXPECT_EQ(remote::get_u32(o + 4), 112u);
    EXPECT_EQ(remote::get_u32(o + 12), 2u | 8u);
    EXPECT_EQ(remote::get_u32(o + 16), 6u);
    EXPECT_EQ(remote::get_f32(o + 32), 6123.5f);
    EXPECT_EQ(remote::get_f32(o + 44), 8512.25f);
    EXPECT_EQ(remote::get_f32(o + 52), -12.5f);
    EXPECT_EQ(remote::get_f32(o + 68), 4.48f);
    EXPECT_EQ(remote::get_f64(o + 72), 1234.5678);
    EXPECT_EQ(remote::get_f64(o + 96), 22000.125);
    EXPECT_EQ(remote::get_f32(o + 104), 1500.5f);
    EXPECT_EQ(remote::get_f32(o + 112), -20.f);
    EXPECT_EQ(remote::get_f32(o + 116), 5999.f);
}

// The C client reads what the server's codec writes, field for field: two
// implementations of the document against each other.
TEST(RemoteMessage, TheCClientReadsTheServersObservation)
{
    const remote::observation_message m = sample_observation();
    const std::string body = body_of(remote::encode(m));
    redeze_remote r;
    std::memset(&r, 0, sizeof r);
    r.offset[0] = 104;
    r.offset[1] = 108;
    r.offset[2] = 112;
    r.offset[3] = 116;
    redeze_observation c;
    redeze__read_observation(reinterpret_cast<const unsigned char*>(body.data()), &r, &c);
    EXPECT_EQ(c.frame, m.frame);
    EXPECT_EQ(c.flags, m.flags);
    EXPECT_EQ(c.lap_elapsed_ms, m.lap_elapsed_ms);
    EXPECT_EQ(c.speed, m.speed);
    EXPECT_EQ(c.user_throttle, m.user_throttle);
    EXPECT_EQ(c.heading_deg, m.heading_degrees);
    EXPECT_EQ(c.yaw_rate, m.yaw_rate);
    EXPECT_EQ(c.best_lap_s, m.best_lap_s);
    EXPECT_EQ(c.lateral_mm, m.lateral_mm);
    EXPECT_EQ(c.lap_progress_mm, m.lap_progress_mm);
    EXPECT_EQ(c.left, m.ranges[0]);
    EXPECT_EQ(c.front, m.ranges[2]);
    EXPECT_EQ(c.top, m.ranges[3]);
}

TEST(RemoteMessage, EveryBinaryMessageReadsBackAsWritten)
{
    std::string error;
    remote::observation_message o;
    ASSERT_TRUE(remote::decode(body_of(remote::encode(sample_observation())), o, error)) << error;
    EXPECT_EQ(o.contacts, 1u);
    EXPECT_EQ(o.distance_mm, 69234.5);

    remote::command_message c{12, 192, -0.0f, 1.f};
    remote::command_message c2;
    ASSERT_TRUE(remote::decode(body_of(remote::encode(c)), c2, error)) << error;
    EXPECT_EQ(c2.frame, 12u);
    EXPECT_EQ(c2.time_ms, 192u);
    EXPECT_TRUE(std::signbit(c2.steering));  // a negative zero survives
    EXPECT_EQ(c2.throttle, 1.f);

    remote::restart_message r{0, 0, 3, 4000000000u};
    remote::restart_message r2;
    ASSERT_TRUE(remote::decode(body_of(remote::encode(r)), r2, error)) << error;
    EXPECT_EQ(r2.episode, 3u);
    EXPECT_EQ(r2.seed, 4000000000u);

    remote::reset_message x{9, 144, true, 77};
    remote::reset_message x2;
    ASSERT_TRUE(remote::decode(body_of(remote::encode(x)), x2, error)) << error;
    EXPECT_EQ(x2.frame, 9u);
    EXPECT_EQ(x2.time_ms, 144u);
    EXPECT_TRUE(x2.has_seed);
    EXPECT_EQ(x2.seed, 77u);

    remote::end_message e;
    e.has_observation = true;
    e.last = sample_observation();
    e.json = "{\"end\": \"completed\"}";
    remote::end_message e2;
    ASSERT_TRUE(remote::decode(body_of(remote::encode(e)), e2, error)) << error;
    EXPECT_TRUE(e2.has_observation);
    EXPECT_EQ(e2.last.frame, 7u);
    EXPECT_EQ(e2.json, e.json);
}

// Bodies a client may send wrong, each refused in one line.
TEST(RemoteMessage, BadBodiesAreRefusedInOneLine)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct bad
    {
        remote::message_type type;
        std::string body;
        const char* says;
    };
    const bad cases[] = {
        {remote::message_type::command, std::string(12, '\0'), "a command has 12 bytes, not 16"},
        {remote::message_type::command, body_of(remote::encode(remote::command_message{1, 16, nan, 0.f})),
         "the command for frame 1 holds a steering that is not a finite number"},
        {remote::message_type::command, body_of(remote::encode(remote::command_message{1, 16, 0.f, inf})),
         "the command for frame 1 holds a throttle that is not a finite number"},
        {remote::message_type::reset, std::string(9, '\0'), "a reset has 9 bytes, not 16"},
        {remote::message_type::reset, std::string(8, '\0') + std::string("\x02\0\0\0\0\0\0\0", 8),
         "a reset has flags 2"},
        {remote::message_type::observation, std::string(100, '\0'),
         "an observation has 100 bytes, fewer than 120"},
        {remote::message_type::end, std::string("\x10\0\0\0", 4),
         "an end announces an observation of 16 bytes"},
    };
    for (const bad& c : cases)
    {
        std::string error;
        bool read = true;
        if (c.type == remote::message_type::command)
        {
            remote::command_message m;
            read = remote::decode(c.body, m, error);
        }
        else if (c.type == remote::message_type::reset)
        {
            remote::reset_message m;
            read = remote::decode(c.body, m, error);
        }
        else if (c.type == remote::message_type::observation)
        {
            remote::observation_message m;
            read = remote::decode(c.body, m, error);
        }
        else
        {
            remote::end_message m;
            read = remote::decode(c.body, m, error);
        }
        EXPECT_FALSE(read) << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST(RemoteMessage, JoinsAreReadStrictly)
{
    struct join_case
    {
        const char* json;
        const char* says;  // nullptr: accepted
    };
    const join_case cases[] = {
        {"{\"protocol\": \"redeze-remote\", \"version\": 1}", nullptr},
        {"{\"protocol\": \"redeze-remote\", \"version\": 1, \"client\": \"a\", \"token\": \"t\", \"car\": 8}",
         nullptr},
        {"{\"protocol\": \"redeze-remote\", \"version\": 2}", nullptr},  // the server says which it speaks
        {"", "the join is not JSON"},
        {"[1]", "the join is an array, not an object"},
        {"{\"version\": 1}", "does not name the protocol"},
        {"{\"protocol\": \"other\", \"version\": 1}", "does not name the protocol"},
        {"{\"protocol\": \"redeze-remote\"}", "the join has no \"version\""},
        {"{\"protocol\": \"redeze-remote\", \"version\": 1.5}", "\"version\" is not a whole number"},
        {"{\"protocol\": \"redeze-remote\", \"version\": 1, \"car\": 9}",
         "\"car\" is not a whole number from 1 to 8"},
        {"{\"protocol\": \"redeze-remote\", \"version\": 1, \"client\": 3}", "\"client\" is not a string"},
        {"{\"protocol\": \"redeze-remote\", \"version\": 1, \"extra\": 0}", "unknown member \"extra\""},
        {"{\"protocol\": \"redeze-remote\", \"version\": 1, \"version\": 1}", "the join is not JSON"},
    };
    for (const join_case& c : cases)
    {
        remote::join_message m;
        std::string error;
        const bool read = remote::decode(c.json, m, error);
        if (!c.says)
        {
            EXPECT_TRUE(read) << c.json << ": " << error;
            continue;
        }
        EXPECT_FALSE(read) << c.json;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.json << ": " << error;
    }
    const std::string long_name(300, 'x');
    remote::join_message m;
    std::string error;
    EXPECT_FALSE(remote::decode(
        "{\"protocol\": \"redeze-remote\", \"version\": 1, \"client\": \"" + long_name + "\"}", m, error));
    EXPECT_NE(error.find("at most 256 bytes"), std::string::npos) << error;
}

// The shared memory's layout as the C client and the server know it.
TEST(RemoteMessage, TheCClientsRingsAreTheServers)
{
    EXPECT_EQ(REDEZE_RING_CAPACITY, remote::ring_capacity);
    EXPECT_EQ(REDEZE_RING_HEAD, remote::ring_head);
    EXPECT_EQ(REDEZE_RING_TAIL, remote::ring_tail);
    EXPECT_EQ(REDEZE_RING_SLEEPING, remote::ring_sleeping);
    EXPECT_EQ(REDEZE_RING_DATA, remote::ring_data);
    EXPECT_EQ(REDEZE_SHARED_MEMORY_BYTES, remote::shared_memory_bytes);
    EXPECT_EQ(REDEZE_RING_SPIN_US, remote::ring_spin_us);
}
