#include "app/Capp.h"

#include <algorithm>
#include <iterator>

#include "app/Ccatch_up.h"
#include "app/command_mixing.h"
#include "sim/Cautopilot.h"
#include "sim/Cfront_wheel_animator.h"
#include "sim/Clidar_animator.h"
#include "sim/Crobot_animator.h"
#include "world/track_layout.h"

using namespace irr;

namespace
{
// Sky and fog share this colour (ARGB).
const video::SColor background_colour(0, 200, 200, 255);
const f32 car_smoothing = 0.33f;
const f32 wheel_smoothing = 0.4f;
const int frames_per_caption = 60;

// Takes the animators that move the car and measure off their nodes for as
// long as it lives, so that a drawing pass (drawAll animates every node)
// shows the simulation's latest state without advancing it. Each of these
// nodes has exactly one animator, so putting it back keeps the order.
class Csimulation_pause
{
public:
    explicit Csimulation_pause(Capp& app)
        : entries{{app.body_node, app.robot_animator},
                  {app.lidar_left_node, app.lidar_left},
                  {app.lidar_right_node, app.lidar_right},
                  {app.lidar_front_node, app.lidar_front},
                  {app.lidar_top_node, app.lidar_top}}
    {
        for (entry& e : entries)
        {
            e.animator->grab();
            e.node->removeAnimator(e.animator);
        }
    }
    ~Csimulation_pause()
    {
        for (entry& e : entries)
        {
            e.node->addAnimator(e.animator);
            e.animator->drop();
        }
    }
    Csimulation_pause(const Csimulation_pause&) = delete;
    Csimulation_pause& operator=(const Csimulation_pause&) = delete;

private:
    struct entry
    {
        scene::ISceneNode* node;
        scene::ISceneNodeAnimator* animator;
    };
    entry entries[5];
};
}  // namespace

bool Capp::step()
{
    // Input: the engine hands this frame's key and joystick events to OnEvent.
    if (!device->run())
        return false;

    variable_step(device->getTimer()->getTime());
    return true;
}

void Capp::variable_step(u32 now)
{
    if (!options.render)
    {
        simulate(now);
        return;
    }

    mix_commands(now);
    update_panel();

    // Draw: the animators run inside drawAll, so the car moves and the
    // lidars measure here.
    draw_scene();

    // Record.
    refresh_caption();
    write_telemetry(now, throttle_command, steering_command);
}

void Capp::catch_up(const Ccatch_up& frame, u32 now)
{
    // The keys that device->run() delivered took the engine clock's reading,
    // the frame's end; they act at the first sub-step, so what they timed
    // with that reading takes the first sub-step's time instead: F3's start
    // of the motion model's next time step (else the first sub-step would be
    // a step back in time) and F2's start of the lap timing. Neither holds
    // now otherwise: the previous frame ended before it.
    const u32 first = frame.time(1);
    if (robot_animator->last_update_ms == now)
        robot_animator->last_update_ms = first;
    if (last_crossing_ms == now)
        last_crossing_ms = first;
    // Real time given up: the clock goes back to where the simulation stops,
    // so the next frame follows on from there.
    if (frame.end() != now)
        device->getTimer()->setTime(frame.end());

    for (u32 k = 1; k <= frame.count(); ++k)
        simulate(frame.time(k));
    if (options.render)
        draw_frame();
}

lap_event Capp::simulate(u32 now, const f32* commands)
{
    const lap_event lap = advance(now, commands);
    write_telemetry(now, throttle_command, steering_command);
    return lap;
}

lap_event Capp::advance(u32 now, const f32* commands)
{
    const lap_event lap = mix_commands(now, commands);
    animate(now);
    return lap;
}

void Capp::animate(u32 now)
{
    // The animation pass that drawAll would start, at the same time and over
    // the same nodes: the car moves and the lidars measure exactly as in a
    // drawn frame.
    if (options.render || !scene_animated)
    {
        smgr->getRootSceneNode()->OnAnimate(now);
        scene_animated = true;
        return;
    }
    // Nothing is ever drawn: after one whole pass only what the simulation
    // reads is brought forward, in the whole pass's order. The track's nodes
    // never move, so the absolute transformations the rays and the judge
    // use are those the whole pass left, bit for bit; the cameras and the
    // wheels are only ever seen. The body moves first, then each lidar
    // measures from its previous pose and takes its new one.
    animate_node(body_node, now);
    if (!body_node->isVisible())
        return;
    const scene::ISceneNode* const lidars[] = {lidar_left_node, lidar_right_node, lidar_front_node,
                                               lidar_top_node};
    for (scene::ISceneNode* part : body_node->getChildren())
        if (std::find(std::begin(lidars), std::end(lidars), part) != std::end(lidars))
            animate_node(part, now);
}

