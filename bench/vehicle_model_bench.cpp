// What one frame of a car's motion costs in each model: the built-in motion
// step (sim/motion_model.h) for scale, the kinematic single-track and the
// dynamic single-track with Pacejka tyres (sim/single_track_model.h), at the
// simulator's 16 ms frame and a log's 10 ms. The cars drive a weave at about
// 3 m/s, where the dynamic model takes its full share, so every sub-step
// forms both slip angles and both tyre forces. Compare the rows of one run
// (ratios), not figures of runs on other machines.

#include <cmath>

#include <benchmark/benchmark.h>

#include "sim/motion_model.h"
#include "sim/single_track_model.h"

namespace
{
// The 1/10-scale racer of assets/vehicles, as its file gives it.
single_track_parameters racer(single_track_parameters::model_kind model, double sub_step_s)
{
    single_track_parameters p;
    p.model = model;
    p.wheelbase_m = 0.3302;
    p.rear_axle_to_centre_of_mass_m = 0.17145;
    p.max_wheel_angle_rad = 0.4189;
    p.servo_rate_rad_s = 3.2;
    p.motor_time_constant_s = 0.05;
    p.cm1_mps2 = 9.51;
    p.cm2_per_s = 0.35;
    p.cr0_mps2 = 0.5;
    p.cr2_per_m = 0.005;
    p.brake_mps2 = 9.51;
    p.yaw_inertia_per_mass_m2 = 0.04712 / 3.74;
    p.front_tyre = {3.93, 1.2, 1.0489, 0};
    p.rear_tyre = {4.3, 1.2691, 1.0489, 0};
    p.kinematic_below_mps = 0.3;
    p.dynamic_above_mps = 1.0;
    p.sub_step_s = sub_step_s;
    return p;
}

// The weave's commands at frame k.
double weave(int k)
{
    return 0.4 * std::sin(0.05 * k);
}

void built_in_motion_step(benchmark::State& state)
{
    const irr::u32 period_ms = static_cast<irr::u32>(state.range(0));
    motion_state s;
    s.speed = 3000;
    int k = 0;
    irr::u32 now = 0;
    for (auto _ : state)
    {
        s.throttle = 0.6f;
        s.steering = static_cast<irr::f32>(weave(k++));
        now += period_ms;
        motion_step(s, now);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(built_in_motion_step)->Arg(16)->Arg(10);

void single_track(benchmark::State& state, single_track_parameters::model_kind model)
{
    const double period = static_cast<double>(state.range(0)) / 1000;
    const double sub_step = static_cast<double>(state.range(1)) / 1000;
    const single_track_parameters p = racer(model, sub_step);
    single_track_state s;
    s.forward_speed_mps = 3;
    int k = 0;
    for (auto _ : state)
    {
        // A throttle that holds about 3 m/s.
        const double throttle = 0.3 + 0.5 * (3 - s.forward_speed_mps);
        single_track_step(p, s, throttle, weave(k++), period);
        benchmark::DoNotOptimize(s);
    }
    state.counters["sub_steps"] = single_track_sub_steps(p, period);
    state.counters["speed_mps"] = s.forward_speed_mps;
}

void kinematic_single_track(benchmark::State& state)
{
    single_track(state, single_track_parameters::model_kind::kinematic);
}
void dynamic_single_track(benchmark::State& state)
{
    single_track(state, single_track_parameters::model_kind::dynamic);
}
// Arguments: the frame period and the sub-step, ms.
BENCHMARK(kinematic_single_track)->Args({16, 8})->Args({10, 10});
BENCHMARK(dynamic_single_track)->Args({16, 16})->Args({16, 8})->Args({16, 4})->Args({10, 10})->Args({10, 5});
}  // namespace

BENCHMARK_MAIN();
