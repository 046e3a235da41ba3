// Cost of one lidar ray cast through the engine's collision manager
// (getSceneNodeAndCollisionPointFromRay over the whole scene), with the
// border and the arch answering through the engine's plain triangle selector
// or through CGridTriangleSelector. Ray sets: each lidar's rays recorded
// every frame while the basic autopilot drives a lap, and level 6 m rays in
// random directions from the car's recorded positions. Reports time per ray
// and the triangles a selector hands the engine per ray; after the table, the
// plain/grid ratio of each set (CPU time).

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <irrlicht.h>

#include "app/Capp.h"
#include "input/key_event.h"
#include "sim/Cbasic_autopilot.h"
#include "sim/lidar_beam.h"
#include "world/CGridTriangleSelector.h"
#include "world/track_layout.h"

using namespace irr;

namespace
{
// Keeps the application's console lines out of the table.
std::ostream quiet(nullptr);

struct ray_set
{
    const char* name;
    s32 mask;
    std::vector<core::line3df> rays;
};

// The application on the null driver, its rays recorded once, and both
// kinds of selector for the border and the arch.
class Cray_scene
{
public:
    Cray_scene()
    {
        Capp_options options;
        options.console = &quiet;
        options.driver_type = video::EDT_NULL;
        options.archive = (std::string(REDEZE_BUILD_DIR) + "/sim.pk3").c_str();
        options.logging_level = ELL_NONE;
        app.reset(new Capp(options));
        if (!app->init())
            return;
        app->joysticks.clear();
        app->device->getTimer()->stop();
        app->device->getTimer()->setTime(0);
        app->set_autopilot(&autopilot);
        app->device->postEventFromUser(key_event(KEY_F3, true));

        sets = {{"left", track_layout::walls_mask, {}},
                {"right", track_layout::walls_mask, {}},
                {"front", track_layout::walls_mask, {}},
                {"top", track_layout::arch_mask, {}},
                {"random_in_corridor", track_layout::walls_mask, {}}};
        scene::ISceneNode* const lidars[] = {app->lidar_left_node, app->lidar_right_node,
                                             app->lidar_front_node, app->lidar_top_node};
        // About one lap at 16 ms a frame.
        for (u32 now = 16; now <= 16 * 2500; now += 16)
        {
            app->device->getTimer()->setTime(now);
            app->step();
            for (int k = 0; k < 4; ++k)
            {
                const lidar_beam beam =
                    cast_lidar_beam(collision(), lidars[k], sets[k].mask, track_layout::beam_length);
                sets[k].rays.emplace_back(beam.start, beam.end);
            }
        }
        std::mt19937 random(7);
        for (const core::line3df& front : sets[2].rays)
        {
            const f32 yaw = std::uniform_real_distribution<f32>(0, 2 * core::PI)(random);
            sets[4].rays.emplace_back(
                front.start,
                front.start + core::vector3df(std::cos(yaw), 0, std::sin(yaw)) * track_layout::beam_length);
        }

        for (scene::IMeshSceneNode* node : {app->border_node, app->lap_gate_node})
        {
            pieces.push_back({node, app->smgr->createTriangleSelector(node->getMesh(), node),
                              new CGridTriangleSelector(app->smgr, node->getMesh(), node)});
        }
        started = true;
    }

    ~Cray_scene()
    {
        for (piece& p : pieces)
        {
            p.node->setTriangleSelector(p.grid);
            p.plain->drop();
            p.grid->drop();
        }
    }

    scene::ISceneCollisionManager* collision() { return app->smgr->getSceneCollisionManager(); }

    void use(bool grid)
    {
        for (piece& p : pieces)
            p.node->setTriangleSelector(grid ? static_cast<scene::ITriangleSelector*>(p.grid) : p.plain);
    }

    struct hit
    {
        scene::ISceneNode* node = nullptr;
        core::vector3df point;
        core::triangle3df triangle;
    };

    hit cast(const core::line3df& ray, s32 mask)
    {
        hit h;
        h.node =
            collision()->getSceneNodeAndCollisionPointFromRay(ray, h.point, h.triangle, mask, nullptr, false);
        return h;
    }

