#include "fit/vehicle_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "fit/least_squares.h"
#include "text/json_writer.h"
#include "vehicle/vehicle_reader.h"

namespace
{
const double pi = 3.14159265358979323846;
const double degree = pi / 180;

// The fitted parameters, in the order of the search's vector.
enum parameter
{
    cm1,
    cm2,
    cr0,
    cr2,
    brake,
    motor_tau,
    max_angle,
    offset,
    servo_tau,
    front_b,
    front_c,
    front_d,
    rear_b,
    rear_c,
    rear_d,
    inertia,
    parameter_count
};

// Where each may go: within the vehicle file's ranges, and a floor above 0
// for the ones searched on their logarithm. offset is searched in
// hundredths of a radian.
struct bounds
{
    double low, high;
    bool logarithmic;
};
const bounds parameter_bounds[parameter_count] = {
    {1e-3, 1e4, true}, {1e-5, 1e3, true}, {1e-5, 1e3, true},         {1e-7, 1e2, true},
    {1e-3, 1e4, true}, {1e-3, 5, true},   {1e-3, 80 * degree, true}, {-20 * degree, 20 * degree, false},
    {1e-3, 2, true},   {0.05, 100, true}, {0.05, 3, true},           {0.02, 5, true},
    {0.05, 100, true}, {0.05, 3, true},   {0.02, 5, true},           {1e-6, 1e3, true},
};
const double offset_unit = 0.01;

double to_search(parameter i, double value)
{
    const bounds& b = parameter_bounds[i];
    value = std::clamp(value, b.low, b.high);
    return b.logarithmic ? std::log(value) : value / offset_unit;
}

double from_search(parameter i, double x)
{
    const bounds& b = parameter_bounds[i];
    return std::clamp(b.logarithmic ? std::exp(x) : x * offset_unit, b.low, b.high);
}

void set_parameters(const std::vector<double>& x, single_track_parameters& p)
{
    p.cm1_mps2 = from_search(cm1, x[cm1]);
    p.cm2_per_s = from_search(cm2, x[cm2]);
    p.cr0_mps2 = from_search(cr0, x[cr0]);
    p.cr2_per_m = from_search(cr2, x[cr2]);
    p.brake_mps2 = from_search(brake, x[brake]);
    p.motor_time_constant_s = from_search(motor_tau, x[motor_tau]);
    p.max_wheel_angle_rad = from_search(max_angle, x[max_angle]);
    p.centre_offset_rad = from_search(offset, x[offset]);
    p.servo_time_constant_s = from_search(servo_tau, x[servo_tau]);
    p.front_tyre.b_per_rad = from_search(front_b, x[front_b]);
    p.front_tyre.c = from_search(front_c, x[front_c]);
    p.front_tyre.d = from_search(front_d, x[front_d]);
    p.rear_tyre.b_per_rad = from_search(rear_b, x[rear_b]);
    p.rear_tyre.c = from_search(rear_c, x[rear_c]);
    p.rear_tyre.d = from_search(rear_d, x[rear_d]);
    p.yaw_inertia_per_mass_m2 = from_search(inertia, x[inertia]);
}

// The start of the search: the start vehicle's values where it has them,
// else typical ones of a small car; lags of at least 20 ms so that the
// search on their logarithm can move them either way.
std::vector<double> start_values(const vehicle_description& start, const single_track_parameters& base)
{
    const vehicle_dynamics& d = start.dynamics;
    single_track_parameters p = base;
    if (d.model == vehicle_dynamics::model_kind::built_in)
    {
        // The built-in model's own constants (sim/motion_model.cpp): 8 m/s^2
        // per unit throttle, 1.5 m/s^2 rolling, 0.2 /s drag while driving;
        // full lock turns a 350 mm radius at walking pace.
        p.cm1_mps2 = 8;
        p.cm2_per_s = 0.2;
        p.cr0_mps2 = 1.5;
        p.cr2_per_m = 0.002;
        p.brake_mps2 = 8;
        p.max_wheel_angle_rad = std::atan(p.wheelbase_m / 0.35);
    }
    if (d.model != vehicle_dynamics::model_kind::single_track)
    {
        p.front_tyre = {4, 1.3, 1, 0};
        p.rear_tyre = {4, 1.3, 1, 0};
        const double lr = p.rear_axle_to_centre_of_mass_m;
        p.yaw_inertia_per_mass_m2 = lr * (p.wheelbase_m - lr);
    }
    std::vector<double> x(parameter_count);
    x[cm1] = to_search(cm1, p.cm1_mps2);
    x[cm2] = to_search(cm2, std::max(p.cm2_per_s, 0.01 * p.cm1_mps2));
    x[cr0] = to_search(cr0, std::max(p.cr0_mps2, 0.02 * p.cm1_mps2));
    x[cr2] = to_search(cr2, std::max(p.cr2_per_m, 1e-3));
    x[brake] = to_search(brake, std::max(p.brake_mps2, 0.1 * p.cm1_mps2));
    x[motor_tau] = to_search(motor_tau, std::max(p.motor_time_constant_s, 0.02));
    x[max_angle] = to_search(max_angle, p.max_wheel_angle_rad);
    x[offset] = to_search(offset, p.centre_offset_rad);
    x[servo_tau] = to_search(servo_tau, std::max(p.servo_time_constant_s, 0.02));
    x[front_b] = to_search(front_b, p.front_tyre.b_per_rad);
    x[front_c] = to_search(front_c, p.front_tyre.c);
    x[front_d] = to_search(front_d, p.front_tyre.d);
    x[rear_b] = to_search(rear_b, p.rear_tyre.b_per_rad);
    x[rear_c] = to_search(rear_c, p.rear_tyre.c);
    x[rear_d] = to_search(rear_d, p.rear_tyre.d);
    x[inertia] = to_search(inertia, p.yaw_inertia_per_mass_m2);
    return x;
}

// The single-track parameters the fit does not change: the start's
// geometry, blend, sub-step, servo rate and curvature factors.
single_track_parameters base_of(const vehicle_description& start)
{
    const vehicle_dynamics& d = start.dynamics;
    single_track_parameters p;
    if (d.model != vehicle_dynamics::model_kind::built_in)
        p = single_track_parameters_of(start);
    p.model = single_track_parameters::model_kind::dynamic;
    p.wheelbase_m = start.wheelbase_mm / 1000;
    if (d.model == vehicle_dynamics::model_kind::built_in)
    {
        p.rear_axle_to_centre_of_mass_m = p.wheelbase_m / 2;
        p.sub_step_s = 0.005;
        p.max_wheel_angle_rad = start.steering.max_angle_deg * degree;
    }
    // Strictly between the axles, as the dynamic model needs.
    p.rear_axle_to_centre_of_mass_m =
        std::clamp(p.rear_axle_to_centre_of_mass_m, 0.05 * p.wheelbase_m, 0.95 * p.wheelbase_m);
    if (d.model != vehicle_dynamics::model_kind::single_track)
    {
        // A small car's hand-over, scaled with its wheelbase from 0.3 and
        // 1.0 m/s at 0.33 m.
        p.kinematic_below_mps = 0.3 * std::sqrt(p.wheelbase_m / 0.33);
        p.dynamic_above_mps = 1.0 * std::sqrt(p.wheelbase_m / 0.33);
        p.front_tyre.e = p.rear_tyre.e = 0;
    }
    return p;
}

// The residuals of one set of values: speed and yaw rate differences over
// their spreads, then the pull towards the start values.
class Cfit_problem
{
public:
    Cfit_problem(const vehicle_log& log, std::size_t rows, std::size_t window,
                 const single_track_parameters& base, const std::vector<double>& start)
        : log(log), rows(rows), window(window), start(start)
    {
        vehicle.model = vehicle_dynamics::model_kind::single_track;
        vehicle.single_track = base;
        double speed_mean = 0, yaw_mean = 0;
        for (std::size_t k = 0; k < rows; ++k)
        {
            speed_mean += log.rows[k].speed_mps;
            yaw_mean += log.rows[k].yaw_rate_rps;
        }
        speed_mean /= static_cast<double>(rows);
        yaw_mean /= static_cast<double>(rows);
        double speed_spread = 0, yaw_spread = 0;
        for (std::size_t k = 0; k < rows; ++k)
        {
            speed_spread += (log.rows[k].speed_mps - speed_mean) * (log.rows[k].speed_mps - speed_mean);
            yaw_spread += (log.rows[k].yaw_rate_rps - yaw_mean) * (log.rows[k].yaw_rate_rps - yaw_mean);
        }
        speed_scale = 1 / std::max(std::sqrt(speed_spread / static_cast<double>(rows)), 0.05);
        yaw_scale = 1 / std::max(std::sqrt(yaw_spread / static_cast<double>(rows)), 0.05);
        // A unit change of a logarithm costs a hundred-thousandth of a
        // residual per row: nothing against what the log says.
        pull = std::sqrt(1e-5 * 2 * static_cast<double>(rows));
    }

