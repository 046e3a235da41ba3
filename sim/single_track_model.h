#ifndef REDEZE_SIM_SINGLE_TRACK_MODEL_H
#define REDEZE_SIM_SINGLE_TRACK_MODEL_H

#include "sim/pacejka_tyre.h"

// The single-track ("bicycle") models of a car with front-wheel steering and
// rear-wheel drive, for the vehicles that are not the built-in car
// (sim/motion_model.h is that one): a kinematic model, and a dynamic model
// with slip and Pacejka tyres that hands over to the kinematic one at low
// speed. Both include the car's actuators, the steering servo and the motor,
// as lags stated in seconds, so that a car behaves the same at every frame
// period. Pure functions of plain values; SI units, double precision.
//
// Frames. Body frame: origin at the centre of mass, +x forward, +y to the
// car's right, +z down (SAE J670). A positive wheel angle, yaw rate or
// lateral force turns or pushes the car to its right, as steering > 0 and
// yaw_rate > 0 do everywhere in the simulator. Floor frame: x_m and y_m on
// the floor, +y to the right of +x seen from above; heading_rad is the
// body's +x from the floor's +x and grows as the car turns right
// (heading' = yaw rate). In the engine's world (millimetres, heading in
// degrees, sim/motion_model.h) that is x_m = -x / 1000, y_m = z / 1000,
// heading_rad = -heading_degrees * pi / 180.
//
// One step of dt seconds takes n = ceil(dt / sub_step_s) equal sub-steps of
// h = dt / n; the commands hold for the whole step. Each sub-step, in order:
//
//  1. Actuators. The wheels' target angle is d* = clamp(max_wheel_angle *
//     steering + centre_offset, -max_wheel_angle, max_wheel_angle); the
//     wheel angle d moves (1 - exp(-h / servo_time_constant)) of the way
//     towards it (all of it when the time constant is 0), by at most
//     servo_rate * h (when the rate is not 0). The motor's throttle u moves
//     (1 - exp(-h / motor_time_constant)) of the way towards the throttle
//     command. Forces below use the new d and u.
//  2. Longitudinal force per unit mass, a_x (m/s^2), v the forward speed:
//       the motor       (cm1 - cm2 |v|) u      when u and v do not oppose
//                                              (never backwards without
//                                              reverse)
//       the brake       brake * u              when u opposes v (u < 0
//                                              while rolling forwards)
//       resistances     -sign(v) (cr0 + cr2 v^2)
//     At rest the rolling resistance holds the car until the motor's force
//     exceeds cr0. The speed stops at 0 where a sub-step would change its
//     sign: only the motor starts a car from rest, either way.
//  3. Lateral motion. Kinematic model: the forward speed v += h a_x; then
//     lateral speed and yaw rate follow the wheels without slip,
//       vy_k = v (lr / L) tan d,    r_k = v tan d / L.
//     Dynamic model: slip angles (sign(v) for driving backwards)
//       af = sign(v) d - atan((vy + lf r) / |v|),  ar = -atan((vy - lr r) / |v|)
//     axle forces per unit mass Ff = g (lr / L) P_front(af), Fr = g (lf / L)
//     P_rear(ar) (P: pacejka_tyre.h; static loads, no load transfer), and
//       v'  = a_x - Ff sin d + vy r
//       vy' = Fr + Ff cos d - v r
//       r'  = (lf Ff cos d - lr Fr) / (Iz / m)
//     where L is the wheelbase, lr the centre of mass's distance ahead of
//     the rear axle, lf = L - lr. Below kinematic_below the dynamic part
//     takes no share, above dynamic_above all of it, linearly in between
//     (weight w from |v| at the sub-step's start); the kinematic share
//     (1 - w) makes vy and r follow vy_k and r_k, relaxing any difference
//     with a time constant of kinematic_relaxation_s:
//       vy' = w (dynamic vy') + (1 - w) (vy_k' + (vy_k - vy) / kinematic_relaxation_s)
//     and r' alike. v is stepped explicitly (Euler); vy and r by a linearly
//     implicit Euler step on the Jacobian of the tyre forces and the
//     relaxation, which stays stable for the stiff lateral motion of small
//     cars at low speed with sub-steps of several milliseconds, where the
//     explicit step would not.
//  4. Pose, with the new velocities: the centre of mass moves h (v, vy)
//     turned by the heading half-way through the sub-step's turn, then
//     heading += h r (kept in (-pi, pi]).
struct single_track_parameters
{
    enum class model_kind
    {
        kinematic,
        dynamic,
    };
    model_kind model = model_kind::dynamic;

