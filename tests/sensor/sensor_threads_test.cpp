// A track's scan walls and camera scene are read-only once built: sensors
// stepped on several threads at once, each with its own caster or renderer,
// read them as one thread does (run again under ThreadSanitizer, label
// threads).

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "camera/Ccamera_renderer.h"
#include "sensor/Cscan_caster.h"
#include "sensor/track_triangles.h"
#include "tests/support/sensor_tracks.h"
#include "world/Ctrack.h"

namespace
{
struct outputs
{
    std::vector<std::vector<float>> scans;
    std::vector<std::vector<std::uint8_t>> pictures;
};

outputs run(const Cscan_walls& walls, const Ccamera_scene& scene,
            const std::vector<track_layout::car_pose>& poses)
{
    scan_description s;
    s.beams = 540;
    s.fov_deg = 270;
    s.range_mm = 10000;
    camera_description c;
    c.width = 64;
    c.height = 48;
    c.fov_deg = 90;
    c.basics.mount.up_mm = 100;
    Cscan_caster caster(s);
    Ccamera_renderer renderer(c);
    outputs out;
    for (const track_layout::car_pose& pose : poses)
    {
        out.scans.emplace_back(caster.beams());
        caster.cast(walls, mounted_pose(pose, 25, s.basics.mount), nullptr, out.scans.back().data());
        out.pictures.emplace_back(renderer.picture_bytes());
        renderer.render(scene, mounted_pose(pose, 25, c.basics.mount), nullptr, 0,
                        out.pictures.back().data());
    }
    return out;
}
}  // namespace

TEST(sensor_threads, sensors_on_four_threads_read_the_shared_track_as_one_thread_does)
{
    std::string error;
    const std::shared_ptr<const Ctrack> track = sensor_track("default", error);
    ASSERT_TRUE(track) << error;
    const std::shared_ptr<const Ccamera_scene> scene = sensor_camera_scene("default", error);
    ASSERT_TRUE(scene) << error;
    const Cscan_walls walls(hit_triangles(*track), 35);
    const std::vector<track_layout::car_pose> poses = centre_line_poses(*track, 24, 5);
    const outputs alone = run(walls, *scene, poses);
    std::vector<outputs> together(4);
    std::vector<std::thread> threads;
    for (outputs& o : together)
        threads.emplace_back([&, out = &o] { *out = run(walls, *scene, poses); });
    for (std::thread& t : threads)
        t.join();
    for (const outputs& o : together)
    {
        EXPECT_EQ(o.scans, alone.scans);
        EXPECT_EQ(o.pictures, alone.pictures);
    }
}
