// Cost of the headless simulator: one whole frame (a session on the real
// track: the four lidars, the basic autopilot driving laps, the telemetry),
// its parts alone (the car's frame, its lidar casts, its judgement, its
// telemetry line), and one lidar measurement against the real border. The
// frame is reported as frames per second of real time and as the speed-up
// over real time at its frame period ("speed_up" = simulated seconds per
// real second); the lidar as casts per second. Each benchmark also reports
// the border's triangle count, which the ray casts go through.

#include <filesystem>
#include <string>
#include <type_traits>

#include <benchmark/benchmark.h>
#include <irrlicht.h>

#include "app/Capp.h"
#include "app/telemetry_line.h"
#include "car/car_step.h"
#include "session/Csession.h"
#include "session/Ctrack_cache.h"
#include "sim/Cbasic_autopilot.h"
#include "sim/Clidar_animator.h"
#include "tests/support/Creference_session.h"
#include "world/Cprogress_tracker.h"
#include "world/Ctrack.h"
#include "world/wall_contact_from_engine.h"

using namespace irr;

namespace
{
namespace fs = std::filesystem;

// A quiet session of the basic autopilot with its telemetry in the
// temporary folder, removed afterwards: a Csession, or the scene graph's
// session of the tests (tests/support/Creference_session.h) that sessions
// were before the car became plain values.
template <class Session>
class Cbench_session
{
public:
    explicit Cbench_session(u32 period_ms)
        : telemetry(fs::temp_directory_path() / "redeze_frame_bench_telemetry.csv"),
          session(options(period_ms))
    {
        started = session.start();
    }

    ~Cbench_session()
    {
        session.finish();
        std::error_code error;
        fs::remove(telemetry, error);
    }

    u32 border_triangles()
    {
        const Ctrack* track = session.track().get();
        const Cgrid_triangle_index* index = track ? track->index_of(track_pieces::border) : nullptr;
        return index ? static_cast<u32>(index->engine_count()) : 0;
    }

