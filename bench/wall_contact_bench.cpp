// Time of one wall-contact query on the generated track, through the grid
// and by testing every triangle, for the archive's border mesh and for the
// same walls cut into pieces of at most 250 mm and 100 mm (as finer tracks
// will be).
// The poses cycle through a fixed, seeded set along the track: "driving"
// keeps the car 100 mm or more inside the corridor (the common case, no
// contact), "near_walls" lets it reach 50 mm past the walls' faces. Moves
// between two poses are those of 16 ms and 100 ms frames at 7 m/s. After
// the table, the run prints the brute-force / grid ratios and the grid's
// time per query against its 1 us budget.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <irrlicht.h>

#include "design/Ctrack_design.h"
#include "world/CLargeBinarySTLMeshFileLoader.h"
#include "world/Cwall_contact.h"
#include "world/track_layout.h"
#include "world/wall_contact_from_engine.h"

namespace
{
using footprint = Cwall_contact::footprint;
using search = Cwall_contact::search;

struct pose_pair
{
    footprint before;
    footprint after;
};

struct bench_world
{
    std::map<std::string, Cwall_contact> walls;           // "archive", "fine"
    std::map<std::string, std::vector<pose_pair>> poses;  // "driving/16", "near_walls/100", ...
};

bench_world world;

constexpr double pi = 3.14159265358979323846;

// Raw 64-bit draws mapped to [lo, hi): the same on every standard library.
class uniform
{
public:
    explicit uniform(std::uint64_t seed) : engine(seed) {}
    double operator()(double lo, double hi) { return lo + (hi - lo) * ((engine() >> 11) * 0x1.0p-53); }

private:
    std::mt19937_64 engine;
};

footprint car_at(double x, double z, double heading)
{
    const double fx = std::cos(heading) * car_half_length_mm, fz = std::sin(heading) * car_half_length_mm;
    const double rx = std::sin(heading) * car_half_width_mm, rz = -std::cos(heading) * car_half_width_mm;
    return {Cwall_contact::point{x + fx + rx, z + fz + rz},
            {x + fx - rx, z + fz - rz},
            {x - fx - rx, z - fz - rz},
            {x - fx + rx, z - fz + rz}};
}

// 4096 pairs of poses along the design's centre line, at lateral offsets up
// to reach mm, heading along the line +-20 degrees; the second pose of each
// pair one frame of frame_ms at 7 m/s later, turned by up to 4 rad/s.
std::vector<pose_pair> make_poses(const Ctrack_design& design, double reach, double frame_ms,
                                  std::uint64_t seed)
{
    uniform draw(seed);
    std::vector<pose_pair> out;
    const double step = 7.0 * frame_ms;  // mm
    const double turn = 4.0 * frame_ms / 1000;
    for (int n = 0; n < 4096; ++n)
    {
        const Ctrack_design::sample s = design.at(draw(0, design.length()));
        const double offset = draw(-reach, reach);
        // Driver's right of (dx, dz) is (dz, -dx).
        const double x = s.position.x + offset * s.dir_z, z = s.position.z - offset * s.dir_x;
        const double heading = std::atan2(s.dir_z, s.dir_x) + draw(-pi / 9, pi / 9);
        const double next = heading + draw(-turn, turn);
        out.push_back(
            {car_at(x, z, heading), car_at(x + step * std::cos(next), z + step * std::sin(next), next)});
    }
    return out;
}

// The triangles of the node's mesh, each cut in two across its longest edge
// until no edge is over max_edge mm.
std::vector<Cwall_contact::triangle> split_walls(irr::scene::IMeshSceneNode* node, double max_edge)
{
    struct tri
    {
        irr::core::vector3df a, b, c;
    };
    std::vector<tri> todo;
    irr::scene::IMesh* mesh = node->getMesh();
    const irr::core::matrix4& to_world = node->getAbsoluteTransformation();
    for (irr::u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
    {
        const irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
        const irr::u16* index = buffer->getIndices();
        for (irr::u32 i = 0; i + 2 < buffer->getIndexCount(); i += 3)
        {
            tri t{buffer->getPosition(index[i]), buffer->getPosition(index[i + 1]),
                  buffer->getPosition(index[i + 2])};
            to_world.transformVect(t.a);
            to_world.transformVect(t.b);
            to_world.transformVect(t.c);
            todo.push_back(t);
        }
    }
    std::vector<Cwall_contact::triangle> out;
    while (!todo.empty())
    {
        tri t = todo.back();
        todo.pop_back();
        const double ab = t.a.getDistanceFrom(t.b), bc = t.b.getDistanceFrom(t.c),
                     ca = t.c.getDistanceFrom(t.a);
        if (std::max({ab, bc, ca}) <= max_edge)
        {
            out.push_back({{t.a.X, t.a.Z}, {t.b.X, t.b.Z}, {t.c.X, t.c.Z}});
            continue;
        }
        // Rotate so that a-b is the longest edge, then split it at its middle.
        if (bc >= ab && bc >= ca)
            t = {t.b, t.c, t.a};
        else if (ca >= ab && ca >= bc)
            t = {t.c, t.a, t.b};
        const irr::core::vector3df m = (t.a + t.b) * 0.5f;
        todo.push_back({t.a, m, t.c});
        todo.push_back({m, t.b, t.c});
    }
    return out;
}

std::size_t as_loaded_count(irr::scene::IMeshSceneNode* node)
{
    std::size_t count = 0;
    for (irr::u32 b = 0; b < node->getMesh()->getMeshBufferCount(); ++b)
        count += node->getMesh()->getMeshBuffer(b)->getIndexCount() / 3;
    return count;
}

void touches(benchmark::State& state, const std::string& walls_name, const std::string& poses_name,
             search how)
{
    const Cwall_contact& walls = world.walls.at(walls_name);
    const std::vector<pose_pair>& poses = world.poses.at(poses_name);
    std::size_t n = 0, hits = 0;
    for (auto _ : state)
    {
        const bool hit = walls.touches(poses[n].after, how);
        benchmark::DoNotOptimize(hit);
        hits += hit;
        n = (n + 1) % poses.size();
    }
    state.counters["contact_%"] = 100.0 * hits / std::max<std::size_t>(1, state.iterations());
}

void touches_between(benchmark::State& state, const std::string& walls_name, const std::string& poses_name,
                     search how)
{
    const Cwall_contact& walls = world.walls.at(walls_name);
    const std::vector<pose_pair>& poses = world.poses.at(poses_name);
    std::size_t n = 0, hits = 0;
    for (auto _ : state)
    {
        const bool hit = walls.touches_between(poses[n].before, poses[n].after, how);
        benchmark::DoNotOptimize(hit);
        hits += hit;
        n = (n + 1) % poses.size();
    }
    state.counters["contact_%"] = 100.0 * hits / std::max<std::size_t>(1, state.iterations());
}

void build(benchmark::State& state, const std::vector<Cwall_contact::triangle>& triangles)
{
    for (auto _ : state)
    {
        Cwall_contact walls(triangles);
        benchmark::DoNotOptimize(walls);
    }
}

// The console table, plus each run's real time by name.
class Cratio_reporter : public benchmark::ConsoleReporter
{
public:
    Cratio_reporter() : benchmark::ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && (run.run_type == Run::RT_Iteration || run.aggregate_name == "mean"))
                measured[run.run_name.function_name] = run.GetAdjustedRealTime();  // ns
    }