    void set_delay(double delay_s) { vehicle.command_delay_s = delay_s; }

    // Which differences count: the speed's, the yaw rate's.
    void count(bool speed, bool yaw)
    {
        with_speed = speed;
        with_yaw = yaw;
    }

    void operator()(const std::vector<double>& x, std::vector<double>& r)
    {
        set_parameters(x, vehicle.single_track);
        replay_log(vehicle, log, 0, rows, window, result);
        ++evaluations;
        r.clear();
        for (std::size_t i = 1; i < result.speed_mps.size(); ++i)
        {
            const vehicle_log_row& row = log.rows[i];
            if (with_speed)
                r.push_back((result.speed_mps[i] - row.speed_mps) * speed_scale);
            if (with_yaw)
                r.push_back((result.yaw_rate_rps[i] - row.yaw_rate_rps) * yaw_scale);
        }
        for (std::size_t i = 0; i < x.size(); ++i)
            r.push_back(pull * (x[i] - start[i]));
    }

    double cost(const std::vector<double>& x)
    {
        std::vector<double> r;
        (*this)(x, r);
        double sum = 0;
        for (const double v : r)
            sum += v * v;
        return sum;
    }

    int evaluations = 0;

private:
    const vehicle_log& log;
    const std::size_t rows;
    const std::size_t window;
    const std::vector<double> start;
    replay_vehicle vehicle;
    replay_result result;
    double speed_scale = 1, yaw_scale = 1, pull = 0;
    bool with_speed = true, with_yaw = true;
};

least_squares_options search(std::initializer_list<parameter> moving, int iterations)
{
    least_squares_options o;
    o.max_iterations = iterations;
    o.free.assign(parameter_count, false);
    for (const parameter p : moving)
        o.free[p] = true;
    return o;
}

// value to five significant digits: what the fitted file writes.
double rounded(double value)
{
    if (value == 0 || !std::isfinite(value))
        return value;
    const double scale = std::pow(10.0, 4 - std::floor(std::log10(std::fabs(value))));
    return std::round(value * scale) / scale;
}

// The file's name without its folders, at most 60 bytes, control
// characters and quotes as '?': a description's one line.
std::string base_name(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = (slash == std::string::npos ? path : path.substr(slash + 1)).substr(0, 60);
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '"')
            c = '?';
    return name;
}

