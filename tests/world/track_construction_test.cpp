/*
 * Starts the application without a display and checks the track pieces it has placed: their
 * transforms, ids, materials, selectors and how rays meet them. Tests of damaged content first
 * call archive_folder, which copies the generated members to a temporary folder with one left out
 * or replaced, and pass that path to Cheadless_app. After start() they read the node pointers of
 * Capp directly, and two of them also advance the simulation with step_at to see how it copes
 * without a piece.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "sim/Clidar_animator.h"
#include "tests/support/headless_app.h"

namespace fs = std::filesystem;
using namespace irr;

namespace
{
// An archive folder holding the generated members, optionally without one
// of them or with one replaced by other bytes.
std::string archive_folder(const Ctemp_dir& folder, const std::string& missing,
                           const std::string& replaced = std::string(),
                           const std::string& bytes = std::string())
{
    const fs::path source = fs::path(REDEZE_BUILD_DIR) / "pk3";
    const fs::path target = fs::path(folder.path()) / "pak";
    // The folder has to exist before the first copy or write into it.
    fs::create_directory(target);
    for (const fs::directory_entry& entry : fs::directory_iterator(source))
    {
        const std::string name = entry.path().filename().string();
        // Names are compared exactly, including case and spaces. A name that matches no member
        // changes nothing, and the copy is then complete.
        if (name == missing)
            continue;
        if (name == replaced)
        {
            // The path is relative to the temporary folder, so the bytes land in the same pak
            // folder as the copied members.
            folder.write("pak/" + name, bytes);
            continue;
        }
        fs::copy_file(entry.path(), target / name);
    }
    return target.string() + "/";
}

void start(Cheadless_app& headless)
{
    ASSERT_TRUE(headless.start_quietly());
}

// Returns a pointer into the texture's own name, valid only while the texture lives. A node
// without a texture gives an empty string.
const char* texture_name(scene::ISceneNode* node)
{
    video::ITexture* texture = node->getMaterial(0).getTexture(0);
    return texture ? texture->getName().getPath().c_str() : "";
}

void expect_piece(scene::ISceneNode* node, s32 id, const core::vector3df& position,
                  const core::vector3df& rotation, const std::string& texture)
{
    // Ends only this helper when the piece is absent; the calling test goes on with the next
    // piece.
    ASSERT_NE(node, nullptr);
    // Being a direct child of the root makes the relative position and rotation below the ones in
    // the world.
    EXPECT_EQ(node->getParent(), node->getSceneManager()->getRootSceneNode());
    EXPECT_EQ(node->getID(), id);
    EXPECT_EQ(node->getPosition(), position);
    EXPECT_EQ(node->getRotation(), rotation);
    EXPECT_EQ(node->getScale(), core::vector3df(1, 1, 1));
    // A mesh of several buffers has a material for each, and a flag set on the first alone would
    // leave the rest lit or without fog.
    for (u32 i = 0; i < node->getMaterialCount(); ++i)
    {
        const video::SMaterial& m = node->getMaterial(i);
        EXPECT_FALSE(m.Wireframe);
        EXPECT_FALSE(m.Lighting);
        EXPECT_TRUE(m.FogEnable);
    }
    // The stored name may include a folder, so the expected file name is searched for within it.
    const std::string name = texture_name(node);
    if (texture.empty())
        EXPECT_EQ(name, "");
    else
        EXPECT_NE(name.find(texture), std::string::npos) << name;
}

TEST(TrackConstruction, SevenPiecesWithTheirIdsSelectorsAndMaterials)
{
    Cheadless_app headless;
    start(headless);
    Capp& app = *headless.app;

    expect_piece(app.border_node, 1, {0, 10, 0}, {0, 0, 0}, "");
    expect_piece(app.black_line_node, 0, {425, 2.5f, -425}, {0, 0, 0}, "black.bmp");
    expect_piece(app.white_line_node, 0, {475, 2.5f, -475}, {0, 0, 0}, "white.bmp");
    expect_piece(app.lap_gate_node, 2, {2600, 20, -4410}, {0, 90, 0}, "");
    expect_piece(app.green_line_node, 0, {8500, 2, -4510}, {0, 90, 0}, "green.bmp");
    expect_piece(app.red_line_node, 0, {2600, 2, -4510}, {0, 90, 0}, "red.bmp");
    ASSERT_NE(app.floor_node, nullptr);
    // The engine's default id, meaning that none was assigned. It has all bits set and so matches
    // any non-zero mask.
    EXPECT_EQ(app.floor_node->getID(), -1);

    // The first seven children of the root, in construction order.
    const core::list<scene::ISceneNode*>& children = app.smgr->getRootSceneNode()->getChildren();
    scene::ISceneNode* const expected[] = {app.border_node,   app.black_line_node, app.white_line_node,
                                           app.lap_gate_node, app.green_line_node, app.red_line_node,
                                           app.floor_node};
    auto it = children.begin();
    for (scene::ISceneNode* node : expected)
    {
        ASSERT_NE(it, children.end());
        EXPECT_EQ(*it, node);
        // Only the border and the arch carry a selector; ray tests pass over the other five
        // whatever their ids are.
        EXPECT_EQ(node->getTriangleSelector() != nullptr,
                  node == app.border_node || node == app.lap_gate_node);
        ++it;
    }

    // One mesh, two textures.
    EXPECT_EQ(app.green_line_node->getMesh(), app.red_line_node->getMesh());
    EXPECT_STRNE(texture_name(app.green_line_node), texture_name(app.red_line_node));

    EXPECT_FALSE(app.floor_material.Wireframe);
    EXPECT_FALSE(app.floor_material.Lighting);
    EXPECT_TRUE(app.floor_material.FogEnable);
    ASSERT_NE(app.floor_material.getTexture(0), nullptr);
    EXPECT_NE(
        std::string(app.floor_material.getTexture(0)->getName().getPath().c_str()).find("beton cire 2.bmp"),
        std::string::npos);
    const video::SMaterial& floor = app.floor_node->getMaterial(0);
    // The node must use the very texture object held in floor_material, not another copy of the
    // image.
    EXPECT_EQ(floor.getTexture(0), app.floor_material.getTexture(0));
    EXPECT_TRUE(floor.FogEnable);
    EXPECT_FALSE(floor.Lighting);
}

TEST(TrackConstruction, MasksDecideWhatARayCanHit)
{
    Cheadless_app headless;
    start(headless);
    Capp& app = *headless.app;
    // No frame has been drawn yet, so the absolute transforms must be brought up to date by hand.
    // The root goes first because its children build on its transform.
    app.smgr->getRootSceneNode()->updateAbsolutePosition();
    for (scene::ISceneNode* node : app.smgr->getRootSceneNode()->getChildren())
        node->updateAbsolutePosition();

    auto cast = [&](core::vector3df from, core::vector3df to, s32 mask, core::vector3df* point = nullptr)
    {
        core::vector3df hit;
        core::triangle3df triangle;
        const scene::ISceneNode* node = app.collision_manager->getSceneNodeAndCollisionPointFromRay(
            core::line3df(from, to), hit, triangle, mask, nullptr, false);
        if (point)
            *point = hit;
        return node;
    };

    // Along the straight's centre line at beam height, through the arch.
    const core::aabbox3df arch = app.lap_gate_node->getTransformedBoundingBox();
    // 20 below the top of the arch, so the ray strikes the beam and does not pass through the
    // opening.
    const f32 beam_y = arch.MaxEdge.Y - 20.f;
    EXPECT_EQ(cast({4000, beam_y, -5000}, {1000, beam_y, -5000}, 2), app.lap_gate_node);
    EXPECT_NE(cast({4000, beam_y, -5000}, {1000, beam_y, -5000}, 1), app.lap_gate_node)
        << "the border's mask does not see the arch";
    // Across the corridor at wall height: the border, not for mask 2.
    EXPECT_EQ(cast({5000, 60, -5000}, {5000, 60, -2000}, 1), app.border_node);
    // The border's id 1 and mask 2 have no bit in common, so the wall on this side goes unseen.
    EXPECT_EQ(cast({5000, 60, -5000}, {5000, 60, -5900}, 2), nullptr);
    // Straight down onto the painted lines and the floor: never hit.
    for (s32 mask : {1, 2, -1})
    {
        // Mask -1 does match the floor's id, and there it is the lack of a selector that prevents
        // a hit.
        EXPECT_EQ(cast({8500, 500, -5000}, {8500, -500, -5000}, mask), nullptr) << mask;
        // Starts at height 5 and not 500 because the arch stands at this x too and would answer to
        // mask 2.
        EXPECT_EQ(cast({2600, 5, -5000}, {2600, -5, -5000}, mask), nullptr) << mask;
    }
}

TEST(TrackConstruction, MissingMeshLeavesOnlyThatPieceOut)
{
    // Declared before the application so that it is destroyed after it, and the folder outlasts
    // its user.
    Ctemp_dir pak;
    Cheadless_app headless(archive_folder(pak, "ligne noire v2.STL"));
    start(headless);
    Capp& app = *headless.app;
    EXPECT_EQ(app.black_line_node, nullptr);
    // The pieces built after the missing one keep their own ids, places and textures, so a failed
    // load does not shift or stop the rest.
    expect_piece(app.white_line_node, 0, {475, 2.5f, -475}, {0, 0, 0}, "white.bmp");
    expect_piece(app.lap_gate_node, 2, {2600, 20, -4410}, {0, 90, 0}, "");
    expect_piece(app.red_line_node, 0, {2600, 2, -4510}, {0, 90, 0}, "red.bmp");
    EXPECT_NE(app.floor_node, nullptr);
}

TEST(TrackConstruction, MissingBorderStillPlacesTheLines)
{
    Ctemp_dir pak;
    Cheadless_app headless(archive_folder(pak, "bordure v2.STL"));
    start(headless);
    Capp& app = *headless.app;
    EXPECT_EQ(app.border_node, nullptr);
    expect_piece(app.black_line_node, 0, {425, 2.5f, -425}, {0, 0, 0}, "black.bmp");
    expect_piece(app.white_line_node, 0, {475, 2.5f, -475}, {0, 0, 0}, "white.bmp");
    // The side lidars see nothing then.
    for (u32 t = 16; t <= 64; t += 16)
        ASSERT_TRUE(headless.step_at(t));
    // Zero here stands for no hit, not for a wall at no distance: the border is the only piece
    // with id 1 and a selector. The four steps up to t = 64 let the lidar run before it is read.
    EXPECT_EQ(app.lidar_left->distance, 0.f);
}

TEST(TrackConstruction, TruncatedArchIsAbsentNotMangledAndNoLapIsTimed)
{
    // A binary STL claiming 100 triangles with the records of only one:
    // the engine's own STL reader would turn it into a mesh; the track must not.
    std::string bytes(80, ' ');
    // 100 records would need 84 + 5000 = 5084 bytes, while the file ends at 134. The one record is
    // complete, so it is the count that gives the file away.
    const u32 count = 100;
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    bytes.append(50, '\0');
    Ctemp_dir pak;
    Cheadless_app headless(archive_folder(pak, "", "arche.STL", bytes));
    start(headless);
    Capp& app = *headless.app;
    EXPECT_EQ(app.lap_gate_node, nullptr);
    // Nothing may be cached under this name either, which shows that no other loader accepted the
    // file after the first refusal.
    EXPECT_EQ(app.smgr->getMeshCache()->getMeshByName("arche.STL"), nullptr);
    EXPECT_NE(app.border_node, nullptr);
    for (u32 t = 16; t <= 3200; t += 16)
        ASSERT_TRUE(headless.step_at(t));
    // Still set after 200 steps, up to t = 3200: without the arch no crossing has been registered,
    // and the run has kept going.
    EXPECT_TRUE(app.first_crossing);
}
}  // namespace