    void print(const std::string& query) const
    {
        auto grid = measured.find(query + "/grid"), every = measured.find(query + "/every_triangle");
        if (grid == measured.end())
            return;
        std::cout << query << ": grid " << grid->second
                  << " ns per query (budget 1000 ns: " << (grid->second < 1000 ? "met" : "MISSED") << ")";
        if (every != measured.end() && grid->second > 0)
            std::cout << ", every triangle / grid = " << every->second / grid->second << " x";
        std::cout << "\n";
    }

    std::map<std::string, double> measured;
};
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    // The border node as the simulator builds it, through our STL loader.
    irr::SIrrlichtCreationParameters parameters;
    parameters.DriverType = irr::video::EDT_NULL;
    parameters.LoggingLevel = irr::ELL_NONE;
    irr::IrrlichtDevice* device = irr::createDeviceEx(parameters);
    if (!device)
        return 1;
    irr::scene::ISceneManager* smgr = device->getSceneManager();
    irr::scene::IMeshLoader* loader = new CLargeBinarySTLMeshFileLoader();
    smgr->addExternalMeshLoader(loader);
    loader->drop();
    const std::string archive = std::string(REDEZE_BUILD_DIR) + "/sim.pk3";
    irr::scene::IAnimatedMesh* mesh = nullptr;
    if (device->getFileSystem()->addFileArchive(archive.c_str(), true, true))
        mesh = smgr->getMesh("bordure v2.STL");
    if (!mesh)
    {
        std::cerr << "no border mesh in " << archive << " (build the sim_pk3 target)\n";
        return 1;
    }
    irr::scene::IMeshSceneNode* node = smgr->addMeshSceneNode(mesh);
    node->setPosition(
        irr::core::vector3df(track_layout::border.x, track_layout::border.y, track_layout::border.z));
    node->updateAbsolutePosition();

    world.walls["archive"] = wall_contact_from_node(node);
    const std::vector<Cwall_contact::triangle> fine = split_walls(node, 250);
    world.walls["fine"] = Cwall_contact(fine);
    const std::vector<Cwall_contact::triangle> finer = split_walls(node, 100);
    world.walls["finer"] = Cwall_contact(finer);
    std::cout << "walls (triangles loaded / kept after leaving out faces under a top): archive "
              << as_loaded_count(node) << " / " << world.walls["archive"].triangle_count()
              << "; cut to <= 250 mm " << fine.size() << " / " << world.walls["fine"].triangle_count()
              << "; cut to <= 100 mm " << finer.size() << " / " << world.walls["finer"].triangle_count()
              << "\n";

    const Ctrack_design design;
    for (double frame_ms : {16.0, 100.0})
    {
        const std::string ms = std::to_string(static_cast<int>(frame_ms));
        world.poses["driving/" + ms] =
            make_poses(design, design.half_width() - 100 - car_half_width_mm, frame_ms, 1);
        world.poses["near_walls/" + ms] = make_poses(design, design.half_width() + 50, frame_ms, 2);
    }

    std::vector<std::string> queries;
    for (const char* walls : {"archive", "fine", "finer"})
        for (const char* poses : {"driving", "near_walls"})
        {
            for (auto [how, how_name] :
                 {std::pair{search::grid, "grid"}, {search::every_triangle, "every_triangle"}})
            {
                const std::string at = std::string("touches/") + walls + "/" + poses;
                benchmark::RegisterBenchmark((at + "/" + how_name).c_str(), [=](benchmark::State& s)
                                             { touches(s, walls, std::string(poses) + "/16", how); });
                for (const char* ms : {"16", "100"})
                {
                    const std::string between =
                        std::string("touches_between_") + ms + "ms/" + walls + "/" + poses;
                    benchmark::RegisterBenchmark(
                        (between + "/" + how_name).c_str(), [=](benchmark::State& s)
                        { touches_between(s, walls, std::string(poses) + "/" + ms, how); });
                    if (how == search::grid)
                        queries.push_back(between);
                }
                if (how == search::grid)
                    queries.push_back(at);
            }
        }
    const std::vector<Cwall_contact::triangle> as_loaded = split_walls(node, 1e9);
    benchmark::RegisterBenchmark("build/archive", [&](benchmark::State& s) { build(s, as_loaded); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("build/fine", [&](benchmark::State& s) { build(s, fine); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("build/finer", [&](benchmark::State& s) { build(s, finer); })
        ->Unit(benchmark::kMicrosecond);

    Cratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const std::string& q : queries)
        reporter.print(q);
    benchmark::Shutdown();
    device->drop();
    return 0;
}
