// A track piece's rays without the scene (world/Cray_target.h) against the
// engine's own scene collision manager on the same track: the same hit or
// miss and the same point, bit for bit, for random rays of every kind:
// inside the track and across its edges, level, steep and vertical, long
// and short, on the border (the lidars' walls) and the arch; and rays with
// an end a few millimetres either side of a face of the node's box, or
// both ends beyond one face by about the margin of the box tests that
// stand in for the engine's.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "app/Capp.h"
#include "session/Ctrack_cache.h"
#include "tests/support/Creference_session.h"
#include "tests/support/headless_app.h"
#include "world/Ctrack.h"
#include "world/track_layout.h"

using namespace irr;

namespace
{
bool same_bits(const core::vector3df& a, const core::vector3df& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(RayTarget, AnswersAsTheEnginesCollisionManagerOnEveryTrack)
{
    const std::string tracks = std::string(REDEZE_BUILD_DIR) + "/tracks/";
    for (const std::string& archive : {built_archive(), tracks + "technical.pk3", tracks + "narrows.pk3"})
    {
        SCOPED_TRACE(archive);
        session_options options;
        options.archive = archive;
        options.console = false;
        options.driver = session_driver::caller;
        Creference_session scene(options);
        ASSERT_TRUE(scene.start()) << scene.error();
        ASSERT_TRUE(scene.step());  // the track's nodes placed as a frame leaves them
        scene::ISceneCollisionManager* engine = scene.app().smgr->getSceneCollisionManager();
        std::string error;
        const std::shared_ptr<const Ctrack> track = Ctrack_cache::process().track(archive, error);
        ASSERT_TRUE(track) << error;

        const struct
        {
            std::size_t piece;
            s32 mask;
        } targets[] = {{track_pieces::border, track_layout::walls_mask},
                       {track_pieces::arch, track_layout::arch_mask}};
        std::mt19937 random(7);
        for (const auto& t : targets)
        {
            const Cray_target* target = track->ray_target(t.piece);
            ASSERT_TRUE(target);
            core::aabbox3df box = target->box();
            target->transformation().transformBoxEx(box);
            const core::vector3df low = box.MinEdge - core::vector3df(500.f, 50.f, 500.f);
            const core::vector3df high = box.MaxEdge + core::vector3df(500.f, 50.f, 500.f);
            std::uniform_real_distribution<f32> unit(0.f, 1.f);
            auto somewhere = [&]
            {
                return core::vector3df(low.X + (high.X - low.X) * unit(random),
                                       low.Y + (high.Y - low.Y) * unit(random),
                                       low.Z + (high.Z - low.Z) * unit(random));
            };
            // A point of the node's box (object frame) moved off the face
            // across axis by offset mm (> 0 outwards), in the world frame.
            const core::aabbox3df& node_box = target->box();
            auto off_face = [&](int axis, bool high, f32 offset)
            {
                core::vector3df p(
                    node_box.MinEdge.X + (node_box.MaxEdge.X - node_box.MinEdge.X) * unit(random),
                    node_box.MinEdge.Y + (node_box.MaxEdge.Y - node_box.MinEdge.Y) * unit(random),
                    node_box.MinEdge.Z + (node_box.MaxEdge.Z - node_box.MinEdge.Z) * unit(random));
                f32* c[3] = {&p.X, &p.Y, &p.Z};
                const f32* low_edge[3] = {&node_box.MinEdge.X, &node_box.MinEdge.Y, &node_box.MinEdge.Z};
                const f32* high_edge[3] = {&node_box.MaxEdge.X, &node_box.MaxEdge.Y, &node_box.MaxEdge.Z};
                *c[axis] = high ? *high_edge[axis] + offset : *low_edge[axis] - offset;
                target->transformation().transformVect(p);
                return p;
            };
            u32 hits = 0;
            for (int i = 0; i < 30000; ++i)
            {
                core::vector3df start = somewhere();
                core::vector3df end;
                const int axis = static_cast<int>(random() % 3);
                const bool high = random() % 2;
                switch (i % 6)
                {
                case 4:  // an end just inside or outside a face, the other anywhere
                    start = off_face(axis, high, 8.f * (unit(random) - 0.5f));
                    end = somewhere();
                    break;
                case 5:  // both ends near one face, mostly beyond it
                    start = off_face(axis, high, 4.f * unit(random) - 0.5f);
                    end = off_face(axis, high, 4.f * unit(random) - 0.5f);
                    break;
                case 0:  // anywhere
                    end = somewhere();
                    break;
                case 1:  // level, as the lidars' beams
                    end = start + core::vector3df(6000.f * (unit(random) - 0.5f), 0.f,
                                                  6000.f * (unit(random) - 0.5f));
                    break;
                case 2:  // vertical
                    end = start + core::vector3df(0.f, 400.f * (unit(random) - 0.5f), 0.f);
                    break;
                default:  // short
                    end = start + core::vector3df(50.f * (unit(random) - 0.5f), 5.f * (unit(random) - 0.5f),
                                                  50.f * (unit(random) - 0.5f));
                    break;
                }
                const core::line3df ray(start, end);
                core::vector3df engine_point, plain_point;
                core::triangle3df triangle;
                const scene::ISceneNode* node = engine->getSceneNodeAndCollisionPointFromRay(
                    ray, engine_point, triangle, t.mask, nullptr, false);
                const bool hit = target->nearest_hit(ray, plain_point);
                ASSERT_EQ(hit, node != nullptr) << "ray " << i;
                if (hit)
                {
                    ++hits;
                    ASSERT_TRUE(same_bits(engine_point, plain_point)) << "ray " << i;
                }
            }
            EXPECT_GT(hits, 100u) << "piece " << t.piece;

            // Rays with a coordinate not finite, at either end: the box
            // tests that stand in for the engine's, and the border's inverse
            // taken as a translation, leave these to the engine's arithmetic.
            const f32 odd[] = {std::numeric_limits<f32>::quiet_NaN(), std::numeric_limits<f32>::infinity(),
                               -std::numeric_limits<f32>::infinity()};
            for (int i = 0; i < 60; ++i)
            {
                core::vector3df start = somewhere(), end = somewhere();
                core::vector3df& changed = i % 2 ? start : end;
                f32* c[3] = {&changed.X, &changed.Y, &changed.Z};
                *c[i / 2 % 3] = odd[i / 6 % 3];
                const core::line3df ray(start, end);
                core::vector3df engine_point, plain_point;
                core::triangle3df triangle;
                const scene::ISceneNode* node = engine->getSceneNodeAndCollisionPointFromRay(
                    ray, engine_point, triangle, t.mask, nullptr, false);
                const bool hit = target->nearest_hit(ray, plain_point);
                ASSERT_EQ(hit, node != nullptr) << "odd ray " << i;
                if (hit)
                {
                    ASSERT_TRUE(same_bits(engine_point, plain_point)) << "odd ray " << i;
                }
                bool hits_at_once[1];
                core::vector3df points_at_once[1];
                target->nearest_hits(&ray, 1, hits_at_once, points_at_once);
                ASSERT_EQ(hits_at_once[0], hit) << "odd ray " << i;
                if (hit)
                {
                    ASSERT_TRUE(same_bits(points_at_once[0], plain_point)) << "odd ray " << i;
                }
            }
        }
    }
}
}  // namespace
