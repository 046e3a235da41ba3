// Arbitrary bytes as a trace or replay file: reading must never crash, hang
// or read out of bounds; a run it accepts holds what the reader promises
// (whole frames at k times the frame period) and plays back on a track
// without a centre line: every frame's panel and the contacts to jump to.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_check.h"
#include "record/Creplay.h"
#include "record/replay_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    recorded_run run;
    std::string error, warning;
    if (!parse_recorded_run(text, run, error, warning))
    {
        check(!error.empty() && error.find('\n') == std::string::npos);
        return 0;
    }
    check(error.empty() && warning.find('\n') == std::string::npos);
    check(!run.frames.empty() && run.frame_ms >= 1 && run.frame_ms <= 1000);
    for (std::size_t k = 0; k < run.frames.size(); ++k)
    {
        const frame_record& f = run.frames[k];
        check(f.frames == k + 1 && f.time_ms == run.frame_ms * (k + 1));
        check(std::isfinite(f.x) && std::isfinite(f.z) && std::isfinite(f.heading_degrees));
        check(f.speed >= 0 && f.steering_command >= -1 && f.steering_command <= 1);
    }

    replay_track track;
    track.has_gate = true;
    track.gate = irr::core::aabbox3df(2500.f, 0.f, -5500.f, 2700.f, 100.f, -4500.f);
    track.start_x = 8600.f;
    track.start_y = 25.f;
    track.start_z = -5000.f;
    // The track the file names (a replay file's header, a trace's facts
    // line), without its centre line.
    track.fingerprint = run.track;
    run.has_centre_line = false;
    Creplay replay;
    check(replay.build(run, track, error));
    check(replay.size() == run.frames.size() + 1);
    for (std::size_t k = 0; k < replay.size(); ++k)
    {
        const Creplay::panel panel = replay.panel_at(k);
        for (const Creplay::panel_row& row : panel.rows)
            check(!row.shown || (row.number >= 1 && row.time_s >= 0));
        check(replay.next_contact(k) > k && replay.next_contact(k) <= replay.size());
        check(std::fabs(replay.wheel_steering(k)) <= 1);
    }
    return 0;
}
