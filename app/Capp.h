#ifndef REDEZE_APP_CAPP_H
#define REDEZE_APP_CAPP_H

#include <functional>
#include <string>
#include <vector>

#include <irrlicht.h>

#include "app/Capp_options.h"
#include "app/lap_event.h"
#include "sim/lidar_obstacle.h"

class Csettings;
class Cautopilot;
class Ccatch_up;
class Clidar_animator;
class Crobot_animator;
class Cfront_wheel_animator;
class Con_board_camera_animator;
struct car_variation;

// The application: owns the engine device and the telemetry file, holds
// plain pointers to everything the scene graph and the GUI own, keeps the
// lap state and the user's commands, and runs the frame loop. Exactly one
// lives on main's stack. Units: millimetres, milliseconds, degrees.
class Capp : public irr::IEventReceiver
{
public:
    // The shipped program uses the default options (OpenGL window in the
    // working folder); tests and tools choose the null driver and paths.
    explicit Capp(const Capp_options& options = Capp_options());
    ~Capp() override;

    bool OnEvent(const irr::SEvent& event) override;

    bool init();
    void set_autopilot(Cautopilot* autopilot);
    void run();
    // One frame: input, lap gate, commands, drawing (the animators move the
    // car and the lidars measure inside it), caption, telemetry. False when
    // the device has stopped.
    bool step();

    // The same frame in two halves, for a simulation stepped apart from its
    // drawing: simulate advances it to time now (ms; the engine's clock
    // need not read the same: nothing in a frame reads it) without drawing,
    // and says what the lap timing saw; draw_frame shows the latest state
    // (panel, scene, views, gauges, caption) without advancing it.
    // commands, when given: this frame's steering and throttle in place of
    // the autopilot's output (a caller that drives, such as a learning
    // environment), mixed, clamped and smoothed as an autopilot's; they too
    // act only while the autopilot is switched on.
    lap_event simulate(irr::u32 now, const irr::f32* commands = nullptr);
    // simulate without its telemetry line: the lap gate, the commands and
    // the animation pass (motion, lidars). A race settles where its cars
    // end up before it records their frames (write_telemetry).
    lap_event advance(irr::u32 now, const irr::f32* commands = nullptr);
    void draw_frame();

    // World (world/).
    irr::scene::ISceneNode* build_track();
    // Builds the car; a car of options.variation when there is one.
    void build_robot();
    // Makes the car this variation of the model (sim/car_variation.h), or
    // the model itself for null or a variation with the model's values: its
    // dynamics, command delay (emptied), lidar mounts, noise, bias and
    // dropouts (their generators restarted). The model car takes the code
    // paths it always took. The lidars' noise generators are left alone.
    void vary_car(const car_variation* variation);

    // Lap timing (app/).
    lap_event check_lap_gate(irr::u32 now);
    // F2: the race reset at the engine timer's time; the second form at a
    // time of the caller's (ms), for a simulation that keeps its own clock.
    void reset_race();
    void reset_race(irr::u32 now);

    // Telemetry (app/).
    // (Re)creates the telemetry file at options.telemetry, empty; false when
    // it cannot be written (or no path is set), and then no telemetry is kept.
    bool open_telemetry();
    // Writes out and closes the telemetry file; false when any write or the
    // close failed (telemetry_error says why).
    bool close_telemetry();
    void write_telemetry(irr::u32 now, irr::f32 throttle_command, irr::f32 steering_command);

    // Input (input/).
    // F3's action at time now (ms): the car stops, the autopilot gets its
    // restart call and drives from the next frame.
    void start_autopilot(irr::u32 now);
    void read_joystick();

    // Display (display/).
    void create_cameras();
    void create_panel();
    void update_panel();
    void draw_lidar_view(irr::scene::ISceneNode* node, irr::s32 id_mask, irr::s32 offset,
                         irr::core::stringw label, const std::vector<lidar_obstacle>* obstacles = nullptr);
    void draw_command_gauges(irr::f32 steering, irr::f32 throttle);
    void draw_acceleration_gauge(irr::f32 longitudinal, irr::f32 lateral);
    // For runs whose laps are judged (the windowed program started with
    // options): a red "WALL" below the lap rows while the car touches a
    // wall, and a red "invalid" beside each lap row whose lap does not
    // count. valid_newest_first[i] is the validity of the lap shown in row
    // i + 1; rows without a lap keep their mark, as the panel keeps its
    // texts. The texts are made on the first call.
    void show_judgement(bool contact, const bool* valid_newest_first, irr::u32 laps_shown);

