// Cost of a scanning lidar's sample (sensor/Cscan_caster.h): exact ranges
// of 270, 540, 1080 and 2160 beams over 270 degrees (10 m range), from poses
// along the centre line of the build's four tracks, a generated hard one and
// a large one (tests/support/sensor_tracks.h). Reported as scans per second
// of one core, with the walls' segment count at the scan's height, which the
// cost grows with. Also: a sample with the noise (angle, range, dropouts)
// and a 25 ms sweep across two frames; and the IMU's sample and the
// odometry's frame step with its sample.

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "sensor/Cscan_caster.h"
#include "sensor/Cscan_walls.h"
#include "sensor/imu.h"
#include "sensor/odometry.h"
#include "sensor/track_triangles.h"
#include "tests/support/sensor_tracks.h"
#include "world/Ctrack.h"

namespace
{
// A track's walls at the height of the built-in car's lidars and poses on it.
struct scan_track
{
    std::shared_ptr<const Ctrack> track;
    std::unique_ptr<Cscan_walls> walls;
    std::vector<sensor_pose> poses;
};

constexpr double scan_height_mm = 35;

const scan_track& track_named(const std::string& name)
{
    static std::vector<std::pair<std::string, std::unique_ptr<scan_track>>> loaded;
    for (const auto& entry : loaded)
        if (entry.first == name)
            return *entry.second;
    std::unique_ptr<scan_track> t(new scan_track);
    std::string error;
    t->track = sensor_track(name, error);
    if (t->track)
    {
        t->walls.reset(new Cscan_walls(hit_triangles(*t->track), scan_height_mm));
        sensor_mount front;
        front.forward_mm = 160;
        front.up_mm = 10;
        for (const track_layout::car_pose& car : centre_line_poses(*t->track, 256, 1))
            t->poses.push_back(mounted_pose(car, 25, front));
    }
    loaded.emplace_back(name, std::move(t));
    return *loaded.back().second;
}

scan_description scan_of(int beams)
{
    scan_description d;
    d.beams = beams;
    d.fov_deg = 270;
    d.range_mm = 10000;
    return d;
}

void exact_scan(benchmark::State& state)
{
    const std::string& name = sensor_track_names()[state.range(0)];
    const scan_track& t = track_named(name);
    if (!t.walls)
    {
        state.SkipWithError(("no track " + name).c_str());
        return;
    }
    Cscan_caster caster(scan_of(static_cast<int>(state.range(1))));
    std::vector<float> ranges(caster.beams());
    std::size_t k = 0;
    for (auto _ : state)
    {
        caster.cast(*t.walls, t.poses[k], nullptr, ranges.data());
        benchmark::DoNotOptimize(ranges.data());
        k = (k + 1) % t.poses.size();
    }
    state.SetLabel(name);
    state.counters["scans_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["segments"] = double(t.walls->segments().size());
}
BENCHMARK(exact_scan)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {270, 540, 1080, 2160}})
    ->ArgNames({"track", "beams"})
    ->Unit(benchmark::kMicrosecond);

// The same 1080 beams with the noise and dropouts of a cheap lidar, and
// with a 25 ms sweep while the car moves at 10 m/s and turns.
void noisy_scan(benchmark::State& state)
{
    const scan_track& t = track_named("default");
    scan_description d = scan_of(1080);
    d.range_noise_sd_mm = 10;
    d.angle_noise_sd_deg = state.range(0) ? 0.05 : 0;
    d.dropout = 0.01;
    d.sweep_ms = state.range(1) ? 25 : 0;
    d.basics.mount.forward_mm = 160;
    d.basics.mount.up_mm = 10;
    Cscan_caster caster(d);
    std::vector<float> ranges(caster.beams());
    sensor_random random = seeded_random(1);
    const std::vector<track_layout::car_pose> cars = centre_line_poses(*t.track, 256, 1);
    std::size_t k = 0;
    for (auto _ : state)
    {
        // Two frames 16 ms apart: 160 mm on, 2 degrees turned.
        timed_pose poses[2] = {{984, cars[k]}, {1000, cars[k]}};
        poses[0].pose.x -= 160 * -std::cos(cars[k].heading_degrees * 0.017453292519943295);
        poses[0].pose.z -= 160 * -std::sin(cars[k].heading_degrees * 0.017453292519943295);
        poses[0].pose.heading_degrees += 2;
        caster.sample(*t.walls, poses, 2, 1000, 25, nullptr, random, ranges.data());
        benchmark::DoNotOptimize(ranges.data());
        k = (k + 1) % cars.size();
    }
    state.counters["scans_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(noisy_scan)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"angle_noise", "sweep"})
    ->Unit(benchmark::kMicrosecond);

// An IMU's sample with noise and drifting biases, and the odometry's frame
// step and sample: next to a frame's microseconds, nothing.
void imu_step(benchmark::State& state)
{
    imu_description d;
    d.basics.mount.forward_mm = 50;
    d.acceleration_noise_sd_mm_s2 = 20;
    d.angular_rate_noise_sd_rad_s = 0.002;
    d.acceleration_bias_walk_mm_s2 = 1;
    d.angular_rate_bias_walk_rad_s = 1e-4;
    imu_state s = imu_start(d, 1);
    body_motion m;
    m.forward_mm_s = 3000;
    m.yaw_rate_rad_s = 0.8;
    std::uint64_t t = 0;
    for (auto _ : state)
    {
        t += 10000;
        benchmark::DoNotOptimize(imu_sample(d, m, t, s));
    }
}
BENCHMARK(imu_step);

void odometry_frame(benchmark::State& state)
{
    odometry_description d;
    d.track_mm = 160;
    d.slip_s = 0.01;
    odometry_state s;
    body_motion m;
    m.forward_mm_s = 3000;
    m.yaw_rate_rad_s = 0.8;
    std::uint64_t t = 0;
    for (auto _ : state)
    {
        t += 16000;
        odometry_step(d, m, 0.016, s);
        benchmark::DoNotOptimize(odometry_sample(d, t, s));
    }
}
BENCHMARK(odometry_frame);
}  // namespace

BENCHMARK_MAIN();
