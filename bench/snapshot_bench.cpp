// What a snapshot of a session costs: its size in bytes (besides the records
// of completed laps) and the time to take it, to turn it into bytes and
// back, and to restore it, beside one frame of the same session for scale.
// The session is the basic autopilot on the first track at 16 ms, 600 frames
// in (a lap completed, the lidars' noise well under way).

#include <string>

#include <benchmark/benchmark.h>

#include "session/Csession.h"
#include "session/session_snapshot.h"

namespace
{
const irr::u32 frames_in = 600;

// A quiet session without sinks, driven frames_in frames.
class Cdriven_session
{
public:
    Cdriven_session() : session(options())
    {
        ready = session.start();
        for (irr::u32 i = 0; ready && i < frames_in; ++i)
            ready = session.step();
        ready = ready && session.snapshot(taken);
    }

    Csession session;
    session_snapshot taken;
    bool ready = false;

private:
    static session_options options()
    {
        session_options o;
        o.archive = std::string(REDEZE_BUILD_DIR) + "/sim.pk3";
        o.console = false;
        return o;
    }
};

void size_counters(benchmark::State& state, const session_snapshot& s)
{
    const std::string bytes = s.to_bytes();
    // Each completed lap: 4 bytes in the timing, 17 in the judgement.
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["bytes_without_laps"] =
        static_cast<double>(bytes.size() - 21 * s.car.laps.lap_times.size());
    state.counters["laps"] = static_cast<double>(s.car.laps.lap_times.size());
}

void BM_restore(benchmark::State& state)
{
    Cdriven_session driven;
    if (!driven.ready)
    {
        state.SkipWithError(driven.session.error().c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(driven.session.restore(driven.taken));
    size_counters(state, driven.taken);
}
BENCHMARK(BM_restore);

void BM_snapshot(benchmark::State& state)
{
    Cdriven_session driven;
    if (!driven.ready)
    {
        state.SkipWithError(driven.session.error().c_str());
        return;
    }
    session_snapshot s;
    for (auto _ : state)
        benchmark::DoNotOptimize(driven.session.snapshot(s));
    size_counters(state, s);
}
BENCHMARK(BM_snapshot);

void BM_snapshot_bytes_round_trip(benchmark::State& state)
{
    Cdriven_session driven;
    if (!driven.ready)
    {
        state.SkipWithError(driven.session.error().c_str());
        return;
    }
    std::string error;
    for (auto _ : state)
        benchmark::DoNotOptimize(session_snapshot::from_bytes(driven.taken.to_bytes(), error));
    size_counters(state, driven.taken);
}
BENCHMARK(BM_snapshot_bytes_round_trip);

// For scale: one frame of the same session.
void BM_frame_for_scale(benchmark::State& state)
{
    Cdriven_session driven;
    if (!driven.ready)
    {
        state.SkipWithError(driven.session.error().c_str());
        return;
    }
    for (auto _ : state)
    {
        // Restored every 200 frames so the car stays on its first laps.
        if (driven.session.state().frames >= frames_in + 200)
            driven.session.restore(driven.taken);
        benchmark::DoNotOptimize(driven.session.step());
    }
}
BENCHMARK(BM_frame_for_scale);
}  // namespace

BENCHMARK_MAIN();