std::string seconds(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}
}  // namespace

std::size_t held_out_row(const vehicle_log& log, double hold_out)
{
    const double from = log.rows.front().time_s, to = log.rows.back().time_s;
    const double split = from + (1 - hold_out) * (to - from);
    std::size_t k = 0;
    while (k < log.rows.size() && log.rows[k].time_s < split)
        ++k;
    return k;
}

bool fit_vehicle(const vehicle_log& log, const vehicle_description& start, const fit_options& options,
                 vehicle_description& fitted, fit_report& report, std::string& error)
{
    report = fit_report();
    report.rows = log.rows.size();
    const std::size_t split = held_out_row(log, options.hold_out);
    if (split < 50 || log.rows.size() - split < 20)
    {
        error = "the log's fitted part has " + std::to_string(split) + " rows and its held-out part " +
                std::to_string(log.rows.size() - split) + ": a fit needs at least 50 and 20";
        return false;
    }
    const single_track_parameters base = base_of(start);
    // The fitted rows: the fitted part's first ones whose replay stays
    // within max_steps (a replay steps from each row to the next).
    std::size_t fit_rows = 1;
    for (long steps = 0; fit_rows < split; ++fit_rows)
    {
        steps += single_track_sub_steps(base, log.rows[fit_rows].time_s - log.rows[fit_rows - 1].time_s);
        if (steps > options.max_steps)
            break;
    }
    if (fit_rows < 50)
    {
        error = "the log's rows are too far apart: its first 50 take more than a fit's " +
                std::to_string(options.max_steps) + " steps of the model (" +
                json_number_text(base.sub_step_s * 1000) + " ms each)";
        return false;
    }
    report.fit_rows = fit_rows;
    report.split = split;
    report.from_s = log.rows.front().time_s;
    report.fit_to_s = log.rows[fit_rows].time_s;
    report.split_s = log.rows[split].time_s;
    report.to_s = log.rows.back().time_s;
    report.period_s = log.period_s();

    const std::vector<double> initial = start_values(start, base);
    Cfit_problem problem(log, fit_rows, std::max<std::size_t>(window_rows_of(log, options.window_s), 1), base,
                         initial);
    const residual_function residuals = [&problem](const std::vector<double>& x, std::vector<double>& r)
    {
        problem(x, r);
    };

    // Each delay in turn: the drivetrain on the speed, then the steering
    // and tyres on the yaw rate; the best delay's values go on.
    // Delays are tried a row apart, or a 25th of the longest for logs of
    // very many rows a second.
    const double delay_step = std::max(report.period_s, options.max_delay_s / 25);
    const int delays = static_cast<int>(std::floor(options.max_delay_s / delay_step + 1e-9));
    double best_cost = std::numeric_limits<double>::infinity();
    std::vector<double> best = initial;
    double best_delay = 0;
    for (int k = 0; k <= delays; ++k)
    {
        const double delay = k * delay_step;
        problem.set_delay(delay);
        std::vector<double> x = initial;
        problem.count(true, false);
        least_squares(residuals, x, search({cm1, cm2, cr0, cr2, brake, motor_tau}, 8));
        problem.count(false, true);
        least_squares(
            residuals, x,
            search({max_angle, offset, servo_tau, front_b, front_c, front_d, rear_b, rear_c, rear_d, inertia},
                   8));
        problem.count(true, true);
        const double cost = problem.cost(x);
        if (cost < best_cost)
        {
            best_cost = cost;
            best = x;
            best_delay = delay;
        }
    }
    // Then everything together at that delay, and at the next delays either
    // way for as long as they do better: the stages fit the motor and the
    // servo apart, and a lag of either can stand in for part of a delay.
    problem.count(true, true);
    least_squares_options together;
    together.max_iterations = 40;
    const auto joint = [&](int step, std::vector<double>& x)
    {
        problem.set_delay(step * delay_step);
        return least_squares(residuals, x, together).cost;
    };
    const int staged = static_cast<int>(std::lround(best_delay / delay_step));
    std::vector<double> centre = best;
    best_cost = joint(staged, centre);
    best = centre;
    int best_step = staged;
    for (const int direction : {1, -1})
    {
        std::vector<double> x = centre;
        for (int step = staged + direction; step >= 0 && step <= delays; step += direction)
        {
            const double cost = joint(step, x);
            if (!(cost < best_cost))
                break;
            best_cost = cost;
            best = x;
            best_step = step;
        }
    }
    best_delay = best_step * delay_step;
    report.evaluations = problem.evaluations;

    // The fitted file: the start's geometry, body and sensors; the values
    // to five digits, forces and inertia for the mass.
    single_track_parameters p = base;
    set_parameters(best, p);
    const bool has_mass = start.dynamics.model != vehicle_dynamics::model_kind::built_in;
    const double mass = options.mass_kg > 0 ? options.mass_kg : (has_mass ? start.dynamics.mass_kg : 1.0);
    report.mass_kg = mass;
    report.mass_assumed = options.mass_kg <= 0 && !has_mass;
    fitted = start;
    fitted.name = options.name.empty() ? start.name.substr(0, 60) + "-fit" : options.name;
    fitted.description = "Fitted by redeze-vehicle to " + base_name(options.log_name) + ", " +
                         seconds(report.from_s) + " to " + seconds(report.fit_to_s) + " s of " +
                         seconds(report.to_s) + " s, from " + start.name;
    vehicle_steering& steering = fitted.steering;
    steering.max_angle_deg = rounded(p.max_wheel_angle_rad / degree);
    steering.centre_offset_deg = rounded(p.centre_offset_rad / degree);
    steering.smoothing_per_frame = 0;
    steering.servo_time_constant_s = rounded(p.servo_time_constant_s);
    steering.servo_rate_deg_per_s = rounded(p.servo_rate_rad_s / degree);
    fitted.motor = vehicle_motor();
    fitted.motor.time_constant_s = rounded(p.motor_time_constant_s);
    vehicle_dynamics& d = fitted.dynamics;
    bool backwards = false;
    for (const vehicle_log_row& row : log.rows)
        backwards = backwards || row.speed_mps < -0.05;
    d.reverse = (has_mass && start.dynamics.reverse) || backwards;
    d.model = vehicle_dynamics::model_kind::single_track;
    d.command_delay_s = rounded(best_delay);
    d.mass_kg = rounded(mass);
    d.centre_of_mass_ahead_of_rear_axle_mm = rounded(p.rear_axle_to_centre_of_mass_m * 1000);
    d.drivetrain.cm1_n = rounded(p.cm1_mps2 * mass);
    d.drivetrain.cm2_n_s_per_m = rounded(p.cm2_per_s * mass);
    d.drivetrain.cr0_n = rounded(p.cr0_mps2 * mass);
    d.drivetrain.cr2_n_s2_per_m2 = rounded(p.cr2_per_m * mass);
    d.brake_n = rounded(p.brake_mps2 * mass);
    d.yaw_inertia_kg_m2 = rounded(p.yaw_inertia_per_mass_m2 * mass);
    for (pacejka_tyre* t : {&p.front_tyre, &p.rear_tyre})
        *t = {rounded(t->b_per_rad), rounded(t->c), rounded(t->d), rounded(t->e)};
    d.front_tyre = p.front_tyre;
    d.rear_tyre = p.rear_tyre;
    d.blend = {rounded(p.kinematic_below_mps), rounded(p.dynamic_above_mps)};
    d.sub_step_s = p.sub_step_s;
    report.delay_s = d.command_delay_s;

    // What is written is what is judged: the file's own text read back.
    std::vector<std::string> faults;
    vehicle_description written;
    if (!read_vehicle_description(vehicle_description_text(fitted), written, faults))
    {
        error = "the fitted vehicle is refused by the reader: " + faults.front();
        return false;
    }
    fitted = written;

    const replay_vehicle before = replay_vehicle_of(start), after = replay_vehicle_of(fitted);
    const std::size_t to = log.rows.size();
    replay_result result;
    replay_log(before, log, split, to, 1, result);
    report.start_one_step = replay_errors_of(result, log, split);
    replay_log(before, log, split, to, 0, result);
    report.start_open_loop = replay_errors_of(result, log, split);
    replay_log(after, log, split, to, 1, result);
    report.fitted_one_step = replay_errors_of(result, log, split);
    replay_log(after, log, split, to, 0, result);
    report.fitted_open_loop = replay_errors_of(result, log, split);
    return true;
}
