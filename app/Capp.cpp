#include "app/Capp.h"

#include <iostream>
#include <string>

#include "app/Ccatch_up.h"
#include "app/joystick_report.h"
#include "app/platform.h"
#include "archive/CLibzipArchiveLoader.h"
#include "display/builtin_font.h"
#include "input/Csettings.h"
#include "process/stop_request.h"
#include "world/CGridCollisionManager.h"
#include "world/CLargeBinarySTLMeshFileLoader.h"

using namespace irr;

Capp::Capp(const Capp_options& options)
    : device(nullptr),
      driver(nullptr),
      smgr(nullptr),
      filesystem(nullptr),
      guienv(nullptr),
      collision_manager(nullptr),
      settings(nullptr),
      font_small(nullptr),
      font_large(nullptr),
      autopilot_active(false),
      show_lidar_views(false),
      viewed_lidars{nullptr, nullptr, nullptr, nullptr},
      viewed_obstacles(nullptr),
      floor_material(),
      border_node(nullptr),
      lap_gate_node(nullptr),
      black_line_node(nullptr),
      white_line_node(nullptr),
      green_line_node(nullptr),
      red_line_node(nullptr),
      floor_node(nullptr),
      overview_camera(nullptr),
      body_node(nullptr),
      rear_left_wheel_node(nullptr),
      rear_right_wheel_node(nullptr),
      front_left_wheel_node(nullptr),
      front_right_wheel_node(nullptr),
      lidar_left_node(nullptr),
      lidar_right_node(nullptr),
      lidar_top_node(nullptr),
      lidar_front_node(nullptr),
      onboard_camera(nullptr),
      lidar_left(nullptr),
      lidar_right(nullptr),
      lidar_top(nullptr),
      lidar_front(nullptr),
      robot_animator(nullptr),
      front_left_wheel_animator(nullptr),
      front_right_wheel_animator(nullptr),
      camera_animator(nullptr),
      joysticks(),
      joystick_state(),
      user_steering(0.f),
      user_throttle(0.f),
      first_crossing(true),
      last_crossing_ms(0),
      lap_count(0),
      best_lap_seconds(0.f),
      lap_times(),
      in_gate(false),
      autopilot(nullptr),
      speed_unit_text(nullptr),
      speed_value_text(nullptr),
      lap_name_text_1(nullptr),
      lap_time_text_1(nullptr),
      lap_name_text_2(nullptr),
      lap_time_text_2(nullptr),
      lap_name_text_3(nullptr),
      lap_time_text_3(nullptr),
      best_name_text(nullptr),
      best_time_text(nullptr),
      wall_text(nullptr),
      lap_mark_texts{nullptr, nullptr, nullptr},
      telemetry_file(nullptr),
      steering_command(0.f),
      throttle_command(0.f),
      options(options),
      telemetry_error(),
      missing_track_meshes(),
      frame_drawn(),
      scene_animated(false),
      owned_collision_manager(nullptr)
{
}

Capp::~Capp()
{
    if (owned_collision_manager)
    {
        owned_collision_manager->drop();
        owned_collision_manager = nullptr;
    }
    if (device)
    {
        device->closeDevice();
        device->drop();
        device = nullptr;
        // Closed only after the device: nothing the engine does while it
        // shuts down may write to a file that is already gone.
        close_telemetry();
    }
    // The store is read-only after start-up; releasing it here only keeps
    // leak checkers quiet.
    delete settings;
    settings = nullptr;
}

void Capp::set_autopilot(Cautopilot* new_autopilot)
{
    autopilot = new_autopilot;
}

