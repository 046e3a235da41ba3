#include "vehicle_tool/vehicle_tool_commands.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "files/Coutput_set.h"
#include "files/run_files.h"
#include "fit/log_replay.h"
#include "fit/vehicle_fit.h"
#include "fit/vehicle_log.h"
#include "image/png_writer.h"
#include "sensor/sensor_fields.h"
#include "text/json_writer.h"
#include "vehicle/vehicle_catalogue.h"
#include "vehicle/vehicle_fields.h"
#include "vehicle/vehicle_reader.h"
#include "vehicle_tool/comparison_plot.h"

namespace
{
const char* const program = "redeze-vehicle: ";

// value with that many decimals; one too long for that (above 1e40) in
// its shortest form instead.
std::string fixed(double value, int decimals)
{
    char buffer[48];
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return r.ec == std::errc() ? std::string(buffer, r.ptr) : json_number_text(value);
}

// One line on a vehicle.
std::string summary(const vehicle_description& v)
{
    return "vehicle '" + v.name + "': " + model_name(v.dynamics.model) + ", " +
           json_number_text(v.body.length_mm) + " x " + json_number_text(v.body.width_mm) +
           " mm, wheelbase " + json_number_text(v.wheelbase_mm) + " mm, " + std::to_string(v.sensors.size()) +
           (v.sensors.size() == 1 ? " sensor" : " sensors");
}

int refuse(std::ostream& err, const std::vector<std::string>& faults, int code)
{
    for (const std::string& line : faults)
        err << program << line << '\n';
    return code;
}

// The vehicle a command line names; the exit code when there is none.
bool vehicle_named(const std::string& name, vehicle_description& out, std::ostream& err, int& code)
{
    std::vector<std::string> faults;
    switch (find_vehicle(name, out, faults))
    {
    case vehicle_lookup::found:
        return true;
    case vehicle_lookup::unknown:
        code = refuse(err, faults, vehicle_tool_bad_arguments);
        return false;
    case vehicle_lookup::refused:
        code = refuse(err, faults, vehicle_tool_refused);
        return false;
    }
    return false;
}

int check(const vehicle_tool_options& o, std::ostream& out, std::ostream& err)
{
    vehicle_description v;
    std::vector<std::string> faults;
    if (!read_vehicle_file(o.file, v, faults))
        return refuse(err, faults, vehicle_tool_refused);
    out << o.file << ": " << summary(v) << ": sound\n";
    return vehicle_tool_done;
}

// Whether the vehicle driven over the log stayed within what a log holds
// (fit/vehicle_log.h): a vehicle whose numbers make its motion diverge (a
// mass of 1e-100 kg, forces that overflow) is refused with one line naming
// the time and the value, rather than drawn, measured or written as if it
// were a car's.
bool motion_in_range(const vehicle_description& v, const std::string& file, const vehicle_log& log,
                     const replay_result& r, std::string& error)
{
    for (std::size_t k = 0; k < r.speed_mps.size(); ++k)
    {
        vehicle_log_row row = log.rows[k];
        row.speed_mps = r.speed_mps[k];
        row.yaw_rate_rps = r.yaw_rate_rps[k];
        row.lateral_acceleration_mps2 = r.lateral_acceleration_mps2[k];
        row.x_m = r.x_m[k];
        row.y_m = r.y_m[k];
        row.heading_rad = r.heading_rad[k];
        std::string fault;
        if (!vehicle_log_row_in_range(row, fault))
        {
            error = v.name + " driven by " + file + ": at " + json_number_text(row.time_s) + " s its " +
                    fault + ": its motion diverged, and no log holds it";
            return false;
        }
    }
    return true;
}

std::string errors_text(const replay_errors& e)
{
    return fixed(e.speed_mps, 4) + " m/s   " + fixed(e.yaw_rate_rps, 4) + " rad/s";
}

int fit(const vehicle_tool_options& o, std::ostream& out, std::ostream& err)
{
    vehicle_description start, fitted;
    int code = vehicle_tool_done;
    if (!vehicle_named(o.vehicle, start, err, code))
        return code;
    vehicle_log log;
    std::string error;
    if (!read_vehicle_log_file(o.file, log, error))
        return refuse(err, {error}, vehicle_tool_refused);
    fit_options options;
    options.hold_out = o.hold_out;
    options.max_delay_s = o.max_delay_s;
    options.mass_kg = o.mass_kg;
    options.name = o.name;
    options.log_name = o.file;
    fit_report report;
    if (!fit_vehicle(log, start, options, fitted, report, error))
        return refuse(err, {o.file + ": " + error}, vehicle_tool_refused);
    if (!write_whole_file(o.output, vehicle_description_text(fitted), error))
        return refuse(err, {error}, vehicle_tool_refused);

    out << o.file << ": " << report.rows << " rows, " << fixed(report.to_s - report.from_s, 1)
        << " s, a row every " << fixed(report.period_s * 1000, 1) << " ms; fitted on "
        << fixed(report.from_s, 1) << " to " << fixed(report.fit_to_s, 1) << " s"
        << (report.fit_rows < report.split
                ? " (a fit's most: " + std::to_string(options.max_steps) + " steps of the model)"
                : std::string())
        << ", held out " << fixed(report.split_s, 1) << " to " << fixed(report.to_s, 1) << " s\n";
    out << "held-out errors (RMSE)         speed        yaw rate\n";
    const std::string start_name = start.name.substr(0, 16);
    const auto row = [&out](const std::string& what, const replay_errors& e)
    {
        std::string line = "  " + what;
        line.resize(std::max<std::size_t>(line.size() + 1, 30), ' ');
        out << line << errors_text(e) << '\n';
    };
    row("one step, " + start_name, report.start_one_step);
    row("one step, fitted", report.fitted_one_step);
    row("open loop, " + start_name, report.start_open_loop);
    row("open loop, fitted", report.fitted_open_loop);
    const vehicle_dynamics& d = fitted.dynamics;
    out << "fitted: command delay " << fixed(d.command_delay_s * 1000, 0) << " ms, steering lock "
        << fixed(fitted.steering.max_angle_deg, 2) << " deg, trim "
        << fixed(fitted.steering.centre_offset_deg, 2) << " deg, servo "
        << fixed(fitted.steering.servo_time_constant_s * 1000, 0) << " ms, motor "
        << fixed(fitted.motor.time_constant_s * 1000, 0) << " ms\n";
    out << "wrote " << o.output << ": " << summary(fitted) << ", mass " << json_number_text(d.mass_kg)
        << " kg" << (report.mass_assumed ? " (assumed: only forces per mass are fitted)" : "") << '\n';
    return vehicle_tool_done;
}

int compare(const vehicle_tool_options& o, std::ostream& out, std::ostream& err)
{
    vehicle_log log;
    std::string error;
    if (!read_vehicle_log_file(o.file, log, error))
        return refuse(err, {error}, vehicle_tool_refused);
    vehicle_description v;
    int code = vehicle_tool_done;
    if (!vehicle_named(o.vehicle, v, err, code))
        return code;
    replay_result r;
    replay_log(replay_vehicle_of(v), log, 0, log.rows.size(), 0, r);
    if (!motion_in_range(v, o.file, log, r, error))
        return refuse(err, {error}, vehicle_tool_refused);
    const replay_errors e = replay_errors_of(r, log, 0);

    comparison_input in;
    in.title =
        o.file.substr(o.file.find_last_of("/\\") == std::string::npos ? 0 : o.file.find_last_of("/\\") + 1) +
        " against " + v.name + ", driven by its commands";
    for (std::size_t k = 0; k < log.rows.size(); ++k)
    {
        const vehicle_log_row& row = log.rows[k];
        in.time_s.push_back(row.time_s);
        in.log_speed.push_back(row.speed_mps);
        in.log_yaw_rate.push_back(row.yaw_rate_rps);
        in.log_x.push_back(row.x_m);
        in.log_y.push_back(row.y_m);
    }
    in.vehicle_speed = r.speed_mps;
    in.vehicle_yaw_rate = r.yaw_rate_rps;
    in.path = log.has_position;
    in.vehicle_x = r.x_m;
    in.vehicle_y = r.y_m;
    const comparison_picture picture = draw_comparison(in);
    std::vector<unsigned char> png;
    if (!encode_png_rgba(static_cast<unsigned>(picture.canvas.width()),
                         static_cast<unsigned>(picture.canvas.height()), picture.canvas.rgba(), png) ||
        !write_whole_file(o.output, std::string(png.begin(), png.end()), error))
        return refuse(err, {error.empty() ? o.output + ": the picture cannot be encoded" : error},
                      vehicle_tool_refused);
    out << "wrote " << o.output << ": " << v.name << " driven by the commands of " << o.file << ", "
        << fixed(log.rows.back().time_s - log.rows.front().time_s, 1) << " s open loop: RMSE "
        << errors_text(e) << '\n';
    return vehicle_tool_done;
}

int simulate(const vehicle_tool_options& o, std::ostream& out, std::ostream& err)
{
    vehicle_description v;
    int code = vehicle_tool_done;
    if (!vehicle_named(o.vehicle, v, err, code))
        return code;
    vehicle_log log;
    std::string error;
    if (!read_command_log_file(o.file, log, error))
        return refuse(err, {error}, vehicle_tool_refused);
    replay_result r;
    replay_log(replay_vehicle_of(v), log, 0, log.rows.size(), 0, r);
    if (!motion_in_range(v, o.file, log, r, error))
        return refuse(err, {error}, vehicle_tool_refused);
    std::string text =
        "time_s,steering,throttle,speed_mps,yaw_rate_rps,lateral_acceleration_mps2,x_m,y_m,heading_rad\n";
    for (std::size_t k = 0; k < log.rows.size(); ++k)
    {
        const vehicle_log_row& row = log.rows[k];
        for (const double value : {row.time_s, row.steering, row.throttle})
            text += json_number_text(value) + ",";
        for (const double value : {r.speed_mps[k], r.yaw_rate_rps[k], r.lateral_acceleration_mps2[k],
                                   r.x_m[k], r.y_m[k], r.heading_rad[k]})
            text += fixed(value, 6) + ",";
        text.back() = '\n';
    }
    if (!write_whole_file(o.output, text, error))
        return refuse(err, {error}, vehicle_tool_refused);
    out << "wrote " << o.output << ": " << v.name << " driven from rest by " << o.file << ", "
        << log.rows.size() << " rows over " << fixed(log.rows.back().time_s - log.rows.front().time_s, 1)
        << " s\n";
    return vehicle_tool_done;
}

// The command's files by the rule of a run's files (files/run_files.h):
// no two of them one file, the output a file it may replace. A vehicle
// named by a built-in name is no file.
std::vector<run_file> tool_files(const vehicle_tool_options& o)
{
    using command = vehicle_tool_options::command;
    vehicle_description builtin;
    const std::string vehicle = builtin_vehicle(o.vehicle, builtin) ? std::string() : o.vehicle;
    switch (o.what)
    {
    case command::check:
        return {{"the vehicle file", o.file, file_use::input}};
    case command::fit:
        return {{"the log", o.file, file_use::input},
                {"--start", vehicle, file_use::input},
                {"-o", o.output, file_use::whole_output}};
    case command::compare:
        return {{"the log", o.file, file_use::input},
                {"the vehicle", vehicle, file_use::input},
                {"-o", o.output, file_use::whole_output}};
    case command::simulate:
        return {{"the vehicle", vehicle, file_use::input},
                {"the commands", o.file, file_use::input},
                {"-o", o.output, file_use::whole_output}};
    case command::list:
    case command::format:
        break;
    }
    return {};
}
}  // namespace

int run_vehicle_tool_command(const vehicle_tool_options& options, std::ostream& out, std::ostream& err)
{
    std::string error;
    if (!check_run_files(tool_files(options), error))
    {
        err << program << error << '\n';
        return vehicle_tool_bad_arguments;
    }
    switch (options.what)
    {
    case vehicle_tool_options::command::check:
        return check(options, out, err);
    case vehicle_tool_options::command::list:
        for (const std::string& line : vehicle_list_lines())
            out << line << '\n';
        return vehicle_tool_done;
    case vehicle_tool_options::command::format:
        // The vehicle's keys, then those of the sensors of sensor/.
        out << vehicle_format_table() << '\n' << sensor_format_table();
        return vehicle_tool_done;
    case vehicle_tool_options::command::fit:
        return fit(options, out, err);
    case vehicle_tool_options::command::compare:
        return compare(options, out, err);
    case vehicle_tool_options::command::simulate:
        return simulate(options, out, err);
    }
    return vehicle_tool_done;
}
