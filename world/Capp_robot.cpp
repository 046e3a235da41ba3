#include "app/Capp.h"

#include "sim/Cfront_wheel_animator.h"
#include "sim/Clidar_animator.h"
#include "sim/Crobot_animator.h"
#include "sim/car_variation.h"
#include "sim/lidar_seed.h"
#include "sim/varied_motion.h"
#include "world/generated_meshes.h"
#include "world/track_layout.h"

using namespace irr;

namespace
{
// Every car part is a black, unlit, unfogged mesh node with ID -1 and no
// triangle selector, so no lidar ray can ever hit the car itself.
scene::IMeshSceneNode* add_part(Capp& app, scene::IMesh* mesh, scene::ISceneNode* parent)
{
    scene::IMeshSceneNode* node =
        app.smgr->addMeshSceneNode(mesh, parent, -1, core::vector3df(0, 0, 0), core::vector3df(0, 0, 0),
                                   core::vector3df(1, 1, 1), false);
    node->setMaterialFlag(video::EMF_WIREFRAME, false);
    node->setMaterialFlag(video::EMF_LIGHTING, false);
    node->setMaterialFlag(video::EMF_FOG_ENABLE, false);
    node->setMaterialTexture(0, app.driver->getTexture("black.bmp"));
    return node;
}

scene::IMeshSceneNode* add_child(Capp& app, scene::IMesh* mesh, const core::vector3df& position,
                                 const core::vector3df& rotation)
{
    scene::IMeshSceneNode* node = add_part(app, mesh, app.body_node);
    node->setRotation(rotation);
    node->setPosition(position);
    return node;
}

// Lidars measure along their local +X. "Left" sits at the front right
// corner looking 45° left, "Right" the other way round; "Top" looks forward
// and 60° up at the arch. Body frame, mm and degrees; in the order of
// sim/lidar_seed.h (Left, Right, Front, Top).
struct lidar_mount
{
    core::vector3df position;
    core::vector3df rotation;
};
const lidar_mount lidar_mounts[lidar_sensor_count] = {
    {{160, -10, 50}, {0, 45, 0}},
    {{160, -10, -50}, {0, -45, 0}},
    {{160, -10, 0}, {0, 0, 0}},
    {{-90, -36, 0}, {90, 0, -60}},
};

// The mount turned by yaw_degrees about the car's vertical axis, > 0 to the
// car's right. The body frame's Y axis points down (the body is rolled
// 180° about Z), and a rotation about +Y turns +X towards -Z, the car's
// left: to the right is a negative angle, applied after the mount's own.
core::vector3df mount_rotation(const lidar_mount& mount, f32 yaw_degrees)
{
    if (yaw_degrees == 0.f)
        return mount.rotation;
    core::matrix4 yaw;
    yaw.setRotationDegrees(core::vector3df(0.f, -yaw_degrees, 0.f));
    core::matrix4 own;
    own.setRotationDegrees(mount.rotation);
    return (yaw * own).getRotationDegrees();
}

template <class Animator>
Animator* attach(scene::ISceneNode* node, Animator* animator)
{
    node->addAnimator(animator);
    animator->drop();  // the node is the animator's only owner
    return animator;
}
}  // namespace

