#ifndef REDEZE_WINDOW_CREPLAY_PLAYER_H
#define REDEZE_WINDOW_CREPLAY_PLAYER_H

#include <cstddef>
#include <cstdint>
#include <string>

#include <irrTypes.h>

// Where a replay in the window is and how it moves: the frame shown (0 the
// start, frames - 1 the last), playing or paused, and the speed, a power of
// two from a quarter to eight times real time. Pure logic on integer
// microseconds: the window hands it the real time that passed and the
// keys, and shows the frame it names.
//
// Playing, the replay's time advances by the real time times the speed, and
// the frame shown is the last one whose time has come; at the last frame it
// pauses there. Stepping a frame back or forward, or jumping, pauses and
// moves to that frame's own time, so that playing on starts from it.
class Creplay_player
{
public:
    // frames: the replay's frames, frame 0 included (at least 1);
    // frame_ms: simulated time between two frames.
    Creplay_player(std::size_t frames, irr::u32 frame_ms);

    // real_us of real time passed since the previous call.
    void advance(std::uint64_t real_us);

    // Space: pause, or play on; at the last frame, play from the start.
    void toggle_pause();
    // <- and ->: one frame back or forward (paused).
    void step(int frames);
    // - and +: half or twice the speed, within a quarter and eight.
    void slower();
    void faster();
    // Home: the start (frame 0), playing or paused as before.
    void home();
    // To frame k (clamped to the last), paused: the next wall contact.
    void jump(std::size_t k);

    std::size_t frame() const { return shown; }
    std::size_t frames() const { return count; }
    bool paused() const { return is_paused; }
    // Speed in quarters of real time: 1 (x1/4) to 32 (x8).
    irr::u32 speed_quarters() const { return quarters; }
    // "x1/4", "x1/2", "x1", ... "x8".
    std::string speed_text() const;
    // "frame 812 of 1498, 12.992 s, x1, playing" (the last frame's number
    // is frames - 1; frame k at k * frame_ms).
    std::string status() const;

private:
    void show_time();

    std::size_t count;
    irr::u32 period_ms;
    // The replay's time in quarter microseconds (speeds are multiples of a
    // quarter, so no real time is lost to rounding).
    std::uint64_t time_quarter_us = 0;
    std::size_t shown = 0;
    bool is_paused = false;
    irr::u32 quarters = 4;
};

#endif
