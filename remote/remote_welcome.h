#ifndef REDEZE_REMOTE_REMOTE_WELCOME_H
#define REDEZE_REMOTE_REMOTE_WELCOME_H

#include <cstdint>
#include <string>
#include <vector>

// The server's answer to a join: everything a client needs before the
// first frame, as one JSON object (docs/remote/protocol.md lists its keys).

// A sensor of the car and where its readings lie in an observation.
struct remote_sensor
{
    std::string name;  // "left", "right", "front", "top"
    std::string type;  // "rangefinder"
    // The readings: count values of format ("f32", "f64", "u32", "u8"),
    // starting offset bytes into the observation's body.
    std::uint32_t offset = 0;
    std::string format = "f32";
    std::uint32_t count = 1;
    std::string unit = "mm";
    // A rangefinder's beam, mm; a reading of 0 means no echo within it.
    double range_mm = 0;
    double noise_mm = 0;  // standard deviation of its Gaussian noise
    // The mount in the body frame: mm forward, to the right and up of the
    // body's origin; the beam's direction turned yaw degrees to the right
    // and pitch degrees up from straight ahead.
    double forward_mm = 0, right_mm = 0, up_mm = 0;
    double yaw_degrees = 0, pitch_degrees = 0;
    // What it sees: "walls and cars" or "the arch".
    std::string sees;
};

struct remote_welcome
{
    std::uint32_t car = 1;                   // this client's car, 1-based
    std::uint32_t cars = 1;                  // cars in the run (a race has several)
    std::vector<std::uint32_t> remote_cars;  // the cars driven by clients
    std::string mode = "lockstep";           // or "realtime"
    double realtime_factor = 1;              // simulated seconds per wall second (realtime)
    std::string missing_command = "hold";    // realtime: "hold" or "zero"
    std::uint32_t frame_ms = 16;
    std::uint32_t seed = 1;
    std::uint32_t episode = 0;
    std::string track;    // the track's name ("default" for sim.pk3)
    std::string archive;  // the archive's path as the server opened it
    std::uint64_t track_fingerprint = 0;
    double centre_line_mm = 0;  // 0 without a centre line
    std::string vehicle = "model";
    bool varied = false;  // the car is drawn from a variation (--vary)
    std::uint32_t laps = 0;
    double time_limit_ms = 0;
    double lap_timeout_s = 0;
    bool stop_on_contact = false;
    bool resets = false;  // the client may ask for new episodes
    std::uint32_t client_timeout_ms = 0;
    std::uint32_t observation_bytes = 0;
    std::uint32_t sensors_offset = 0;
    std::vector<remote_sensor> sensors;
    // "socket", or "shm" when the messages after the welcome go through
    // the shared memory passed with it.
    std::string transport = "socket";
};

// The model car's four rangefinders at their offsets after the car block.
std::vector<remote_sensor> model_rangefinders();

// The welcome's JSON text (one line, keys in a fixed order).
std::string welcome_json(const remote_welcome& welcome);

#endif
