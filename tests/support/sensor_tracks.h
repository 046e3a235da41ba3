#ifndef REDEZE_TESTS_SUPPORT_SENSOR_TRACKS_H
#define REDEZE_TESTS_SUPPORT_SENSOR_TRACKS_H

#include <memory>
#include <string>
#include <vector>

#include "world/track_layout.h"

class Ctrack;

// The tracks the sensors' tests and benchmarks drive on, by name: the
// build's four ("default" is sim.pk3), "random-hard-7" (redeze-track random 7
// --difficulty hard) and "large" (a 91.6 m loop in a hall of about 45 x 25 m,
// its description below), the last two made once per process into a
// temporary folder with the build's redeze-track. Loaded through the
// process's track cache.
const std::vector<std::string>& sensor_track_names();
// The track's archive; empty, with the reason in error, when it cannot be made.
std::string sensor_track_archive(const std::string& name, std::string& error);
// The loaded track; null with the reason in error.
std::shared_ptr<const Ctrack> sensor_track(const std::string& name, std::string& error);

// count car poses along the track's centre line, evenly spaced from its
// start, each moved sideways by up to a quarter of the corridor and turned by
// up to 20 degrees from the line's direction (drawn from seed).
std::vector<track_layout::car_pose> centre_line_poses(const Ctrack& track, std::size_t count, unsigned seed);

class Ccamera_scene;

// The camera scene of a track of sensor_track_names(), its textures read
// from its archive through a null device; null with the reason in error.
std::shared_ptr<const Ccamera_scene> sensor_camera_scene(const std::string& name, std::string& error);
// The same for any archive.
std::shared_ptr<const Ccamera_scene> camera_scene_of_archive(const std::string& archive, std::string& error);

#endif
