#include "runner/headless_remote.h"

#include <iostream>

#include "process/stop_request.h"

std::unique_ptr<Cremote_server> serve_remote_cars(const headless_options& options, const std::string& archive,
                                                  const std::vector<unsigned>& remote_cars, unsigned cars,
                                                  bool resets, const char* program, int& exit_code)
{
    remote_run run;
    run.driving = &options;
    run.archive = archive;
    run.frame_ms = options.frame_ms;
    run.limits = headless_run_limits(options);
    run.serve = options.serve;
    run.token = options.serve_token;
    run.remote_cars = remote_cars;
    run.cars = cars;
    run.resets = resets;
    std::string error;
    bool stopped = false;
    std::unique_ptr<Cremote_server> server = serve_remote_cars(run, std::cout, error, stopped);
    if (!server)
    {
        std::cout << std::flush;
        std::cerr << program << ": " << printable(error) << std::endl;
        exit_code = stopped ? stop_exit_code(stop_requested()) : headless_exit_startup_failed;
    }
    return server;
}