void Capp::animate_node(scene::ISceneNode* node, u32 now)
{
    // ISceneNode::OnAnimate without the children.
    if (!node->isVisible())
        return;
    const scene::ISceneNodeAnimatorList& animators = node->getAnimators();
    for (scene::ISceneNodeAnimatorList::ConstIterator it = animators.begin(); it != animators.end();)
    {
        // Past it first: an animator may remove itself.
        scene::ISceneNodeAnimator* animator = *it;
        ++it;
        animator->animateNode(node, now);
    }
    node->updateAbsolutePosition();
}

void Capp::draw_frame()
{
    update_panel();
    {
        Csimulation_pause pause(*this);
        draw_scene();
    }
    refresh_caption();
}

lap_event Capp::mix_commands(u32 now, const f32* commands)
{
    const lap_event lap = check_lap_gate(now);
    read_joystick();

    // Commands: the autopilot sees the lidar readings of the previous frame.
    f32 output[2] = {0.f, 0.f};
    if (commands && autopilot_active)
    {
        output[0] = commands[0];
        output[1] = commands[1];
    }
    else if (autopilot && autopilot_active)
    {
        autopilot_input record;
        record.restart = 0;
        record.time_ms = now;
        record.left = lidar_left->distance;
        record.right = lidar_right->distance;
        record.front = lidar_front->distance;
        record.top = lidar_top->distance;
        record.speed = robot_animator->speed;
        record.user_steering = user_steering;
        record.user_throttle = user_throttle;
        autopilot->compute(record, output);
    }
    steering_command = mix_command(output[0], user_steering);
    throttle_command = mix_command(output[1], user_throttle);

    robot_animator->throttle = smooth_command(robot_animator->throttle, throttle_command, car_smoothing);
    robot_animator->steering = smooth_command(robot_animator->steering, steering_command, car_smoothing);
    front_left_wheel_animator->steering =
        smooth_command(front_left_wheel_animator->steering, steering_command, wheel_smoothing);
    front_right_wheel_animator->steering =
        smooth_command(front_right_wheel_animator->steering, steering_command, wheel_smoothing);
    return lap;
}

void Capp::draw_scene()
{
    // The floor fills most of the window, and a software renderer spends
    // most of a frame on it. Seen from the overview its texels (512 over
    // 5 m) are at most about one and a half pixels wide and its concrete's
    // blotches many, so the nearest texel of the mipmap draws the same
    // picture to the eye as the blend of four, for about a fifth less of a
    // frame's work under llvmpipe. The on-board camera sees the floor close
    // up, where single texels would show: there it is blended.
    if (floor_node)
        floor_node->getMaterial(0).TextureLayer[0].BilinearFilter =
            smgr->getActiveCamera() != overview_camera;
    driver->beginScene(true, true, background_colour, video::SExposedVideoData(), nullptr);
    driver->setFog(background_colour, video::EFT_FOG_LINEAR, 8000.f, 16000.f, 0.01f, false, false);
    smgr->drawAll();
    if (show_lidar_views)
    {
        using track_layout::arch_mask;
        using track_layout::walls_mask;
        scene::ISceneNode* const own[4] = {lidar_left_node, lidar_right_node, lidar_front_node,
                                           lidar_top_node};
        scene::ISceneNode* view[4];
        for (int i = 0; i < 4; ++i)
            view[i] = viewed_lidars[i] ? viewed_lidars[i] : own[i];
        draw_lidar_view(view[0], walls_mask, 0, L"Left", viewed_obstacles);
        draw_lidar_view(view[1], walls_mask, 30, L"Right", viewed_obstacles);
        draw_lidar_view(view[2], walls_mask, 60, L"Front", viewed_obstacles);
        draw_lidar_view(view[3], arch_mask, 90, L"Top");
    }
    draw_command_gauges(steering_command, throttle_command);
    draw_acceleration_gauge(robot_animator->acceleration, robot_animator->yaw_rate * robot_animator->speed);
    guienv->drawAll();
    if (frame_drawn)
        frame_drawn();
    driver->endScene();
}

void Capp::refresh_caption()
{
    // Frames since the caption was last refreshed, over the whole run.
    static int frame_counter = 0;
    if (++frame_counter == frames_per_caption)
    {
        core::stringw caption = L"REDeze[";
        if (const wchar_t* name = driver->getName())
            caption += name;
        caption += L"] FPS: ";
        caption += driver->getFPS();
        device->setWindowCaption(caption.c_str());
        frame_counter = 0;
    }
}