    double wheelbase_m = 0;                    // L: rear axle to front axle, > 0
    double rear_axle_to_centre_of_mass_m = 0;  // lr, in [0, L]; (0, L) for the dynamic model

    double max_wheel_angle_rad = 0;    // the wheels' largest angle either way, > 0
    double centre_offset_rad = 0;      // the wheels' angle at steering 0, > 0 right (a servo off centre)
    double servo_time_constant_s = 0;  // first-order lag of the wheel angle; 0: none
    double servo_rate_rad_s = 0;       // fastest change of the wheel angle; 0: unlimited
    double motor_time_constant_s = 0;  // first-order lag of the motor's throttle; 0: none

    // Drivetrain and brake as forces per unit mass (N/kg = m/s^2): the
    // vehicle file's newtons over its mass.
    double cm1_mps2 = 0;    // the motor's force at full throttle from rest
    double cm2_per_s = 0;   // the motor's force lost per m/s at full throttle, 1/s
    double cr0_mps2 = 0;    // rolling resistance
    double cr2_per_m = 0;   // drag per (m/s)^2, 1/m
    double brake_mps2 = 0;  // the brake's force at full brake (throttle -1 while rolling forwards)
    bool reverse = false;   // a negative throttle drives backwards from rest

    // Dynamic model only.
    double yaw_inertia_per_mass_m2 = 0;  // Iz / m, > 0
    pacejka_tyre front_tyre;
    pacejka_tyre rear_tyre;
    double kinematic_below_mps = 0;  // > 0: below it, slip angles are not formed at all
    double dynamic_above_mps = 0;    // > kinematic_below_mps

    double sub_step_s = 0;  // longest integration step, > 0
};

// g, m/s^2: the static axle loads per unit mass are g lr / L (front) and
// g lf / L (rear).
constexpr double standard_gravity_mps2 = 9.80665;
// Seconds: how fast lateral speed and yaw rate settle onto the kinematic
// values where the kinematic model has a share (the difference a car brings
// when it slows down out of a slide).
constexpr double kinematic_relaxation_s = 0.02;

// Everything a single-track car's step reads and writes.
struct single_track_state
{
    double x_m = 0;                // centre of mass, floor frame
    double y_m = 0;                //
    double heading_rad = 0;        // grows turning right
    double forward_speed_mps = 0;  // body x, < 0 driving backwards
    double lateral_speed_mps = 0;  // body y, > 0 sliding to the right
    double yaw_rate_rps = 0;       // > 0 turns right
    double wheel_angle_rad = 0;    // the front wheels' angle, > 0 right
    double throttle = 0;           // the motor's lagged throttle, [-1, 1]
    // The last sub-step's acceleration of the centre of mass in the body
    // frame (what an accelerometer there reads, gravity aside), m/s^2.
    double forward_acceleration_mps2 = 0;
    double lateral_acceleration_mps2 = 0;
};

// Advances the car by dt_s >= 0 seconds under the commands throttle and
// steering (each clamped to [-1, 1]; > 0 drives, turns right). dt_s = 0
// leaves the state as it is.
void single_track_step(const single_track_parameters& parameters, single_track_state& state, double throttle,
                       double steering, double dt_s);

// The actuators alone (the state's wheel angle and throttle) as
// single_track_step moves them, to the same bits: they do not depend on
// the car's motion.
void single_track_actuators(const single_track_parameters& parameters, single_track_state& state,
                            double throttle, double steering, double dt_s);

// The number of sub-steps a step of dt_s takes.
int single_track_sub_steps(const single_track_parameters& parameters, double dt_s);

#endif
