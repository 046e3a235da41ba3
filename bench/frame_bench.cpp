// Cost of the headless simulator: one whole frame (Capp::step on the null
// driver with the real track, the four lidars and the basic autopilot
// driving laps), and one lidar measurement against the real border.
// The frame is reported as frames per second of real time and as the
// speed-up over real time at its frame period ("speed_up" = simulated
// seconds per real second); the lidar as casts per second. Each benchmark
// also reports the border's triangle count, which the ray casts go through.

#include <filesystem>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>

#include <benchmark/benchmark.h>
#include <irrlicht.h>

#include "app/Capp.h"
#include "input/key_event.h"
#include "sim/Cbasic_autopilot.h"
#include "sim/Clidar_animator.h"

using namespace irr;

namespace
{
namespace fs = std::filesystem;

// Keeps the application's console lines (start-up, laps) out of the table.
class Cquiet_stdout
{
public:
    Cquiet_stdout() : previous(std::cout.rdbuf(&sink)) {}
    ~Cquiet_stdout() { std::cout.rdbuf(previous); }

private:
    struct null_buffer : std::streambuf
    {
        int overflow(int c) override { return traits_type::not_eof(c); }
        std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    } sink;
    std::streambuf* previous;
};

// The real application on the null driver with its timer stopped, the basic
// autopilot switched on at time 0 as F3 does it.
class Cbench_app
{
public:
    Cbench_app()
    {
        telemetry = fs::temp_directory_path() / "redeze_frame_bench_telemetry.csv";
        Capp_options options;
        options.driver_type = video::EDT_NULL;
        options.archive = (std::string(REDEZE_BUILD_DIR) + "/sim.pk3").c_str();
        options.telemetry = telemetry.string().c_str();
        options.logging_level = ELL_NONE;
        app.reset(new Capp(options));
        started = app->init();
        if (!started)
            return;
        app->joysticks.clear();
        app->device->getTimer()->stop();
        app->device->getTimer()->setTime(0);
        app->set_autopilot(&autopilot);
        app->device->postEventFromUser(key_event(KEY_F3, true));
    }

    ~Cbench_app()
    {
        app.reset();
        std::error_code error;
        fs::remove(telemetry, error);
    }

    void step(u32 period_ms)
    {
        now += period_ms;
        app->device->getTimer()->setTime(now);
        app->step();
    }

    u32 border_triangles() const
    {
        const scene::ITriangleSelector* selector =
            app->border_node ? app->border_node->getTriangleSelector() : 0;
        return selector ? static_cast<u32>(selector->getTriangleCount()) : 0;
    }

    std::unique_ptr<Capp> app;
    Cbasic_autopilot autopilot;
    bool started = false;
    u32 now = 0;

private:
    fs::path telemetry;
};

void headless_frame(benchmark::State& state)
{
    const u32 period_ms = static_cast<u32>(state.range(0));
    Cquiet_stdout quiet;
    Cbench_app bench;
    if (!bench.started)
    {
        state.SkipWithError("the application did not start (is sim.pk3 built?)");
        return;
    }
    // Under way first: the start from rest is not a typical frame.
    while (bench.now < 3000)
        bench.step(period_ms);

    for (auto _ : state)
        bench.step(period_ms);

    const double frames = static_cast<double>(state.iterations());
    state.counters["frames_per_s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["speed_up"] = benchmark::Counter(frames * period_ms / 1000.0, benchmark::Counter::kIsRate);
    state.counters["laps"] = static_cast<double>(bench.app->lap_times.size());
    state.counters["border_triangles"] = bench.border_triangles();
}
BENCHMARK(headless_frame)->Name("headless_frame/period_ms")->Arg(16)->Arg(5)->Unit(benchmark::kMicrosecond);

// One measurement of one lidar from the start pose: the ray cast through the
// scene's selectors and the noise. 0 left, 1 right, 2 front, 3 top (arch only).
void lidar_cast(benchmark::State& state)
{
    Cquiet_stdout quiet;
    Cbench_app bench;
    if (!bench.started)
    {
        state.SkipWithError("the application did not start (is sim.pk3 built?)");
        return;
    }
    Capp& app = *bench.app;
    app.autopilot_active = false;  // the car stays at its start pose
    bench.step(16);
    Clidar_animator* const lidars[] = {app.lidar_left, app.lidar_right, app.lidar_front, app.lidar_top};
    scene::ISceneNode* const nodes[] = {app.lidar_left_node, app.lidar_right_node, app.lidar_front_node,
                                        app.lidar_top_node};
    Clidar_animator* lidar = lidars[state.range(0)];
    scene::ISceneNode* node = nodes[state.range(0)];

    for (auto _ : state)
    {
        lidar->animateNode(node, bench.now);
        benchmark::DoNotOptimize(lidar->distance);
    }

    state.counters["casts_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["distance_mm"] = lidar->distance;
    state.counters["border_triangles"] = bench.border_triangles();
}
BENCHMARK(lidar_cast)->Name("lidar_cast/lidar")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