    fs::path telemetry;
    Session session;
    bool started = false;

private:
    session_options options(u32 period_ms) const
    {
        session_options o;
        o.archive = std::string(REDEZE_BUILD_DIR) + "/sim.pk3";
        o.frame_ms = period_ms;
        o.telemetry = telemetry.string();
        o.console = false;
        return o;
    }
};

template <class Session>
void frame_of(benchmark::State& state)
{
    const u32 period_ms = static_cast<u32>(state.range(0));
    Cbench_session<Session> bench(period_ms);
    if (!bench.started)
    {
        state.SkipWithError("the session did not start (is sim.pk3 built?)");
        return;
    }
    // Under way first: the start from rest is not a typical frame.
    while (bench.session.state().time_ms < 3000)
        bench.session.step();

    for (auto _ : state)
        bench.session.step();

    const double frames = static_cast<double>(state.iterations());
    state.counters["frames_per_s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["speed_up"] = benchmark::Counter(frames * period_ms / 1000.0, benchmark::Counter::kIsRate);
    state.counters["laps"] = static_cast<double>(bench.session.state().laps);
    if constexpr (std::is_same<Session, Csession>::value)
        state.counters["border_triangles"] = bench.border_triangles();
}
void headless_frame(benchmark::State& state)
{
    frame_of<Csession>(state);
}
BENCHMARK(headless_frame)->Name("headless_frame/period_ms")->Arg(16)->Arg(5)->Unit(benchmark::kMicrosecond);
// The same frame as the scene graph made it (the animators in a Capp on the
// null driver), for the ratio in one run.
void scene_graph_frame(benchmark::State& state)
{
    frame_of<Creference_session>(state);
}
BENCHMARK(scene_graph_frame)
    ->Name("scene_graph_frame/period_ms")
    ->Arg(16)
    ->Arg(5)
    ->Unit(benchmark::kMicrosecond);

// The car's own frame (car/car_step.h) alone: the lap gate, the basic
// autopilot, the motion and the four lidar casts on the shared track, without
// the session's judgement and files.
void car_frame(benchmark::State& state)
{
    const u32 period_ms = static_cast<u32>(state.range(0));
    std::string error;
    const std::shared_ptr<const Ctrack> track =
        Ctrack_cache::process().track(std::string(REDEZE_BUILD_DIR) + "/sim.pk3", error);
    if (!track)
    {
        state.SkipWithError("the track did not load (is sim.pk3 built?)");
        return;
    }
    const car_description car = model_car_description();
    const car_geometry geometry = geometry_of(car);
    const car_world world = track_world(*track);
    Cbasic_autopilot autopilot;
    car_state s = starting_car(car, track_layout::start_pose, 1);
    start_autopilot(s, 0, &autopilot);
    u32 now = 0;
    while (now < 3000)
        car_step(car, geometry, world, s, now += period_ms, {nullptr, &autopilot});
    for (auto _ : state)
        car_step(car, geometry, world, s, now += period_ms, {nullptr, &autopilot});
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["laps"] = static_cast<double>(s.laps.lap_count);
}
BENCHMARK(car_frame)->Name("car_frame/period_ms")->Arg(16)->Arg(5)->Unit(benchmark::kMicrosecond);

// A frame's parts alone, for the breakdown of headless_frame: the car's
// frame (car_frame above), its four lidar casts, the judgement of its
// pose (wall contact and centre-line progress) and its telemetry line.
// Each replays, over and over, what 4000 frames of the basic autopilot's
// laps at 16 ms gave (after 3 s under way): the beams, the poses, the
// values.
struct recorded_drive
{
    std::vector<world_beam> beams;  // four a frame
    std::vector<core::matrix4> bodies;
    std::vector<telemetry_values> lines;
    std::shared_ptr<const Ctrack> track;
};
const recorded_drive* recorded()
{
    static const recorded_drive drive = []
    {
        recorded_drive d;
        std::string error;
        d.track = Ctrack_cache::process().track(std::string(REDEZE_BUILD_DIR) + "/sim.pk3", error);
        if (!d.track)
            return d;
        const car_description car = model_car_description();
        const car_geometry geometry = geometry_of(car);
        const car_world world = track_world(*d.track);
        Cbasic_autopilot autopilot;
        car_state s = starting_car(car, track_layout::start_pose, 1);
        start_autopilot(s, 0, &autopilot);
        u32 now = 0;
        while (now < 3000)
            car_step(car, geometry, world, s, now += 16, {nullptr, &autopilot});
        for (int k = 0; k < 4000; ++k)
        {
            for (std::size_t i = 0; i < 4; ++i)
                d.beams.push_back(beam_of(s.placed_body * geometry.mounts[i], car.rangefinders[i].range_mm));
            car_step(car, geometry, world, s, now += 16, {nullptr, &autopilot});
            d.bodies.push_back(s.placed_body);
            telemetry_values v;
            v.laps = s.laps.lap_count;
            v.time_ms = now;
            v.speed = s.speed;
            v.acceleration = s.acceleration;
            v.yaw_rate = s.yaw_rate;
            v.throttle_command = s.throttle_command;
            v.steering_command = s.steering_command;
            v.left = s.rangefinders[0].distance;
            v.right = s.rangefinders[1].distance;
            v.front = s.rangefinders[2].distance;
            v.top = s.rangefinders[3].distance;
            d.lines.push_back(v);
        }
        return d;
    }();
    return drive.track ? &drive : nullptr;
}

// The four lidar casts of a frame: the three wall beams together, then the
// top one on the arch. The argument is how many of the recorded frames are
// replayed: all of them (the track's data comes and goes from the caches as
// in a drive), or the first 50 (it stays in them), which tells the share of
// the memory's.
void frame_casts(benchmark::State& state)
{
    const recorded_drive* d = recorded();
    if (!d)
    {
        state.SkipWithError("the track did not load (is sim.pk3 built?)");
        return;
    }
    const Cray_target* walls = d->track->ray_target(track_pieces::border);
    const Cray_target* arch = d->track->ray_target(track_pieces::arch);
    const std::size_t frames = std::min(d->beams.size() / 4, static_cast<std::size_t>(state.range(0)));
    std::size_t k = 0;
    for (auto _ : state)
    {
        const world_beam* b = &d->beams[4 * k];
        const core::line3df rays[4] = {
            {b[0].start, b[0].end}, {b[1].start, b[1].end}, {b[2].start, b[2].end}, {b[3].start, b[3].end}};
        bool hits[4];
        core::vector3df points[4];
        walls->nearest_hits(rays, 3, hits, points);
        arch->nearest_hits(rays + 3, 1, hits + 3, points + 3);
        benchmark::DoNotOptimize(points);
        k = k + 1 == frames ? 0 : k + 1;
    }
}
BENCHMARK(frame_casts)->ArgName("frames")->Arg(4000)->Arg(50)->Unit(benchmark::kMicrosecond);

// The judgement of a frame's pose: the car's outline against the walls
// since the previous frame, and its progress along the centre line.
void frame_judgement(benchmark::State& state)
{
    const recorded_drive* d = recorded();
    if (!d)
    {
        state.SkipWithError("the track did not load (is sim.pk3 built?)");
        return;
    }
    const std::shared_ptr<const Cwall_contact> walls = Ctrack::walls_of(d->track);
    const std::shared_ptr<const Ccentre_line> line = Ctrack::centre_line_of(d->track);
    const core::vector3df first = d->bodies[0].getTranslation();
    Cprogress_tracker tracker(*line, first.X, first.Z, 2000);
    Cwall_contact::footprint before = car_footprint(d->bodies[0]);
    std::size_t k = 1;
    for (auto _ : state)
    {
        const Cwall_contact::footprint now = car_footprint(d->bodies[k]);
        benchmark::DoNotOptimize(walls->touches_between(before, now));
        before = now;
        const core::vector3df position = d->bodies[k].getTranslation();
        benchmark::DoNotOptimize(tracker.update(position.X, position.Z));
        k = k + 1 == d->bodies.size() ? 0 : k + 1;
    }
}
BENCHMARK(frame_judgement)->Unit(benchmark::kMicrosecond);

// A frame's telemetry line, formatted.
void frame_telemetry_line(benchmark::State& state)
{
    const recorded_drive* d = recorded();
    if (!d)
    {
        state.SkipWithError("the track did not load (is sim.pk3 built?)");
        return;
    }
    char line[max_telemetry_line_chars];
    std::size_t k = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(write_telemetry_line(line, d->lines[k]));
        benchmark::ClobberMemory();
        k = k + 1 == d->lines.size() ? 0 : k + 1;
    }
}
BENCHMARK(frame_telemetry_line)->Unit(benchmark::kMicrosecond);

// One lidar's ray from the start pose through the shared track's ray target
// (world/Cray_target.h), as the car's frame casts it: no scene, no noise.
void beam_cast(benchmark::State& state)
{
    std::string error;
    const std::shared_ptr<const Ctrack> track =
        Ctrack_cache::process().track(std::string(REDEZE_BUILD_DIR) + "/sim.pk3", error);
    if (!track)
    {
        state.SkipWithError("the track did not load (is sim.pk3 built?)");
        return;
    }
    const car_description car = model_car_description();
    const car_geometry geometry = geometry_of(car);
    const car_state s = starting_car(car, track_layout::start_pose, 1);
    const std::size_t i = static_cast<std::size_t>(state.range(0));
    const world_beam beam = beam_of(body_transformation(s.position, s.rotation) * geometry.mounts[i],
                                    car.rangefinders[i].range_mm);
    const Cray_target* target = track->ray_target(
        car.rangefinders[i].sees == beam_target::walls ? track_pieces::border : track_pieces::arch);
    core::vector3df point;
    bool hit = false;
    for (auto _ : state)
    {
        hit = target->nearest_hit(core::line3df(beam.start, beam.end), point);
        benchmark::DoNotOptimize(point);
    }
    state.counters["casts_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["distance_mm"] = hit ? (point - beam.start).getLength() : 0.f;
}
BENCHMARK(beam_cast)->Name("beam_cast/lidar")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// One measurement of one lidar from the start pose as the scene graph made
// it: the ray cast through the scene's selectors and the noise. 0 left,
// 1 right, 2 front, 3 top (arch only).
void lidar_cast(benchmark::State& state)
{
    Cbench_session<Creference_session> bench(16);
    if (!bench.started)
    {
        state.SkipWithError("the session did not start (is sim.pk3 built?)");
        return;
    }
    Capp& app = bench.session.app();
    app.autopilot_active = false;  // the car stays at its start pose
    bench.session.step();
    Clidar_animator* const lidars[] = {app.lidar_left, app.lidar_right, app.lidar_front, app.lidar_top};
    scene::ISceneNode* const nodes[] = {app.lidar_left_node, app.lidar_right_node, app.lidar_front_node,
                                        app.lidar_top_node};
    Clidar_animator* lidar = lidars[state.range(0)];
    scene::ISceneNode* node = nodes[state.range(0)];

    for (auto _ : state)
    {
        lidar->animateNode(node, bench.session.state().time_ms);
        benchmark::DoNotOptimize(lidar->distance);
    }

    state.counters["casts_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["distance_mm"] = lidar->distance;
}
BENCHMARK(lidar_cast)->Name("lidar_cast/lidar")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
