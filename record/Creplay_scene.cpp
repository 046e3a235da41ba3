#include "record/Creplay_scene.h"

#include "app/Capp.h"
#include "display/panel_text.h"
#include "sim/Cfront_wheel_animator.h"
#include "sim/Clidar_animator.h"
#include "sim/Crobot_animator.h"
#include "sim/car_transformations.h"
#include "world/Ccentre_line.h"
#include "world/centre_line_from_engine.h"
#include "world/track_fingerprint.h"

using namespace irr;

namespace
{
// A copy of the car to be placed by hand: no animator moves it.
void without_animators(scene::ISceneNode* node)
{
    node->removeAnimators();
    for (scene::ISceneNode* child : node->getChildren())
        without_animators(child);
}

void set_text(gui::IGUIStaticText* text, const wchar_t* content)
{
    if (text && core::stringw(content) != text->getText())
        text->setText(content);
}
}  // namespace

Creplay_scene::Creplay_scene(Capp& application) : app(application)
{
    facts.fingerprint = walls_fingerprint(app.border_node);
    // The node's own transformations: the scene may not have been drawn yet.
    if (app.lap_gate_node)
    {
        facts.has_gate = true;
        facts.gate = app.lap_gate_node->getBoundingBox();
        app.lap_gate_node->getRelativeTransformation().transformBoxEx(facts.gate);
    }
    const core::vector3df start = app.body_node->getPosition();
    start_rotation = app.body_node->getRotation();
    facts.start_x = start.X;
    facts.start_y = start.Y;
    facts.start_z = start.Z;
    facts.start_heading = start_rotation.Y;
    centre_line_member member = load_centre_line(app.filesystem);
    if (member.line)
    {
        line.reset(new Ccentre_line(std::move(*member.line)));
        facts.line = line.get();
    }
}

Creplay_scene::~Creplay_scene() = default;

void Creplay_scene::show_others(const std::vector<const frame_record*>& frames)
{
    while (others.size() < frames.size())
    {
        // Held by its parent, the scene's root (a clone given a parent is
        // the parent's alone).
        scene::ISceneNode* copy = app.body_node->clone(app.smgr->getRootSceneNode(), app.smgr);
        without_animators(copy);
        others.push_back(copy);
    }
    for (std::size_t i = 0; i < others.size(); ++i)
    {
        scene::ISceneNode* car = others[i];
        car->setVisible(i < frames.size());
        if (i >= frames.size())
            continue;
        car->setPosition(core::vector3df(frames[i]->x, facts.start_y, frames[i]->z));
        car->setRotation(core::vector3df(start_rotation.X, frames[i]->heading_degrees, start_rotation.Z));
        update_absolute_transformations(car);
    }
}

void Creplay_scene::show(const Creplay& replay, std::size_t k)
{
    show(replay.frame(k), replay.wheel_steering(k), replay.panel_at(k));
}

void Creplay_scene::show(const frame_record& f, f32 wheel_steering, const Creplay::panel& panel)
{
    // The car where the frame left it, its parts with it.
    app.body_node->setPosition(core::vector3df(f.x, facts.start_y, f.z));
    app.body_node->setRotation(core::vector3df(start_rotation.X, f.heading_degrees, start_rotation.Z));
    update_absolute_transformations(app.body_node);

    // What the frame step leaves for the drawing.
    Crobot_animator& robot = *app.robot_animator;
    robot.speed = f.speed;
    robot.acceleration = f.acceleration;
    robot.yaw_rate = f.yaw_rate;
    app.lidar_left->distance = f.left;
    app.lidar_right->distance = f.right;
    app.lidar_front->distance = f.front;
    app.lidar_top->distance = f.top;
    app.steering_command = f.steering_command;
    app.throttle_command = f.throttle_command;
    app.front_left_wheel_animator->steering = wheel_steering;
    app.front_right_wheel_animator->steering = wheel_steering;

    // The lap rows as the run's panel showed them.
    gui::IGUIStaticText* const names[3] = {app.lap_name_text_1, app.lap_name_text_2, app.lap_name_text_3};
    gui::IGUIStaticText* const times[3] = {app.lap_time_text_1, app.lap_time_text_2, app.lap_time_text_3};
    bool valid[3];
    for (int row = 0; row < 3; ++row)
    {
        const Creplay::panel_row& r = panel.rows[row];
        set_text(names[row], r.shown ? lap_name(r.number).c_str() : panel_no_lap_name);
        set_text(times[row], r.shown ? format_lap_time(r.time_s).text : panel_no_time);
        valid[row] = r.valid;
    }
    set_text(app.best_time_text, panel.has_best ? format_best_time(panel.best_s).text : panel_no_time);
    app.show_judgement(f.contact, valid, 3);
}
