#ifndef REDEZE_RECORD_CREPLAY_SCENE_H
#define REDEZE_RECORD_CREPLAY_SCENE_H

#include <cstddef>
#include <memory>
#include <vector>

#include <irrlicht.h>

#include "record/Creplay.h"

class Capp;
class Ccentre_line;

// Shows recorded frames in an application built as usual (the window's, or
// one on the null driver): the car at the frame's pose, and what the frame
// step would have left for the drawing to read — speed, acceleration and yaw
// rate (panel and gauges), the lidars' readings, the mixed commands (the
// gauges), the front wheels' angle — and the panel's lap rows, best time and
// judgement marks as the run's window showed them at that frame. Nothing is
// simulated: the application's own lap timing stays idle and its
// animators that move the car and measure are never run (draw with
// Capp::draw_frame, which pauses them).
//
// A race's other cars are shown too, each a copy of the car's nodes (no
// animators: nothing moves them but show_others) at its own frame's pose;
// the panel, the gauges and the lidar views follow the first car.
class Creplay_scene
{
public:
    // app must have been started (Capp::init). Reads the track's facts: the
    // arch's box, the start pose and the centre line of the mounted archive.
    explicit Creplay_scene(Capp& app);
    ~Creplay_scene();
    Creplay_scene(const Creplay_scene&) = delete;
    Creplay_scene& operator=(const Creplay_scene&) = delete;

    // What Creplay::build needs of this track (valid while the scene lives).
    const replay_track& track() const { return facts; }

    // Puts frame k of replay on the application; the next draw shows it.
    void show(const Creplay& replay, std::size_t k);
    // The same for a frame of a session as it runs: its record, the front
    // wheels' angle and the panel's rows.
    void show(const frame_record& frame, irr::f32 wheel_steering, const Creplay::panel& panel);
    // The other cars of a race at these frames' poses (copies of the car
    // made when first needed; those beyond hidden).
    void show_others(const std::vector<const frame_record*>& frames);

private:
    Capp& app;
    replay_track facts;
    std::unique_ptr<const Ccentre_line> line;
    irr::core::vector3df start_rotation;
    std::vector<irr::scene::ISceneNode*> others;
};

#endif