    // Triangles the selectors hand out per ray, on average.
    double triangles_per_ray(const ray_set& set, bool grid)
    {
        double total = 0;
        std::vector<core::triangle3df> buffer;
        for (const piece& p : pieces)
        {
            if (!(p.node->getID() & set.mask))
                continue;
            const scene::ITriangleSelector* selector = grid ? p.grid : p.plain;
            buffer.resize(selector->getTriangleCount());
            for (const core::line3df& ray : set.rays)
            {
                s32 count = 0;
                selector->getTriangles(buffer.data(), static_cast<s32>(buffer.size()), count, ray);
                total += count;
            }
        }
        return total / set.rays.size();
    }

    struct piece
    {
        scene::IMeshSceneNode* node;
        scene::ITriangleSelector* plain;
        CGridTriangleSelector* grid;
    };

    std::unique_ptr<Capp> app;
    Cbasic_autopilot autopilot;
    std::vector<ray_set> sets;
    std::vector<piece> pieces;
    bool started = false;
};

Cray_scene& scene_once()
{
    static Cray_scene scene;
    return scene;
}

void ray_cast(benchmark::State& state, int set_index, bool grid)
{
    Cray_scene& scene = scene_once();
    if (!scene.started)
    {
        state.SkipWithError("the application did not start (is sim.pk3 built?)");
        return;
    }
    const ray_set& set = scene.sets[set_index];

    // Same readings both ways, or the timing means nothing.
    for (const core::line3df& ray : set.rays)
    {
        scene.use(false);
        const Cray_scene::hit p = scene.cast(ray, set.mask);
        scene.use(true);
        const Cray_scene::hit g = scene.cast(ray, set.mask);
        if (p.node != g.node || std::memcmp(&p.point, &g.point, sizeof p.point) ||
            std::memcmp(&p.triangle, &g.triangle, sizeof p.triangle))
        {
            state.SkipWithError("the selectors disagree on a ray");
            return;
        }
    }
    scene.use(grid);

    std::size_t k = 0, hits = 0;
    for (auto _ : state)
    {
        const Cray_scene::hit h = scene.cast(set.rays[k], set.mask);
        benchmark::DoNotOptimize(h);
        hits += h.node != nullptr;
        if (++k == set.rays.size())
            k = 0;
    }
    state.counters["rays_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    state.counters["triangles_per_ray"] = scene.triangles_per_ray(set, grid);
}

// The console table, then plain/grid per set from the CPU times.
class Cratio_reporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred &&
                (run.run_type == Run::RT_Iteration ? run.repetitions <= 1 : run.aggregate_name == "median"))
                cpu_ns[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-20s %14s %14s %10s\n", "rays", "plain ns/ray", "grid ns/ray", "speed-up");
        for (const auto& entry : cpu_ns)
        {
            const std::string& name = entry.first;
            const std::string suffix = "/plain";
            if (name.size() < suffix.size() ||
                name.compare(name.size() - suffix.size(), suffix.size(), suffix))
                continue;
            const std::string set = name.substr(0, name.size() - suffix.size());
            const auto grid = cpu_ns.find(set + "/grid");
            if (grid == cpu_ns.end() || grid->second <= 0)
                continue;
            std::printf("%-20s %14.0f %14.0f %9.1fx\n", set.substr(set.find('/') + 1).c_str(), entry.second,
                        grid->second, entry.second / grid->second);
        }
    }

private:
    std::map<std::string, double> cpu_ns;
};
}  // namespace

int main(int argc, char** argv)
{
    const char* const set_names[] = {"left", "right", "front", "top", "random_in_corridor"};
    for (int s = 0; s < 5; ++s)
        for (bool grid : {false, true})
            benchmark::RegisterBenchmark(
                (std::string("ray_cast/") + set_names[s] + (grid ? "/grid" : "/plain")).c_str(),
                [s, grid](benchmark::State& state) { ray_cast(state, s, grid); })
                ->Unit(benchmark::kNanosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Cratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
