#include "remote/remote_welcome.h"

#include <cstdio>

#include "remote/remote_message.h"
#include "remote/remote_shared_memory.h"

namespace
{
std::string number(double value)
{
    // Shortest text that reads back as the same double.
    char text[32];
    for (int digits = 1; digits <= 17; ++digits)
    {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        double back = 0;
        std::sscanf(text, "%lf", &back);
        if (back == value)
            break;
    }
    return text;
}

std::string boolean(bool value)
{
    return value ? "true" : "false";
}
}  // namespace

std::vector<remote_sensor> model_rangefinders()
{
    // The lidars as the car's assembly mounts them (world/Capp_robot.cpp),
    // in the body frame turned into forward, right and up.
    std::vector<remote_sensor> sensors(4);
    const char* names[4] = {"left", "right", "front", "top"};
    const double right_mm[4] = {50, -50, 0, 0};
    const double up_mm[4] = {10, 10, 10, 36};
    const double forward_mm[4] = {160, 160, 160, -90};
    const double yaw[4] = {-45, 45, 0, 0};
    const double pitch[4] = {0, 0, 0, 60};
    for (int i = 0; i < 4; ++i)
    {
        remote_sensor& s = sensors[i];
        s.name = names[i];
        s.type = "rangefinder";
        s.offset = static_cast<std::uint32_t>(remote::car_block_bytes + 4 * i);
        s.range_mm = 6000;
        s.noise_mm = 50;
        s.forward_mm = forward_mm[i];
        s.right_mm = right_mm[i];
        s.up_mm = up_mm[i];
        s.yaw_degrees = yaw[i];
        s.pitch_degrees = pitch[i];
        s.sees = i == 3 ? "the arch" : "walls and cars";
    }
    return sensors;
}

std::string welcome_json(const remote_welcome& w)
{
    using remote::json_quoted;
    std::string remote_cars;
    for (std::uint32_t car : w.remote_cars)
        remote_cars += (remote_cars.empty() ? "" : ", ") + std::to_string(car);
    char fingerprint[17];
    std::snprintf(fingerprint, sizeof fingerprint, "%016llx",
                  static_cast<unsigned long long>(w.track_fingerprint));
    std::string json =
        std::string("{\"protocol\": ") + json_quoted(remote::protocol_name) +
        ", \"version\": " + std::to_string(remote::protocol_version) + ", \"car\": " + std::to_string(w.car) +
        ", \"cars\": " + std::to_string(w.cars) + ", \"remote_cars\": [" + remote_cars +
        "], \"mode\": " + json_quoted(w.mode) + ", \"realtime_factor\": " + number(w.realtime_factor) +
        ", \"missing_command\": " + json_quoted(w.missing_command) +
        ", \"frame_ms\": " + std::to_string(w.frame_ms) + ", \"seed\": " + std::to_string(w.seed) +
        ", \"episode\": " + std::to_string(w.episode) + ", \"track\": {\"name\": " + json_quoted(w.track) +
        ", \"archive\": " + json_quoted(w.archive) + ", \"fingerprint\": \"" + fingerprint +
        "\", \"centre_line_mm\": " + number(w.centre_line_mm) +
        "}, \"vehicle\": {\"name\": " + json_quoted(w.vehicle) +
        ", \"body_mm\": [230, 90], \"wheelbase_mm\": 200, \"varied\": " + boolean(w.varied) +
        "}, \"limits\": {\"laps\": " + std::to_string(w.laps) +
        ", \"time_limit_ms\": " + number(w.time_limit_ms) +
        ", \"lap_timeout_s\": " + number(w.lap_timeout_s) +
        ", \"on_contact\": " + json_quoted(w.stop_on_contact ? "stop" : "continue") +
        "}, \"resets\": " + boolean(w.resets) +
        ", \"client_timeout_ms\": " + std::to_string(w.client_timeout_ms) +
        ", \"max_message_bytes\": " + std::to_string(remote::max_server_body_bytes) +
        ", \"max_client_message_bytes\": " + std::to_string(remote::max_client_body_bytes) +
        ", \"observation\": {\"bytes\": " + std::to_string(w.observation_bytes) +
        ", \"sensors_offset\": " + std::to_string(w.sensors_offset) + "}" +
        ", \"command\": {\"bytes\": " + std::to_string(remote::command_bytes) + "}" +
        ", \"transport\": " + json_quoted(w.transport) +
        (w.transport == "shm"
             ? ", \"shared_memory\": {\"bytes\": " + std::to_string(remote::shared_memory_bytes) +
                   ", \"ring_bytes\": " + std::to_string(remote::ring_bytes) +
                   ", \"ring_capacity\": " + std::to_string(remote::ring_capacity) + "}"
             : std::string()) +
        ", \"sensors\": [";
    for (std::size_t i = 0; i < w.sensors.size(); ++i)
    {
        const remote_sensor& s = w.sensors[i];
        json += std::string(i ? ", " : "") + "{\"name\": " + json_quoted(s.name) +
                ", \"type\": " + json_quoted(s.type) + ", \"offset\": " + std::to_string(s.offset) +
                ", \"format\": " + json_quoted(s.format) + ", \"count\": " + std::to_string(s.count) +
                ", \"unit\": " + json_quoted(s.unit) + ", \"range_mm\": " + number(s.range_mm) +
                ", \"noise_mm\": " + number(s.noise_mm) +
                ", \"mount\": {\"forward_mm\": " + number(s.forward_mm) +
                ", \"right_mm\": " + number(s.right_mm) + ", \"up_mm\": " + number(s.up_mm) +
                ", \"yaw_deg\": " + number(s.yaw_degrees) + ", \"pitch_deg\": " + number(s.pitch_degrees) +
                "}, \"sees\": " + json_quoted(s.sees) + "}";
    }
    return json + "]}";
}
