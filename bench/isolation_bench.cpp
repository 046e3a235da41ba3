// What a plug-in in a process of its own costs (--isolate): frames a second
// of one session driven by the example plug-in, in this process and in its
// own (redeze-plugin-host, one round trip a frame through the shared-memory
// rings), in one run so that their ratio is the figure; the call alone
// (the autopilot's compute) here, over the socket pair alone and through the
// rings; and a session's start. The session is quiet (no files), on the
// first track at 16 ms, past its first lap.

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "plugin/Cguarded_autopilot.h"
#include "plugin/Cisolated_autopilot.h"
#include "plugin/plugin_autopilot.h"
#include "session/Csession.h"

namespace
{
const irr::u32 frames_in = 600;

std::unique_ptr<Csession> driven_session(bool isolate, std::string& error)
{
    session_options o;
    o.archive = std::string(REDEZE_BUILD_DIR) + "/sim.pk3";
    o.console = false;
    o.driver = session_driver::plugin;
    o.plugin = std::string(REDEZE_BUILD_DIR) + "/examples/libredeze_example_autopilot.so";
    o.isolate = isolate;
    o.plugin_host = std::string(REDEZE_BUILD_DIR) + "/redeze-plugin-host";
    auto session = std::make_unique<Csession>(o);
    bool ready = session->start();
    for (irr::u32 i = 0; ready && i < frames_in; ++i)
        ready = session->step();
    if (!ready)
    {
        error = session->error();
        return nullptr;
    }
    return session;
}

void BM_plugin_frame(benchmark::State& state)
{
    std::string error;
    const std::unique_ptr<Csession> session = driven_session(state.range(0) != 0, error);
    if (!session)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state)
        if (!session->step())
        {
            state.SkipWithError(session->error().c_str());
            return;
        }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_plugin_frame)->Name("plugin_frame/isolated")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One call of the example plug-in's compute with a fixed record: 0 in this
// process (guarded), 1 in its own over the socket pair alone, 2 through the
// shared-memory rings.
void BM_plugin_call(benchmark::State& state)
{
    const std::string plugin = std::string(REDEZE_BUILD_DIR) + "/examples/libredeze_example_autopilot.so";
    std::string error;
    std::unique_ptr<Cguarded_autopilot> guarded;
    if (state.range(0) == 0)
    {
        Cautopilot* loaded = load_plugin_autopilot(plugin, "", error);
        if (loaded)
            guarded.reset(new Cguarded_autopilot(loaded, plugin));
    }
    else
    {
        Cisolated_autopilot::options o;
        o.host = std::string(REDEZE_BUILD_DIR) + "/redeze-plugin-host";
        o.plugin = plugin;
        o.shared_memory = state.range(0) == 2;
        std::unique_ptr<Cisolated_autopilot> isolated = Cisolated_autopilot::start(o, error);
        if (isolated)
            guarded.reset(new Cguarded_autopilot(std::move(isolated), plugin));
    }
    if (!guarded)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    irr::f32 output[2];
    guarded->compute(autopilot_input{1, 0, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f}, output);
    irr::u32 now = 0;
    for (auto _ : state)
    {
        output[0] = output[1] = 0.f;
        guarded->compute(autopilot_input{0, now += 16, 1200.f, 1500.f, 3000.f, 0.f, 4000.f, 0.f, 0.f},
                         output);
        benchmark::DoNotOptimize(output[0]);
        if (!guarded->failure.empty())
        {
            state.SkipWithError(guarded->failure.c_str());
            return;
        }
    }
    state.counters["calls_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_plugin_call)
    ->Name("plugin_call/here_socket_rings")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond);

// Starting and ending a session's plug-in in its own process (a host
// started, its join, its end) against loading it here, which the process
// does once: the cost of each isolated session's start.
void BM_isolated_start(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::string error;
        session_options o;
        o.archive = std::string(REDEZE_BUILD_DIR) + "/sim.pk3";
        o.console = false;
        o.driver = session_driver::plugin;
        o.plugin = std::string(REDEZE_BUILD_DIR) + "/examples/libredeze_example_autopilot.so";
        o.isolate = state.range(0) != 0;
        o.plugin_host = std::string(REDEZE_BUILD_DIR) + "/redeze-plugin-host";
        Csession session(o);
        if (!session.start())
        {
            state.SkipWithError(session.error().c_str());
            return;
        }
    }
}
BENCHMARK(BM_isolated_start)->Name("session_start/isolated")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