    irr::IrrlichtDevice* device;
    irr::video::IVideoDriver* driver;
    irr::scene::ISceneManager* smgr;
    irr::io::IFileSystem* filesystem;
    irr::gui::IGUIEnvironment* guienv;
    irr::scene::ISceneCollisionManager* collision_manager;
    Csettings* settings;
    irr::gui::IGUIFont* font_small;
    irr::gui::IGUIFont* font_large;
    bool autopilot_active;
    bool show_lidar_views;
    // What the lidar views show (F5), for a window that shows a race: the
    // lidar nodes they cast from, left, right, front and top (null: this
    // car's own), and the other cars' bodies the left, right and front
    // views see (null: none), both the window's to keep.
    irr::scene::ISceneNode* viewed_lidars[4];
    const std::vector<lidar_obstacle>* viewed_obstacles;
    irr::video::SMaterial floor_material;
    irr::scene::IMeshSceneNode* border_node;
    irr::scene::IMeshSceneNode* lap_gate_node;
    irr::scene::IMeshSceneNode* black_line_node;
    irr::scene::IMeshSceneNode* white_line_node;
    irr::scene::IMeshSceneNode* green_line_node;
    irr::scene::IMeshSceneNode* red_line_node;
    irr::scene::IMeshSceneNode* floor_node;
    irr::scene::ICameraSceneNode* overview_camera;
    irr::scene::IMeshSceneNode* body_node;
    irr::scene::IMeshSceneNode* rear_left_wheel_node;
    irr::scene::IMeshSceneNode* rear_right_wheel_node;
    irr::scene::IMeshSceneNode* front_left_wheel_node;
    irr::scene::IMeshSceneNode* front_right_wheel_node;
    irr::scene::IMeshSceneNode* lidar_left_node;
    irr::scene::IMeshSceneNode* lidar_right_node;
    irr::scene::IMeshSceneNode* lidar_top_node;
    irr::scene::IMeshSceneNode* lidar_front_node;
    irr::scene::ICameraSceneNode* onboard_camera;
    Clidar_animator* lidar_left;
    Clidar_animator* lidar_right;
    Clidar_animator* lidar_top;
    Clidar_animator* lidar_front;
    Crobot_animator* robot_animator;
    Cfront_wheel_animator* front_left_wheel_animator;
    Cfront_wheel_animator* front_right_wheel_animator;
    Con_board_camera_animator* camera_animator;
    irr::core::array<irr::SJoystickInfo> joysticks;
    irr::SEvent::SJoystickEvent joystick_state;
    irr::f32 user_steering;
    irr::f32 user_throttle;
    bool first_crossing;
    irr::u32 last_crossing_ms;
    irr::u32 lap_count;
    irr::f32 best_lap_seconds;
    irr::core::array<irr::f32> lap_times;
    bool in_gate;
    Cautopilot* autopilot;
    irr::gui::IGUIStaticText* speed_unit_text;
    irr::gui::IGUIStaticText* speed_value_text;
    irr::gui::IGUIStaticText* lap_name_text_1;
    irr::gui::IGUIStaticText* lap_time_text_1;
    irr::gui::IGUIStaticText* lap_name_text_2;
    irr::gui::IGUIStaticText* lap_time_text_2;
    irr::gui::IGUIStaticText* lap_name_text_3;
    irr::gui::IGUIStaticText* lap_time_text_3;
    irr::gui::IGUIStaticText* best_name_text;
    irr::gui::IGUIStaticText* best_time_text;
    // The judgement's texts (show_judgement); null until first shown.
    irr::gui::IGUIStaticText* wall_text;
    irr::gui::IGUIStaticText* lap_mark_texts[3];
    irr::io::IWriteFile* telemetry_file;

    // The mixed commands of the latest frame, [-1, 1]: the autopilot's
    // output plus the user's, as the car and the telemetry received them.
    irr::f32 steering_command;
    irr::f32 throttle_command;

    // Not part of the simulation state: how this instance was asked to run.
    Capp_options options;
    // Empty while the telemetry file is written without fault; else why not,
    // printed once on the console as "telemetry: <this>". The run goes on.
    std::string telemetry_error;
    // Track meshes that build_track could not load (file names in the
    // archive); their pieces are absent.
    std::vector<std::string> missing_track_meshes;
    // Called in each drawn frame once everything is drawn, before the
    // picture is shown: a caller that reads the picture back (a video) finds
    // it whole in the back buffer then. Empty: nothing is called.
    std::function<void()> frame_drawn;

private:
    // The frame loop's two kinds of frame (app/Capp_step.cpp), after the
    // engine has delivered the frame's events: the variable step at time now
    // (step's frame), and a frame too long for it, simulated in the sub-steps
    // of frame and then drawn once.
    void variable_step(irr::u32 now);
    void catch_up(const Ccatch_up& frame, irr::u32 now);
    // The frame's stages (app/Capp_step.cpp).
    lap_event mix_commands(irr::u32 now, const irr::f32* commands = nullptr);
    // The animation pass of simulate; without rendering, after one whole
    // pass, only the body and the lidars (animate_node: one node, no children).
    void animate(irr::u32 now);
    void animate_node(irr::scene::ISceneNode* node, irr::u32 now);
    void draw_scene();
    void refresh_caption();
    void report_telemetry_failure(const std::string& reason);
    // The whole scene has had an animation pass (see animate).
    bool scene_animated;
    // collision_manager when init made it (world/CGridCollisionManager.h).
    irr::scene::ISceneCollisionManager* owned_collision_manager;
    Capp(const Capp&) = delete;
    Capp& operator=(const Capp&) = delete;
};

#endif