bool Capp::init()
{
    SIrrlichtCreationParameters parameters;
    parameters.DeviceType = EIDT_BEST;
    parameters.DriverType = options.driver_type;
    parameters.WindowSize = core::dimension2d<u32>(1800, 1000);
    parameters.Bits = 16;
    parameters.ZBufferBits = 24;
    parameters.Fullscreen = false;
    parameters.Stencilbuffer = false;
    parameters.Vsync = false;
    parameters.AntiAlias = 0;
    parameters.HandleSRGB = false;
    parameters.WithAlphaChannel = false;
    parameters.Doublebuffer = true;
    parameters.IgnoreInput = false;
    parameters.Stereobuffer = false;
    parameters.HighPrecisionFPU = false;
    parameters.EventReceiver = nullptr;
    parameters.WindowId = nullptr;
    parameters.LoggingLevel = options.logging_level;
    parameters.DisplayAdapter = 0;
    parameters.DriverMultithreaded = false;
    parameters.UsePerformanceTimer = true;
    // SDK_version_do_not_use is set by the engine header to "1.8.5".

    device = createDeviceEx(parameters);
    if (!device)
        return false;

    device->setWindowCaption(L"REDeze");
    device->setResizable(false);
    device->setEventReceiver(this);

    driver = device->getVideoDriver();
    smgr = device->getSceneManager();
    guienv = device->getGUIEnvironment();
    // A run that draws nothing needs no font, and the engine's own is most
    // of what its GUI costs (display/builtin_font.h).
    if (!options.render)
        release_builtin_font(guienv, driver);
    // Rays (the lidars and their views) go through a manager that answers
    // as the engine's, only faster on the track's grid selectors.
    owned_collision_manager = new CGridCollisionManager(smgr, smgr->getSceneCollisionManager());
    collision_manager = owned_collision_manager;
    filesystem = device->getFileSystem();

    // The scene manager asks external loaders first, so every ".stl" goes
    // through ours. It keeps its own reference: ours is given up at once
    // so the loader goes with the scene manager.
    scene::IMeshLoader* stl_loader = new CLargeBinarySTLMeshFileLoader();
    smgr->addExternalMeshLoader(stl_loader);
    stl_loader->drop();

    // Archives are read by our libzip loader, asked before the engine's
    // own. Were it to refuse a damaged file, the engine would hand the file
    // on to its zip reader, which trusts every size field; so the file is
    // checked first and start-up ends here, and the mount takes the archive
    // the check read (or the members options.archive_contents holds,
    // checked already and shared). A missing archive still fails in the mount.
    CLibzipArchiveLoader* archive_loader = new CLibzipArchiveLoader(filesystem);
    filesystem->addArchiveLoader(archive_loader);
    archive_loader->drop();

    std::ostream& console = *options.console;
    console << "load pak ..." << std::flush;
    std::string archive_error;
    if (!archive_loader->check_before_mount(options.archive, true, true, archive_error,
                                            options.archive_contents))
    {
        // On a line of its own: "load pak ..." has none yet.
        console << '\n' << archive_error << std::endl;
        return false;
    }
    if (!filesystem->addFileArchive(options.archive, true, true, io::EFAT_UNKNOWN, "", nullptr))
        return false;
    console << " [OK]" << std::endl;
    console << "load settings ..." << std::endl;

    settings = new Csettings(device, L"kaz.xml");
    if (!settings->load(console))
        return false;
    console << "load settings ... [OK]" << std::endl;

    // Decoding the fonts' pictures is most of the start-up's work; a run that
    // draws nothing leaves them null, and the panel's texts, never drawn,
    // keep the engine's built-in font.
    if (options.render)
    {
        font_small = guienv->getFont("font20.png");
        font_large = guienv->getFont("font68.png");
    }

    const bool joysticks_active = device->activateJoysticks(joysticks);
    write_joystick_report(console, joysticks_active, joysticks);

    build_track();
    build_robot();
    create_cameras();
    create_panel();

    open_telemetry();

#ifdef _WIN32
    const int socket_error = platform_start_sockets();
    if (socket_error != 0)
    {
        console << "WSAStartup failed:" << socket_error << "\n" << std::endl;
        return false;
    }
#endif
    return true;
}

void Capp::run()
{
    // The simulated time the previous frame reached, ms. The first frame
    // has none: it measures from the engine's start, as step's frame does.
    bool first_frame = true;
    u32 previous_ms = 0;
    // Input: the engine hands each frame's key and joystick events to OnEvent.
    while (device->run())
    {
        const u32 now = device->getTimer()->getTime();
        const Ccatch_up frame(previous_ms, now);
        if (first_frame || frame.count() == 0)
        {
            variable_step(now);
            previous_ms = now;
        }
        else
        {
            catch_up(frame, now);
            previous_ms = frame.end();
        }
        first_frame = false;

        // SIGINT or SIGTERM: ended as if the window were closed.
        if (stop_requested())
            device->closeDevice();
        device->sleep(1, false);
    }
}
