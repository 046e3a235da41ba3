#include "server/remote_run.h"

#include <filesystem>

#include "race/race_options.h"
#include "remote/remote_message.h"
#include "session/Csession.h"

std::unique_ptr<Cremote_server> serve_remote_cars(const remote_run& run, std::ostream& console,
                                                  std::string& error, bool& stopped)
{
    stopped = false;
    std::unique_ptr<Cremote_server> server(new Cremote_server(run.serve, run.token));
    if (!server->listen(error))
        return nullptr;

    // What the welcome tells of the track, from a quiet session on it that
    // writes nothing: the run's own sessions open their files only once
    // every client has joined.
    session_options trial = session_options_for(*run.driving, run.archive, run.frame_ms);
    trial.driver = session_driver::basic;
    trial.telemetry.clear();
    trial.trace.clear();
    trial.replay.clear();
    trial.console = false;
    Csession track(trial);
    if (!track.start())
    {
        error = track.error();
        return nullptr;
    }
    std::vector<remote_welcome> welcomes;
    for (unsigned car : run.remote_cars)
    {
        remote_welcome w;
        w.car = car;
        w.cars = run.cars;
        w.remote_cars = run.remote_cars;
        w.mode = run.serve.realtime_factor > 0 ? "realtime" : "lockstep";
        w.realtime_factor = run.serve.realtime_factor > 0 ? run.serve.realtime_factor : 1;
        w.missing_command = run.serve.zero_missing ? "zero" : "hold";
        w.frame_ms = run.frame_ms;
        w.seed = run.cars > 1 ? race_car_seed(run.driving->seed, car) : run.driving->seed;
        w.track = !run.driving->track.empty() ? run.driving->track
                                              : std::filesystem::path(run.archive).stem().string();
        if (w.track == "sim")
            w.track = "default";
        w.archive = run.archive;
        w.track_fingerprint = track.track_fingerprint();
        w.centre_line_mm = track.centre_line_length();
        w.varied = run.driving->variation.has_value();
        w.vehicle = w.varied ? "model, varied (" + run.driving->variation->preset + ")" : "model";
        w.laps = run.limits.laps;
        w.time_limit_ms = run.limits.time_limit_ms;
        w.lap_timeout_s = run.limits.lap_timeout_s;
        w.stop_on_contact = run.limits.stop_on_contact;
        w.resets = run.resets;
        w.client_timeout_ms = run.serve.client_timeout_ms;
        w.observation_bytes = static_cast<irr::u32>(remote::observation_bytes);
        w.sensors_offset = static_cast<irr::u32>(remote::car_block_bytes);
        w.sensors = model_rangefinders();
        welcomes.push_back(w);
    }

    std::string waiting;
    for (unsigned car : run.remote_cars)
        waiting += (waiting.empty() ? "" : ", ") + std::to_string(car);
    console << "remote: waiting on " << server->address() << " for the client"
            << (run.remote_cars.size() > 1 ? "s" : "") << " of car " << waiting << std::endl;
    if (!server->accept_clients(welcomes))
    {
        error = server->error();
        stopped = server->stopped();
        return nullptr;
    }
    for (std::size_t i = 0; i < run.remote_cars.size(); ++i)
        console << "remote: car " << run.remote_cars[i] << " driven by "
                << (server->client_name(i).empty() ? "a client"
                                                   : "'" + printable(server->client_name(i)) + "'")
                << std::endl;
    return server;
}

std::string remote_end_json(run_end end, const std::string& reason, unsigned car, const frame_record& state,
                            unsigned valid_laps, bool resets)
{
    return std::string("{\"end\": \"") + run_end_name(end) +
           "\", \"reason\": " + remote::json_quoted(reason) + ", \"car\": " + std::to_string(car) +
           ", \"laps\": " + std::to_string(state.laps) + ", \"valid_laps\": " + std::to_string(valid_laps) +
           ", \"contacts\": " + std::to_string(state.contacts) +
           ", \"resets\": " + (resets ? "true" : "false") + "}";
}
