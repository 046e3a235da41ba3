#include "tests/support/sensor_tracks.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>

#include "camera/Ccamera_scene.h"
#include "camera/camera_track.h"
#include "session/Ctrack_cache.h"
#include "tests/support/temp_dir.h"
#include "track/track_commands.h"
#include "world/Ctrack.h"

namespace fs = std::filesystem;

namespace
{
const char* const large_track = R"({
  "format": "redeze-track 1",
  "name": "large",
  "description": "a hall of 45 x 25 m: long straights, a chicane, wide and tight bends",
  "width_mm": 2000,
  "origin": {"x_mm": 8600, "z_mm": -5000, "heading_deg": 180},
  "arch": {"x_mm": 2600, "z_mm": -5000},
  "pieces": [
    {"straight_mm": 30000},
    {"radius_mm": 4000, "right_deg": 90},
    {"straight_mm": "closing"},
    {"radius_mm": 4000, "right_deg": 90},
    {"straight_mm": 10000},
    {"radius_mm": 3000, "right_deg": 60},
    {"radius_mm": 3000, "left_deg": 120},
    {"radius_mm": 3000, "right_deg": 60},
    {"straight_mm": "closing"},
    {"radius_mm": 2500, "right_deg": 90},
    {"straight_mm": 6000},
    {"radius_mm": 2500, "right_deg": 90}
  ]
}
)";

std::mutex made_lock;
std::map<std::string, std::string> made;

// Removed with its archives when the process ends.
fs::path scratch()
{
    static const Ctemp_dir folder;
    return folder.path();
}

std::string make_track(const std::string& name, std::string& error)
{
    track_options options;
    options.template_archive = std::string(REDEZE_BUILD_DIR) + "/sim.pk3";
    options.output = (scratch() / (name + ".pk3")).string();
    if (name == "large")
    {
        options.what = track_options::command::build;
        options.description = (scratch() / "large.json").string();
        std::ofstream(options.description) << large_track;
    }
    else
    {
        options.what = track_options::command::random;
        options.seed = 7;
        options.difficulty = "hard";
    }
    std::ostringstream out, err;
    if (run_track_command(options, std::string(REDEZE_BUILD_DIR) + "/redeze-track", out, err) != 0)
    {
        error = "cannot make the track " + name + ": " + err.str();
        return std::string();
    }
    return options.output;
}
}  // namespace

const std::vector<std::string>& sensor_track_names()
{
    static const std::vector<std::string> names = {"default", "technical",     "fast",
                                                   "narrows", "random-hard-7", "large"};
    return names;
}

std::string sensor_track_archive(const std::string& name, std::string& error)
{
    if (name == "default")
        return std::string(REDEZE_BUILD_DIR) + "/sim.pk3";
    if (name != "random-hard-7" && name != "large")
        return std::string(REDEZE_BUILD_DIR) + "/tracks/" + name + ".pk3";
    std::lock_guard<std::mutex> hold(made_lock);
    auto found = made.find(name);
    if (found != made.end())
        return found->second;
    const std::string path = make_track(name, error);
    if (!path.empty())
        made[name] = path;
    return path;
}

std::shared_ptr<const Ctrack> sensor_track(const std::string& name, std::string& error)
{
    const std::string archive = sensor_track_archive(name, error);
    if (archive.empty())
        return nullptr;
    return Ctrack_cache::process().track(archive, error);
}

std::vector<track_layout::car_pose> centre_line_poses(const Ctrack& track, std::size_t count, unsigned seed)
{
    std::vector<track_layout::car_pose> poses;
    if (!track.centre_line().line)
        return poses;
    const Ccentre_line& line = *track.centre_line().line;
    const std::vector<Ccentre_line::point>& points = line.points();
    std::mt19937 draw(seed);
    std::uniform_real_distribution<double> unit(-1, 1);
    const double pi = 3.14159265358979323846;
    for (std::size_t k = 0; k < count; ++k)
    {
        const std::size_t i = k * points.size() / count;
        const Ccentre_line::point& p = points[i];
        const Ccentre_line::point& q = points[(i + 1) % points.size()];
        const double dx = q.x - p.x, dz = q.z - p.z, length = std::hypot(dx, dz);
        // Forward (-cos h, -sin h) along the line; the right (-sin h, cos h).
        const double heading = std::atan2(-dz, -dx) * 180 / pi;
        const double side = 0.5 * p.half_width * unit(draw);
        const double rx = -dz / length, rz = dx / length;
        poses.push_back({static_cast<float>(p.x + side * rx), static_cast<float>(p.z + side * rz),
                         static_cast<float>(heading + 20 * unit(draw))});
    }
    return poses;
}

std::shared_ptr<const Ccamera_scene> camera_scene_of_archive(const std::string& archive, std::string& error)
{
    const std::shared_ptr<const Ctrack> track = Ctrack_cache::process().track(archive, error);
    if (!track)
        return nullptr;
    irr::SIrrlichtCreationParameters parameters;
    parameters.DriverType = irr::video::EDT_NULL;
    parameters.LoggingLevel = irr::ELL_NONE;
    irr::IrrlichtDevice* device = irr::createDeviceEx(parameters);
    if (!device)
    {
        error = "no null device";
        return nullptr;
    }
    std::shared_ptr<const Ccamera_scene> scene;
    if (device->getFileSystem()->addFileArchive(archive.c_str(), true, true))
        scene = camera_scene_of(*track, device->getFileSystem(), device->getVideoDriver(), error);
    else
        error = "cannot mount " + archive;
    device->drop();
    return scene;
}

std::shared_ptr<const Ccamera_scene> sensor_camera_scene(const std::string& name, std::string& error)
{
    const std::string archive = sensor_track_archive(name, error);
    return archive.empty() ? nullptr : camera_scene_of_archive(archive, error);
}