void Capp::build_robot()
{
    // A session on a shared track reads the car's meshes from it.
    scene::IMesh* body_mesh = scene_mesh(smgr, options.track, generated_shape::body);
    scene::IMesh* wide_wheel = scene_mesh(smgr, options.track, generated_shape::wide_wheel);
    scene::IMesh* narrow_wheel = scene_mesh(smgr, options.track, generated_shape::narrow_wheel);
    scene::IMesh* lidar_box = scene_mesh(smgr, options.track, generated_shape::lidar_box);

    // The body is rolled 180° about Z: in its frame +X is forward, -Y up and
    // +Z the car's right. The heading is its Y rotation.
    body_node = add_part(*this, body_mesh, nullptr);
    body_node->setPosition(core::vector3df(options.start.x, track_layout::start_y, options.start.z));
    body_node->setRotation(
        core::vector3df(0, options.start.heading_degrees, track_layout::start_roll_degrees));

    // Body frame, mm and degrees. Wheels: the cylinder's axis (its +Y) is
    // laid across the car by the 90° about X.
    rear_left_wheel_node = add_child(*this, wide_wheel, {-100, 0, -90}, {90, 0, 0});
    rear_right_wheel_node = add_child(*this, wide_wheel, {-100, 0, 50}, {90, 0, 0});
    front_left_wheel_node = add_child(*this, narrow_wheel, {100, 0, -82.5f}, {90, 0, 0});
    front_right_wheel_node = add_child(*this, narrow_wheel, {100, 0, 57.5f}, {90, 0, 0});
    lidar_right_node = add_child(*this, lidar_box, lidar_mounts[1].position, lidar_mounts[1].rotation);
    lidar_left_node = add_child(*this, lidar_box, lidar_mounts[0].position, lidar_mounts[0].rotation);
    lidar_top_node = add_child(*this, lidar_box, lidar_mounts[3].position, lidar_mounts[3].rotation);
    lidar_front_node = add_child(*this, lidar_box, lidar_mounts[2].position, lidar_mounts[2].rotation);

    // The nodes hold the meshes now.
    body_mesh->drop();
    wide_wheel->drop();
    narrow_wheel->drop();
    lidar_box->drop();

    robot_animator = attach(body_node, new Crobot_animator());
    front_left_wheel_animator = new Cfront_wheel_animator();
    front_right_wheel_animator = new Cfront_wheel_animator();
    front_left_wheel_node->addAnimator(front_left_wheel_animator);
    front_right_wheel_node->addAnimator(front_right_wheel_animator);
    front_left_wheel_animator->drop();
    front_right_wheel_animator->drop();
    lidar_left = attach(lidar_left_node, new Clidar_animator(collision_manager, track_layout::walls_mask));
    lidar_right = attach(lidar_right_node, new Clidar_animator(collision_manager, track_layout::walls_mask));
    lidar_top = attach(lidar_top_node, new Clidar_animator(collision_manager, track_layout::arch_mask));
    lidar_front = attach(lidar_front_node, new Clidar_animator(collision_manager, track_layout::walls_mask));

    // Each sensor its own noise stream, started from the run's seed.
    Clidar_animator* const sensors[lidar_sensor_count] = {lidar_left, lidar_right, lidar_front, lidar_top};
    for (unsigned i = 0; i < lidar_sensor_count; ++i)
        sensors[i]->generator = lidar_generator_start(options.seed, i);
    if (options.variation)
        vary_car(&*options.variation);
}

void Capp::vary_car(const car_variation* variation)
{
    if (variation && is_model_car(*variation))
        variation = nullptr;
    robot_animator->varied = variation != nullptr;
    robot_animator->dynamics = variation ? dynamics_of(*variation) : car_dynamics();
    robot_animator->delay = Ccommand_delay(variation ? variation->command_delay_frames : 0);

    scene::ISceneNode* const nodes[lidar_sensor_count] = {lidar_left_node, lidar_right_node, lidar_front_node,
                                                          lidar_top_node};
    Clidar_animator* const sensors[lidar_sensor_count] = {lidar_left, lidar_right, lidar_front, lidar_top};
    const Clidar_noise model;
    for (unsigned i = 0; i < lidar_sensor_count; ++i)
    {
        nodes[i]->setRotation(mount_rotation(lidar_mounts[i], variation ? variation->lidar_yaw[i] : 0.f));
        sensors[i]->noise.stddev = variation ? variation->lidar_noise : model.stddev;
        sensors[i]->noise.mean = variation ? variation->lidar_bias : model.mean;
        sensors[i]->dropout = variation ? variation->lidar_dropout : 0.0;
        sensors[i]->dropout_generator = variation ? variation->dropout_start[i] : 1;
    }
}
