#ifndef REDEZE_RECORD_REPLAY_RECORD_H
#define REDEZE_RECORD_REPLAY_RECORD_H

#include <cstddef>
#include <cstdint>
#include <string>

#include <irrTypes.h>

#include "judge/frame_record.h"

// The replay file: a run recorded frame by frame for redeze --replay, with
// everything the window shows and the exact values the run had (a trace
// rounds them to its decimals and leaves out the commands). Binary,
// little-endian, of fixed-size records, because its recorder must cost the
// runner next to nothing (a text line per frame costs it about a tenth of
// its speed; bench/recorder_bench):
//
//   bytes  0..15  "redeze-replay 1\n"
//   u32 header_bytes   where the records start (48 + label_bytes)
//   u32 record_bytes   80
//   u32 frame_ms       frame k happens at k * frame_ms
//   u32 seed           the lidars' noise seed
//   u64 track          the walls' fingerprint (Csession::track_fingerprint)
//   u32 flags          bit 0: the track has a centre line
//   u32 label_bytes    then that many bytes: the archive's file name
//
// then one record per frame, frame 1 first:
//
//   u32 time_ms; f32 x_mm, z_mm, heading_deg, speed_mm_s,
//   acceleration_mm_s2, yaw_rate_rad_s, left_mm, right_mm, front_mm,
//   top_mm, steering, throttle; u32 laps; u32 flags (bit 0: contact);
//   u32 0; f64 progress_mm, lateral_mm
//
// the fields of the frame's record (judge/frame_record.h) of those names.

constexpr char replay_magic[] = "redeze-replay 1\n";
constexpr std::size_t replay_magic_bytes = 16;
constexpr std::size_t replay_fixed_header_bytes = 48;
constexpr std::size_t replay_record_bytes = 80;
// Longest label a reader accepts, bytes.
constexpr std::size_t replay_max_label_bytes = 4096;

// What the header says besides the layout.
struct replay_header_fields
{
    irr::u32 frame_ms = 0;
    irr::u32 seed = 1;
    std::uint64_t track = 0;
    bool has_centre_line = false;
    std::string label;  // at most replay_max_label_bytes
};

// The header's bytes.
std::string replay_header(const replay_header_fields& header);

// Writes the frame's record into out (replay_record_bytes); no allocation.
void write_replay_record(unsigned char* out, const frame_record& frame);
// Reads a record back into the fields it holds (the others are left as
// they are).
void read_replay_record(const unsigned char* in, frame_record& frame);

#endif
