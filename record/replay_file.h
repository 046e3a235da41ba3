#ifndef REDEZE_RECORD_REPLAY_FILE_H
#define REDEZE_RECORD_REPLAY_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <irrTypes.h>

#include "judge/frame_record.h"

// A recorded run as a replay file (record/replay_record.h) or a trace
// (record/trace_line.h) holds it, read back. Only what the file says is
// filled in: per frame the time, pose, speed, readings, position along the
// centre line, laps and contact, and in a replay file the commands,
// acceleration and yaw rate, exactly as the run had them (a trace rounds
// them to its decimals). Everything else of each record (lap times,
// validity, contact episodes) is worked out by Creplay from the frames and
// the track.
struct recorded_run
{
    // Simulated time between two frames, ms: line k of the file is frame k,
    // at time k * frame_ms.
    irr::u32 frame_ms = 0;
    // The file has the position along a centre line (its fields are not empty).
    bool has_centre_line = false;
    // A replay file: the commands, acceleration and yaw rate are recorded,
    // and the header's facts below.
    bool has_commands = false;
    // Replay files, and traces with their facts line: the walls'
    // fingerprint (Csession::track_fingerprint) is known.
    bool knows_track = false;
    // Replay files only: the lidars' seed.
    irr::u32 seed = 0;
    // The walls' fingerprint (knows_track), and the track as the file
    // names it in messages: a replay file's archive file name, a trace's
    // track name.
    std::uint64_t track = 0;
    std::string label;
    // The name of the track to play it on when none is given: a trace's
    // track, a replay file's archive file name without ".pk3" (none for
    // "sim.pk3", the archive the window mounts without options); empty
    // when the file names none.
    std::string track_name;
    // frames[k - 1] is frame k; frames is never empty.
    std::vector<frame_record> frames;
};

// Files larger than this are refused before they are read, bytes.
constexpr std::size_t max_replay_bytes = std::size_t(1) << 30;

// Reads a replay file or a trace from its bytes. False with one line in
// error when it is neither (it starts with neither the replay file's first
// line nor the trace's facts line or header; the facts line is followed by
// the header), when its header or facts line is damaged or of another
// version, when a whole frame is malformed ("line N: what" in a trace,
// "frame N: what" in a replay file: a field that is not a number of its
// column's kind, a value out of its range, the wrong number of fields, a time
// that is not the next frame's, a lap count that does not follow on), or when
// there is no frame. A last line without its line feed, or a last record cut
// short (a file cut off while it was written), is left out, and warning says
// so; else warning is empty. A trace's lines may end in CR LF.
bool parse_recorded_run(std::string_view text, recorded_run& run, std::string& error, std::string& warning);

// The file at path read and parsed; error and warning name it
// ("replay 'PATH': line 3: ..."): a file that is missing, unreadable, a
// folder or larger than max_replay_bytes is refused too.
bool read_recorded_run(const std::string& path, recorded_run& run, std::string& error, std::string& warning);

#endif
