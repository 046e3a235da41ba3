// One track per process: Capps built on a track from the cache share its
// data and answer exactly as Capps that load their own.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "design/Ctrack_mesh.h"
#include "session/Ctrack_cache.h"
#include "session/null_application.h"
#include "sim/Cbasic_autopilot.h"
#include "sim/Clidar_animator.h"
#include "sim/Crobot_animator.h"
#include "tests/support/archive_cases.h"
#include "tests/support/headless_app.h"
#include "tests/support/zip_image.h"
#include "world/CGridTriangleSelector.h"
#include "world/Cshared_mesh_buffer.h"
#include "world/Ctrack.h"
#include "world/centre_line_from_engine.h"
#include "world/generated_meshes.h"
#include "world/track_layout.h"
#include "world/track_pieces.h"
#include "world/wall_contact_from_engine.h"

namespace fs = std::filesystem;
using namespace irr;

namespace
{
std::shared_ptr<const Ctrack> cached_track(const std::string& archive)
{
    std::string error;
    std::shared_ptr<const Ctrack> track = Ctrack_cache::process().track(archive, error);
    EXPECT_TRUE(track) << error;
    return track;
}

// A started Capp on the null driver: on track when it is given, else
// loading its own.
std::unique_ptr<Cheadless_app> started_app(const std::shared_ptr<const Ctrack>& track,
                                           const std::string& archive = built_archive())
{
    std::unique_ptr<Cheadless_app> headless(new Cheadless_app(archive));
    Capp_options options = null_application_options(archive);
    options.track = track;
    headless->app.reset(new Capp(options));
    EXPECT_TRUE(headless->start_quietly());
    return headless;
}

bool same_bits(const core::vector3df& a, const core::vector3df& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool same_bits(const core::triangle3df& a, const core::triangle3df& b)
{
    return same_bits(a.pointA, b.pointA) && same_bits(a.pointB, b.pointB) && same_bits(a.pointC, b.pointC);
}

const CGridTriangleSelector* grid_selector(scene::ISceneNode* node)
{
    return dynamic_cast<const CGridTriangleSelector*>(node->getTriangleSelector());
}

// The same material, its textures the same files (each device has texture
// objects of its own).
bool same_material(video::SMaterial a, video::SMaterial b)
{
    for (u32 i = 0; i < video::MATERIAL_MAX_TEXTURES; ++i)
    {
        const video::ITexture* x = a.getTexture(i);
        const video::ITexture* y = b.getTexture(i);
        if ((x == nullptr) != (y == nullptr) || (x && x->getName().getPath() != y->getName().getPath()))
            return false;
        a.setTexture(i, nullptr);
        b.setTexture(i, nullptr);
    }
    return a == b;
}

// The mesh nodes of a Capp's scene: the track's pieces, the floor and the
// car's parts.
scene::IMeshSceneNode* Capp::*const mesh_nodes[] = {
    &Capp::border_node,
    &Capp::black_line_node,
    &Capp::white_line_node,
    &Capp::lap_gate_node,
    &Capp::green_line_node,
    &Capp::red_line_node,
    &Capp::floor_node,
    &Capp::body_node,
    &Capp::rear_left_wheel_node,
    &Capp::rear_right_wheel_node,
    &Capp::front_left_wheel_node,
    &Capp::front_right_wheel_node,
    &Capp::lidar_left_node,
    &Capp::lidar_right_node,
    &Capp::lidar_top_node,
    &Capp::lidar_front_node,
};
// The car's parts and the floor, with the shape each one's mesh has.
const std::pair<scene::IMeshSceneNode * Capp::*, generated_shape> generated_nodes[] = {
    {&Capp::floor_node, generated_shape::floor},
    {&Capp::body_node, generated_shape::body},
    {&Capp::rear_left_wheel_node, generated_shape::wide_wheel},
    {&Capp::front_right_wheel_node, generated_shape::narrow_wheel},
    {&Capp::lidar_top_node, generated_shape::lidar_box},
};

TEST(SharedTrack, TwoAppsOnOneArchiveShareOneTrack)
{
    std::shared_ptr<const Ctrack> track = cached_track(built_archive());
    ASSERT_TRUE(track);
    EXPECT_EQ(cached_track(built_archive()), track);
    std::unique_ptr<Cheadless_app> first = started_app(cached_track(built_archive()));
    std::unique_ptr<Cheadless_app> second = started_app(cached_track(built_archive()));
    ASSERT_TRUE(first->app->missing_track_meshes.empty());

    for (scene::IMeshSceneNode* Capp::*member : {&Capp::border_node, &Capp::lap_gate_node})
    {
        const CGridTriangleSelector* a = grid_selector(first->app.get()->*member);
        const CGridTriangleSelector* b = grid_selector(second->app.get()->*member);
        ASSERT_TRUE(a && b);
        EXPECT_NE(a, b);
        EXPECT_EQ(a->shared_index(), b->shared_index());
        EXPECT_TRUE(a->grid_serves_current_frame());
    }
    // Each scene has its own mesh objects over the same vertex arrays.
    scene::IMesh* mine = first->app->border_node->getMesh();
    scene::IMesh* theirs = second->app->border_node->getMesh();
    ASSERT_NE(mine, theirs);
    ASSERT_EQ(mine->getMeshBufferCount(), theirs->getMeshBufferCount());
    const scene::IMeshBuffer* buffer = mine->getMeshBuffer(0);
    EXPECT_EQ(buffer->getVertices(),
              static_cast<const scene::IMeshBuffer*>(theirs->getMeshBuffer(0))->getVertices());
    EXPECT_EQ(buffer->getVertices(), track->mesh_of(track_pieces::walls).buffers[0].vertices.data());

    // The car's and the floor's meshes too, generated once for both.
    for (const auto& [member, shape] : generated_nodes)
    {
        scene::IMesh* a = (first->app.get()->*member)->getMesh();
        scene::IMesh* b = (second->app.get()->*member)->getMesh();
        ASSERT_NE(a, b);
        ASSERT_EQ(a->getMeshBufferCount(), 1u);
        const auto* shared_buffer = dynamic_cast<const Cshared_mesh_buffer*>(a->getMeshBuffer(0));
        ASSERT_NE(shared_buffer, nullptr);
        EXPECT_TRUE(shared_buffer->reads_shared());
        const scene::IMeshBuffer* x = a->getMeshBuffer(0);
        EXPECT_EQ(x->getVertices(),
                  static_cast<const scene::IMeshBuffer*>(b->getMeshBuffer(0))->getVertices());
        EXPECT_EQ(x->getVertices(), track->generated(shape).buffers[0].vertices.data());
    }

    EXPECT_EQ(Ctrack::walls_of(track).get(), &track->walls());
    EXPECT_EQ(Ctrack::centre_line_of(track).get(), &*track->centre_line().line);
}

TEST(SharedTrack, HoldsWhatEachAppWouldLoadForItself)
{
    std::shared_ptr<const Ctrack> track = cached_track(built_archive());
    ASSERT_TRUE(track);
    std::unique_ptr<Cheadless_app> own = started_app(nullptr);
    std::unique_ptr<Cheadless_app> shared = started_app(track);

    // The meshes, the track's and the generated ones: the same buffers,
    // boxes, vertices and materials, bit for bit, and the same node materials.
    for (scene::IMeshSceneNode* Capp::*member : mesh_nodes)
    {
        scene::IMeshSceneNode* mine = own->app.get()->*member;
        scene::IMeshSceneNode* theirs = shared->app.get()->*member;
        scene::IMesh* a = mine->getMesh();
        scene::IMesh* b = theirs->getMesh();
        ASSERT_EQ(a->getMeshBufferCount(), b->getMeshBufferCount());
        EXPECT_EQ(std::memcmp(&a->getBoundingBox(), &b->getBoundingBox(), sizeof(core::aabbox3df)), 0);
        EXPECT_EQ(std::memcmp(&mine->getBoundingBox(), &theirs->getBoundingBox(), sizeof(core::aabbox3df)),
                  0);
        ASSERT_EQ(mine->getMaterialCount(), theirs->getMaterialCount());
        for (u32 i = 0; i < mine->getMaterialCount(); ++i)
            EXPECT_TRUE(same_material(mine->getMaterial(i), theirs->getMaterial(i)));
        for (u32 i = 0; i < a->getMeshBufferCount(); ++i)
        {
            const scene::IMeshBuffer* x = a->getMeshBuffer(i);
            const scene::IMeshBuffer* y = b->getMeshBuffer(i);
            ASSERT_EQ(x->getVertexType(), y->getVertexType());
            ASSERT_EQ(x->getIndexType(), y->getIndexType());
            ASSERT_EQ(x->getVertexCount(), y->getVertexCount());
            ASSERT_EQ(x->getIndexCount(), y->getIndexCount());
            EXPECT_EQ(std::memcmp(x->getVertices(), y->getVertices(),
                                  x->getVertexCount() * sizeof(video::S3DVertex)),
                      0);
            EXPECT_EQ(std::memcmp(x->getIndices(), y->getIndices(), x->getIndexCount() * sizeof(u16)), 0);
            EXPECT_EQ(std::memcmp(&x->getBoundingBox(), &y->getBoundingBox(), sizeof(core::aabbox3df)), 0);
            EXPECT_TRUE(same_material(x->getMaterial(), y->getMaterial()));
            EXPECT_EQ(x->getHardwareMappingHint_Vertex(), y->getHardwareMappingHint_Vertex());
            EXPECT_EQ(x->getHardwareMappingHint_Index(), y->getHardwareMappingHint_Index());
        }
    }

    // The walls and the centre line, as the session loads them today.
    const Cwall_contact walls = wall_contact_from_node(own->app->border_node);
    EXPECT_EQ(track->walls().triangle_count(), walls.triangle_count());
    for (float x = -500.f; x <= 10000.f; x += 250.f)
        for (float z = -9000.f; z <= 500.f; z += 250.f)
        {
            core::matrix4 pose;
            pose.setTranslation(core::vector3df(x, 25.f, z));
            const Cwall_contact::footprint car = car_footprint(pose);
            ASSERT_EQ(track->walls().touches(car), walls.touches(car)) << x << ", " << z;
        }
    const centre_line_member line = load_centre_line(own->app->filesystem);
    ASSERT_EQ(track->centre_line().status, line.status);
    ASSERT_TRUE(line.line && track->centre_line().line);
    ASSERT_EQ(track->centre_line().line->points().size(), line.line->points().size());
    EXPECT_EQ(std::memcmp(track->centre_line().line->points().data(), line.line->points().data(),
                          line.line->points().size() * sizeof(Ccentre_line::point)),
              0);
}

// Rays through the collision manager, as the lidars and their views cast
// them: on a fan from points over the whole floor, walls and arch.
TEST(SharedTrack, RaysHitWhatTheyHitOnAnAppsOwnTrack)
{
    std::unique_ptr<Cheadless_app> own = started_app(nullptr);
    std::unique_ptr<Cheadless_app> shared = started_app(cached_track(built_archive()));
    // The track's nodes placed, as after the first frame.
    own->step_at(0);
    shared->step_at(0);
    int hits = 0, rays = 0;
    for (float x = -200.f; x <= 9800.f; x += 400.f)
        for (float z = -9000.f; z <= 200.f; z += 400.f)
            for (int k = 0; k < 16; ++k)
                for (s32 mask : {track_layout::walls_mask, track_layout::arch_mask})
                {
                    const float angle = k * 0.3926991f;
                    const core::vector3df start(x, 25.f + (k % 3) * 30.f, z);
                    const core::line3df ray(
                        start, start + core::vector3df(std::cos(angle), 0.01f * (k % 5), std::sin(angle)) *
                                           track_layout::beam_length);
                    core::vector3df p1, p2;
                    core::triangle3df t1, t2;
                    scene::ISceneNode* n1 =
                        own->app->collision_manager->getSceneNodeAndCollisionPointFromRay(ray, p1, t1, mask);
                    scene::ISceneNode* n2 =
                        shared->app->collision_manager->getSceneNodeAndCollisionPointFromRay(ray, p2, t2,
                                                                                             mask);
                    ++rays;
                    ASSERT_EQ(n1 ? n1->getID() : -1, n2 ? n2->getID() : -1) << x << ", " << z << ", " << k;
                    if (!n1)
                        continue;
                    ++hits;
                    ASSERT_TRUE(same_bits(p1, p2)) << x << ", " << z << ", " << k;
                    ASSERT_TRUE(same_bits(t1, t2)) << x << ", " << z << ", " << k;
                }
    EXPECT_GT(hits, rays / 4);
}

// The basic autopilot's laps: every frame's pose and lidar readings.
TEST(SharedTrack, ADrivenRunReadsTheSameOnASharedTrack)
{
    std::unique_ptr<Cheadless_app> own = started_app(nullptr);
    std::unique_ptr<Cheadless_app> shared = started_app(cached_track(built_archive()));
    Cbasic_autopilot autopilot_own, autopilot_shared;
    own->app->set_autopilot(&autopilot_own);
    shared->app->set_autopilot(&autopilot_shared);
    for (Cheadless_app* h : {own.get(), shared.get()})
    {
        h->app->device->getTimer()->setTime(0);
        h->press(KEY_F3);
        h->press(KEY_F3, false);
    }
    for (u32 frame = 1; frame <= 1500; ++frame)
    {
        ASSERT_TRUE(own->step_at(frame * 16));
        ASSERT_TRUE(shared->step_at(frame * 16));
        const Capp& a = *own->app;
        const Capp& b = *shared->app;
        const float readings_a[] = {a.lidar_left->distance, a.lidar_right->distance, a.lidar_front->distance,
                                    a.lidar_top->distance, a.robot_animator->speed};
        const float readings_b[] = {b.lidar_left->distance, b.lidar_right->distance, b.lidar_front->distance,
                                    b.lidar_top->distance, b.robot_animator->speed};
        ASSERT_EQ(std::memcmp(readings_a, readings_b, sizeof readings_a), 0) << "frame " << frame;
        ASSERT_TRUE(same_bits(a.body_node->getAbsolutePosition(), b.body_node->getAbsolutePosition()))
            << "frame " << frame;
    }
    EXPECT_GE(own->app->lap_times.size(), 3u);
    EXPECT_EQ(own->app->lap_times.size(), shared->app->lap_times.size());
    // Nothing asked the shared buffers for writable arrays.
    const Cshared_mesh_buffer* buffer =
        dynamic_cast<const Cshared_mesh_buffer*>(shared->app->border_node->getMesh()->getMeshBuffer(0));
    ASSERT_TRUE(buffer);
    EXPECT_TRUE(buffer->reads_shared());
}

TEST(SharedMeshBuffer, AWritableAccessorCopiesTheSharedArrays)
{
    auto arrays = std::make_shared<Cshared_mesh_buffer::arrays>();
    arrays->vertices.resize(3);
    arrays->vertices[1].Pos.set(1.f, 2.f, 3.f);
    arrays->indices = {0, 1, 2};
    Cshared_mesh_buffer* buffer = new Cshared_mesh_buffer(arrays.get(), arrays);
    const scene::IMeshBuffer* reader = buffer;
    EXPECT_EQ(reader->getVertices(), arrays->vertices.data());
    buffer->getPosition(1).X = 7.f;
    EXPECT_FALSE(buffer->reads_shared());
    EXPECT_EQ(reader->getPosition(1).X, 7.f);
    EXPECT_EQ(arrays->vertices[1].Pos.X, 1.f);
    buffer->append(arrays->vertices.data(), 3, arrays->indices.data(), 3);
    EXPECT_EQ(reader->getIndexCount(), 6u);
    EXPECT_EQ(reader->getIndices()[5], 5u);
    EXPECT_EQ(arrays->indices.size(), 3u);
    buffer->drop();
}

TEST(TrackCache, SharesOnlyTheSameFileAndFreesTracksNobodyHolds)
{
    Ctemp_dir folder;
    Ctrack_cache cache;
    std::string error;
    const std::string bytes = read_file_bytes(built_archive());
    const std::string copy = folder.write("copy.pk3", bytes);
    std::shared_ptr<const Ctrack> original = cache.track(built_archive(), error);
    ASSERT_TRUE(original) << error;
    EXPECT_EQ(cache.track(built_archive(), error), original);
    // The same path, also spelled otherwise.
    const fs::path spelled = fs::path(built_archive()).parent_path() / "." / "sim.pk3";
    EXPECT_EQ(cache.track(spelled.string(), error), original);
    // The same bytes elsewhere, and other bytes at the same path, share nothing.
    std::shared_ptr<const Ctrack> copied = cache.track(copy, error);
    ASSERT_TRUE(copied) << error;
    EXPECT_NE(copied, original);
    std::string changed = bytes;
    changed[0x50] ^=
        1;  // a byte inside the first member's data or name: the archive check or the track sees it
    folder.write("copy.pk3", changed);
    std::shared_ptr<const Ctrack> rewritten = cache.track(copy, error);
    EXPECT_NE(rewritten, copied);
    EXPECT_EQ(cache.loads(), rewritten ? 3u : 2u);

    EXPECT_EQ(cache.live_tracks(), rewritten ? 3u : 2u);
    original.reset();
    rewritten.reset();
    EXPECT_EQ(cache.live_tracks(), 1u);
    copied.reset();
    EXPECT_EQ(cache.live_tracks(), 0u);
    std::shared_ptr<const Ctrack> again = cache.track(built_archive(), error);
    ASSERT_TRUE(again);
    EXPECT_EQ(cache.loads(), rewritten ? 4u : 3u);
}

TEST(TrackCache, RefusesWhatCannotBeMounted)
{
    Ctemp_dir folder;
    Ctrack_cache cache;
    std::string error;
    for (const std::string& path :
         {folder.path() + "/missing.pk3", folder.path(), folder.write("empty.pk3", ""),
          folder.write("text.pk3", "not an archive")})
    {
        EXPECT_FALSE(cache.track(path, error)) << path;
        EXPECT_FALSE(error.empty()) << path;
    }
    EXPECT_EQ(cache.loads(), 0u);
}

TEST(SharedTrack, AMissingMeshIsMissingOnTheSharedTrackToo)
{
    Ctemp_dir folder;
    std::vector<zip_part> parts = deflated_members(std::string(REDEZE_BUILD_DIR) + "/pk3");
    std::vector<zip_part> kept;
    for (const zip_part& part : parts)
        if (part.name != "arche.STL")
            kept.push_back(part);
    const std::string archive = folder.write("no_arch.pk3", build_zip_image(kept).bytes);
    std::shared_ptr<const Ctrack> track = cached_track(archive);
    ASSERT_TRUE(track);
    const std::size_t arch = 3;
    ASSERT_STREQ(track_pieces::all[arch].mesh_file, "arche.STL");
    EXPECT_FALSE(track->mesh_of(arch).loaded);
    EXPECT_EQ(track->index_of(arch), nullptr);
    std::unique_ptr<Cheadless_app> own = started_app(nullptr, archive);
    std::unique_ptr<Cheadless_app> shared = started_app(track, archive);
    EXPECT_EQ(shared->app->missing_track_meshes, own->app->missing_track_meshes);
    EXPECT_EQ(shared->app->missing_track_meshes, std::vector<std::string>{"arche.STL"});
    EXPECT_EQ(shared->app->lap_gate_node, nullptr);
}

TEST(SharedTrack, TheRedLineShowsItsOwnMeshWhenTheArchiveHoldsOne)
{
    // A strip across the start straight at x = 5000, in the red node's frame.
    Ctrack_design::oriented_box strip{{5000, -5000}, {1, 0}, {0, 1}, -25, 25, -800, 800, 0, 0};
    const track_layout::placement& red = track_layout::red_line;
    const std::vector<unsigned char> stl =
        Ctrack_mesh::cross_line(strip, 8).stl_bytes({red.x, red.y, red.z}, red.yaw_degrees, "red");
    Ctemp_dir folder;
    std::vector<zip_part> parts = deflated_members(std::string(REDEZE_BUILD_DIR) + "/pk3");
    parts.push_back(deflated_part("ligne rouge.STL", std::string(stl.begin(), stl.end())));
    const std::string archive = folder.write("own_red.pk3", build_zip_image(parts).bytes);

    const auto centre_x = [](scene::ISceneNode* node)
    {
        node->updateAbsolutePosition();
        return node->getTransformedBoundingBox().getCenter().X;
    };
    std::shared_ptr<const Ctrack> track = cached_track(archive);
    ASSERT_TRUE(track);
    for (const auto& app : {started_app(nullptr, archive), started_app(track, archive)})
    {
        EXPECT_TRUE(app->app->missing_track_meshes.empty());
        EXPECT_NEAR(centre_x(app->app->red_line_node), 5000, 1e-2);
        EXPECT_NEAR(centre_x(app->app->green_line_node), track_layout::green_line.x, 1e-2);
    }
    // Without one, the green line's mesh under the red node, 5900 mm on.
    for (const auto& app : {started_app(nullptr), started_app(cached_track(built_archive()))})
        EXPECT_NEAR(centre_x(app->app->red_line_node), track_layout::red_line.x, 1e-2);
}
}  // namespace
