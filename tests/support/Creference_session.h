#ifndef REDEZE_TESTS_SUPPORT_CREFERENCE_SESSION_H
#define REDEZE_TESTS_SUPPORT_CREFERENCE_SESSION_H

#include <memory>
#include <string>
#include <vector>

#include <irrlicht.h>

#include "app/lap_event.h"
#include "judge/Clap_judge.h"
#include "judge/frame_record.h"
#include "record/Cline_file.h"
#include "session/session_options.h"
#include "sim/lidar_obstacle.h"
#include "world/Ccentre_line.h"
#include "world/Cprogress_tracker.h"
#include "world/Cwall_contact.h"

class Capp;
class Cbasic_autopilot;

// The session as the scene graph steps it: the windowed program's
// application (Capp) on the engine's null driver on the process's shared
// track, its frames made by Capp::advance (the animators move the car and
// the lidars cast inside the scene), its telemetry written by
// Capp::write_telemetry, judged and traced as Csession judges and traces.
// The old way of every headless session, kept for the tests that hold the
// car's plain frame step (car/car_step.h) and Csession against it. Driven
// by the basic autopilot or by the caller (session_options::driver); no
// plug-ins, no window, no replay file.
class Creference_session
{
public:
    explicit Creference_session(const session_options& options);
    ~Creference_session();
    Creference_session(const Creference_session&) = delete;
    Creference_session& operator=(const Creference_session&) = delete;

    bool start();
    bool reset();
    bool reset(irr::u32 seed);
    void reset_race();
    bool step(irr::f32 steering = 0.f, irr::f32 throttle = 0.f);
    bool drive(irr::f32 steering = 0.f, irr::f32 throttle = 0.f);
    void hold();
    bool record();
    bool finish();
    lidar_obstacle body() const;
    Cwall_contact::footprint footprint() const;
    const Cwall_contact::footprint& footprint_before() const { return last_footprint; }
    void see_obstacles(const std::vector<lidar_obstacle>* boxes);

    const frame_record& state() const { return current; }
    const std::vector<Clap_judge::lap>& laps() const { return judge.laps(); }
    bool has_centre_line() const { return line != nullptr; }
    const std::string& error() const { return failure; }
    const lap_event& passage() const { return frame_passage; }
    Capp& app() { return *app_; }
    const Capp& app() const { return *app_; }

private:
    bool record_frame();
    void read_state();
    void start_judging();
    void judge_frame(const lap_event& lap);
    void switch_autopilot_on();
    void draw_variation();

    session_options settings;
    std::unique_ptr<std::ostream> silent;
    std::unique_ptr<Capp> app_;
    std::unique_ptr<Cbasic_autopilot> basic_autopilot;
    Cline_file trace{"trace"};
    std::string first_lines;  // the trace's facts line and header
    frame_record current;
    std::optional<car_variation> drawn;
    std::shared_ptr<const Cwall_contact> walls;
    std::shared_ptr<const Ccentre_line> line;
    std::unique_ptr<Cprogress_tracker> tracker;
    Cwall_contact::footprint last_footprint{};
    Clap_judge judge;
    std::string failure;
    bool stopped = false;
    bool driving = false;
    lap_event frame_passage;
    irr::core::vector3df held_position, held_rotation;
    irr::f32 held_speed = 0.f;
};

#endif
