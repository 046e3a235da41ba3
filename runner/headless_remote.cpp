#include "runner/headless_remote.h"

#include <filesystem>
#include <iostream>

#include "process/stop_request.h"
#include "runner/headless_summary.h"
#include "session/Csession.h"

namespace
{
void report(const char* program, const std::string& message)
{
    std::cout << std::flush;
    std::cerr << program << ": " << printable(message) << std::endl;
}
}  // namespace

std::unique_ptr<Cremote_server> serve_remote_cars(const headless_options& options, const std::string& archive,
                                                  const std::vector<unsigned>& remote_cars, unsigned cars,
                                                  bool resets, const char* program, int& exit_code)
{
    exit_code = headless_exit_startup_failed;
    std::unique_ptr<Cremote_server> server(new Cremote_server(options.serve, options.serve_token));
    std::string error;
    if (!server->listen(error))
    {
        report(program, error);
        return nullptr;
    }

    // What the welcome tells of the track, from a quiet session on it that
    // writes nothing: the run's own sessions open their files only once
    // every client has joined.
    session_options trial = session_options_for(options, archive, options.frame_ms);
    trial.driver = session_driver::basic;
    trial.telemetry.clear();
    trial.trace.clear();
    trial.replay.clear();
    trial.console = false;
    Csession track(trial);
    if (!track.start())
    {
        report(program, track.error());
        return nullptr;
    }
    const run_limits limits = headless_run_limits(options);
    std::vector<remote_welcome> welcomes;
    for (unsigned car : remote_cars)
    {
        remote_welcome w;
        w.car = car;
        w.cars = cars;
        w.remote_cars = remote_cars;
        w.mode = options.serve.realtime_factor > 0 ? "realtime" : "lockstep";
        w.realtime_factor = options.serve.realtime_factor > 0 ? options.serve.realtime_factor : 1;
        w.missing_command = options.serve.zero_missing ? "zero" : "hold";
        w.frame_ms = options.frame_ms;
        w.seed = cars > 1 ? race_car_seed(options.seed, car) : options.seed;
        w.track = !options.track.empty() ? options.track : std::filesystem::path(archive).stem().string();
        if (w.track == "sim")
            w.track = "default";
        w.archive = archive;
        w.track_fingerprint = track.track_fingerprint();
        w.centre_line_mm = track.centre_line_length();
        w.varied = options.variation.has_value();
        w.vehicle = w.varied ? "model, varied (" + options.variation->preset + ")" : "model";
        w.laps = limits.laps;
        w.time_limit_ms = limits.time_limit_ms;
        w.lap_timeout_s = limits.lap_timeout_s;
        w.stop_on_contact = limits.stop_on_contact;
        w.resets = resets;
        w.client_timeout_ms = options.serve.client_timeout_ms;
        w.observation_bytes = static_cast<irr::u32>(remote::observation_bytes);
        w.sensors_offset = static_cast<irr::u32>(remote::car_block_bytes);
        w.sensors = model_rangefinders();
        welcomes.push_back(w);
    }

    std::string waiting;
    for (unsigned car : remote_cars)
        waiting += (waiting.empty() ? "" : ", ") + std::to_string(car);
    std::cout << "remote: waiting on " << server->address() << " for the client"
              << (remote_cars.size() > 1 ? "s" : "") << " of car " << waiting << std::endl;
    if (!server->accept_clients(welcomes))
    {
        report(program, server->error());
        if (server->stopped())
            exit_code = stop_exit_code(stop_requested());
        return nullptr;
    }
    for (std::size_t i = 0; i < remote_cars.size(); ++i)
        std::cout << "remote: car " << remote_cars[i] << " driven by "
                  << (server->client_name(i).empty() ? "a client"
                                                     : "'" + printable(server->client_name(i)) + "'")
                  << std::endl;
    return server;
}

std::string remote_end_json(run_end end, const std::string& reason, unsigned car, const frame_record& state,
                            unsigned valid_laps, bool resets)
{
    return std::string("{\"end\": \"") + run_end_name(end) + "\", \"reason\": " + json_string(reason) +
           ", \"car\": " + std::to_string(car) + ", \"laps\": " + std::to_string(state.laps) +
           ", \"valid_laps\": " + std::to_string(valid_laps) +
           ", \"contacts\": " + std::to_string(state.contacts) +
           ", \"resets\": " + (resets ? "true" : "false") + "}";
}
