// Cost of an on-board camera's picture drawn on the CPU (camera/
// Ccamera_renderer.h): 160 x 120 and 64 x 64 pixels (and 320 x 240), 90
// degrees wide, mounted as the window's on-board camera (100 mm ahead, 100
// mm up, looking 6.3 degrees down), from poses along the centre line of the
// build's tracks and the large one, with three other cars ahead in view.
// Reported as pictures per second of one core, with the scene's polygon
// count. Also a 160 x 120 picture with lens distortion and noise.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "camera/Ccamera_renderer.h"
#include "tests/support/sensor_tracks.h"
#include "world/Ctrack.h"

namespace
{
struct camera_track
{
    std::shared_ptr<const Ccamera_scene> scene;
    std::vector<track_layout::car_pose> poses;
};

const camera_track& track_named(const std::string& name)
{
    static std::vector<std::pair<std::string, std::unique_ptr<camera_track>>> loaded;
    for (const auto& entry : loaded)
        if (entry.first == name)
            return *entry.second;
    std::unique_ptr<camera_track> t(new camera_track);
    std::string error;
    t->scene = sensor_camera_scene(name, error);
    if (const std::shared_ptr<const Ctrack> track = sensor_track(name, error))
        t->poses = centre_line_poses(*track, 256, 2);
    loaded.emplace_back(name, std::move(t));
    return *loaded.back().second;
}

camera_description camera_of(int width, int height)
{
    camera_description d;
    d.width = width;
    d.height = height;
    d.fov_deg = 90;
    d.basics.mount.forward_mm = 100;
    d.basics.mount.up_mm = 100;
    d.basics.mount.pitch_deg = -6.34;
    return d;
}

// Three black cars 600, 1200 and 2000 mm ahead of pose, across the corridor.
std::vector<camera_box> cars_ahead(const track_layout::car_pose& pose)
{
    std::vector<camera_box> boxes;
    const double pi = 3.14159265358979323846, h = pose.heading_degrees * pi / 180;
    const double ahead[3] = {600, 1200, 2000}, aside[3] = {-250, 200, 0};
    const std::uint8_t black[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k)
    {
        irr::core::matrix4 body;
        body.setRotationDegrees(irr::core::vector3df(0, pose.heading_degrees, 180));
        body.setTranslation(irr::core::vector3df(
            static_cast<float>(pose.x - ahead[k] * std::cos(h) - aside[k] * std::sin(h)), 25,
            static_cast<float>(pose.z - ahead[k] * std::sin(h) + aside[k] * std::cos(h))));
        const std::vector<camera_box> car = car_boxes(body, black, black);
        boxes.insert(boxes.end(), car.begin(), car.end());
    }
    return boxes;
}

void picture(benchmark::State& state, const std::string& name, int width, int height, bool cars,
             bool lens = false)
{
    const camera_track& t = track_named(name);
    if (!t.scene || t.poses.empty())
    {
        state.SkipWithError(("no track " + name).c_str());
        return;
    }
    camera_description d = camera_of(width, height);
    if (lens)
    {
        d.distortion_k1 = -0.2;
        d.distortion_k2 = 0.03;
        d.noise_sd = 4;
    }
    Ccamera_renderer renderer(d);
    std::vector<std::uint8_t> out(renderer.picture_bytes());
    std::vector<std::vector<camera_box>> boxes;
    for (const track_layout::car_pose& pose : t.poses)
        boxes.push_back(cars ? cars_ahead(pose) : std::vector<camera_box>());
    sensor_random random = seeded_random(1);
    std::size_t k = 0;
    for (auto _ : state)
    {
        const sensor_pose eye = mounted_pose(t.poses[k], 25, d.basics.mount);
        renderer.sample(*t.scene, eye, boxes[k].data(), boxes[k].size(), random, out.data());
        benchmark::DoNotOptimize(out.data());
        k = (k + 1) % t.poses.size();
    }
    state.SetLabel(name);
    state.counters["pictures_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["polygons"] = double(t.scene->polygons().size());
}

void register_all()
{
    for (const std::string& name : sensor_track_names())
        for (const auto& size :
             {std::pair<int, int>{160, 120}, std::pair<int, int>{64, 64}, std::pair<int, int>{320, 240}})
            benchmark::RegisterBenchmark(
                ("picture/" + std::to_string(size.first) + "x" + std::to_string(size.second) + "/" + name)
                    .c_str(),
                [=](benchmark::State& s) { picture(s, name, size.first, size.second, true); })
                ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("picture/160x120/default/no_cars",
                                 [](benchmark::State& s) { picture(s, "default", 160, 120, false); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("picture/160x120/default/lens_and_noise",
                                 [](benchmark::State& s) { picture(s, "default", 160, 120, true, true); })
        ->Unit(benchmark::kMicrosecond);
}
}  // namespace

int main(int argc, char** argv)
{
    register_all();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
