#ifndef REDEZE_TESTS_SUPPORT_REFERENCE_CAR_H
#define REDEZE_TESTS_SUPPORT_REFERENCE_CAR_H

#include <cstdint>
#include <string>
#include <vector>

// An independent twin of the single-track cars (sim/single_track_model.h)
// for the tests: the physics that header states, written again as one
// ordinary differential equation in the ISO 8855 frame (+y to the left, a
// positive yaw rate and wheel angle turn left, the opposite of the model's)
// and integrated by the classical fourth-order Runge-Kutta method at a fine
// step, with its own tyre formula, its own actuators as differential
// equations and its own command delay on a time line. What it shares with
// the code under test is the physics, not the arithmetic: a sign mistaken,
// a term dropped or a scheme that does not converge shows as a difference.
//
// Its outputs are given in the simulator's own frame (yaw rate > 0 turning
// right), as a car's log would have them.
struct reference_car_parameters
{
    bool kinematic = false;
    double wheelbase = 0;             // m
    double centre_of_mass_ahead = 0;  // m, ahead of the rear axle
    double yaw_inertia_per_mass = 0;  // m^2
    // Tyres: B (1/rad), C, D (peak force over load), E, front and rear.
    double front[4] = {0, 0, 0, 0};
    double rear[4] = {0, 0, 0, 0};
    double cm1 = 0, cm2 = 0, cr0 = 0, cr2 = 0, brake = 0;  // per unit mass
    bool reverse = false;
    double blend_low = 0, blend_high = 0;  // m/s
    double max_angle = 0, offset = 0;      // rad; > 0 right as the commands
    double servo_tau = 0;                  // s, > 0
    double servo_rate = 0;                 // rad/s, 0: unlimited
    double motor_tau = 0;                  // s, > 0
    double delay = 0;                      // s: commands act this long after they are given
};

// The state, ISO frame.
struct reference_car_state
{
    double x = 0, y = 0, yaw = 0;    // floor, m and rad (yaw > 0 left)
    double vx = 0, vy = 0, r = 0;    // body frame, vy > 0 left, r > 0 left
    double angle = 0, throttle = 0;  // wheel angle (> 0 left), motor's throttle
};

class Creference_car
{
public:
    explicit Creference_car(const reference_car_parameters& parameters, double step_s = 1e-4);

    // Gives commands at time t (s, at or after the previous ones; > 0
    // drives and turns right): they act from t + delay on.
    void command(double t, double throttle, double steering);
    // Integrates up to time t (s).
    void advance_to(double t);

    double time() const { return now; }
    const reference_car_state& state() const { return x; }
    reference_car_state& state() { return x; }

    // In the simulator's frame.
    double forward_speed() const { return x.vx; }
    double lateral_speed() const { return -x.vy; }
    double yaw_rate() const { return -x.r; }
    double heading() const { return -x.yaw; }
    double floor_x() const { return x.x; }
    double floor_y() const { return -x.y; }
    double wheel_angle() const { return -x.angle; }

private:
    struct given
    {
        double t, throttle, steering;
    };
    reference_car_state derivative(const reference_car_state& s, const given& acting) const;
    const given& acting_at(double t) const;
    void integrate(double until, const given& acting);

    reference_car_parameters p;
    double step;
    double now = 0;
    reference_car_state x;
    std::vector<given> commands;
};

// A car's drive for a log: commands chosen every period from the car's true
// state (a speed held to changing targets, steering that sweeps, steps and
// holds), with Gaussian noise on the logged speed and yaw rate. Deterministic
// for a seed.
struct reference_log_row
{
    double time_s, steering, throttle, speed_mps, yaw_rate_rps;
    double lateral_acceleration_mps2, x_m, y_m, heading_rad;
};
struct reference_drive
{
    double duration_s = 60;
    double period_s = 0.01;
    double speed_noise_mps = 0;
    double yaw_rate_noise_rps = 0;
    double lowest_speed_mps = 0.3;   // the speed targets' range
    double highest_speed_mps = 4.0;  //
    double lateral_limit_mps2 = 6;   // the drive keeps v^2 tan(d) / L below about this
    bool brakes = true;              // some targets are reached by braking hard
    std::uint64_t seed = 1;
};
std::vector<reference_log_row> reference_log(const reference_car_parameters& car,
                                             const reference_drive& drive);

// The log as a CSV file's text with the header time_s,steering,throttle,
// speed_mps,yaw_rate_rps,lateral_acceleration_mps2,x_m,y_m,heading_rad.
std::string reference_log_csv(const std::vector<reference_log_row>& rows);

#endif
