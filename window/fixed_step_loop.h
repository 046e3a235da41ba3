#ifndef REDEZE_WINDOW_FIXED_STEP_LOOP_H
#define REDEZE_WINDOW_FIXED_STEP_LOOP_H

#include <cstdint>
#include <functional>

#include <irrlicht.h>

// Without a new frame to show, a window is still drawn this often (µs), so
// that the camera follows the mouse.
constexpr std::uint64_t idle_redraw_us = 40000;

// The frame loop of the fixed step (one car's session, or a race): until the
// window is closed (or SIGINT or SIGTERM asks to stop, as closing it does),
// each frame hands the window's events on (device->run(): keys and mouse
// act from the next step), makes the steps real time asks for
// (window/Cstep_scheduler.h, steps of step_ms) and draws the latest state,
// or, without a step due, waits a millisecond and redraws at least every
// 40 ms so that the camera follows the mouse at long steps too.
//
// step makes one step (false: it failed, and the loop ends); stepped says
// whether a step was made since start (nothing is drawn before the first
// one: drawing places the car's nodes in the scene, and the first step's
// lidars must cast from where the runner's do, the nodes as created); draw
// draws. Returns false when a step failed, true when the window was closed.
bool run_fixed_steps(irr::IrrlichtDevice* device, irr::u32 step_ms, const std::function<bool()>& step,
                     const std::function<bool()>& stepped, const std::function<void()>& draw);

#endif
