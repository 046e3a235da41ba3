#include <vector>

#include <gtest/gtest.h>

#include "app/Capp.h"
#include "display/lidar_view_text.h"
#include "tests/support/null_engine.h"

using namespace irr;

namespace
{
// A Capp on a null device with a lidar box at the origin looking along +X
// and a 100 mm cube whose near face stands 1234.9 mm ahead. The cube has
// ID 1, like the border; only nodes with a triangle selector are seen.
class LidarView : public testing::Test
{
protected:
    LidarView() : app(null_options()), font(new recording_font)
    {
        app.device = quiet_null_device();
        app.driver = app.device->getVideoDriver();
        app.smgr = app.device->getSceneManager();
        app.collision_manager = app.smgr->getSceneCollisionManager();
        app.font_small = font;

        sensor = app.smgr->addEmptySceneNode();
        scene::IMeshSceneNode* wall =
            app.smgr->addCubeSceneNode(100.f, nullptr, 1, core::vector3df(1284.9f, 0.f, 0.f));
        scene::ITriangleSelector* selector = app.smgr->createTriangleSelector(wall->getMesh(), wall);
        wall->setTriangleSelector(selector);
        selector->drop();
        // What drawAll would do first: bring the absolute poses up to date.
        app.smgr->getRootSceneNode()->OnAnimate(0);
    }

    ~LidarView() override
    {
        app.font_small = nullptr;
        font->drop();
    }

    Capp app;
    recording_font* font;
    scene::ISceneNode* sensor;
};
}  // namespace

TEST(LidarViewText, LabelColonAndWholeCentimetres)
{
    const struct
    {
        const wchar_t* label;
        bool hit;
        f32 range_mm;
        const wchar_t* text;
    } cases[] = {
        {L"Left", true, 1530.f, L"Left:153"},
        {L"Front", true, 1234.9f, L"Front:123"},  // truncated, not rounded
        {L"Right", true, 9.99f, L"Right:0"},
        {L"Right", true, 6000.f, L"Right:600"},
        {L"Top", false, 0.f, L"Top:0"},
        {L"Top", false, 1500.f, L"Top:0"},  // a miss shows 0 whatever the range
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(core::stringc(c.text).c_str());
        EXPECT_EQ(core::stringw(c.text), lidar_view_text(c.label, c.hit, c.range_mm));
    }
}

TEST_F(LidarView, ShowsTheGeometricRangeOfAMatchingNode)
{
    app.draw_lidar_view(sensor, 1, 30, L"Right");
    ASSERT_EQ(1u, font->calls.size());
    const recording_font::call& call = font->calls[0];
    EXPECT_EQ(core::stringw(L"Right:123"), call.text);
    EXPECT_EQ(core::recti(10, 230, 200, 250), call.position);
    EXPECT_EQ(video::SColor(0xFFFF0000), call.colour);
    EXPECT_FALSE(call.hcenter);
    EXPECT_FALSE(call.vcenter);
    EXPECT_EQ(nullptr, call.clip);
}

TEST_F(LidarView, IgnoresNodesOutsideTheMaskAndBeyondTheBeam)
{
    app.draw_lidar_view(sensor, 2, 90, L"Top");

    // Turned away from the cube, towards nothing.
    sensor->setRotation(core::vector3df(0.f, 180.f, 0.f));
    app.smgr->getRootSceneNode()->OnAnimate(0);
    app.draw_lidar_view(sensor, 1, 0, L"Left");

    // Facing it again, but 6000 mm is not enough to reach it.
    sensor->setRotation(core::vector3df(0.f, 0.f, 0.f));
    sensor->setPosition(core::vector3df(-4800.f, 0.f, 0.f));
    app.smgr->getRootSceneNode()->OnAnimate(0);
    app.draw_lidar_view(sensor, 1, 60, L"Front");

    ASSERT_EQ(3u, font->calls.size());
    EXPECT_EQ(core::stringw(L"Top:0"), font->calls[0].text);
    EXPECT_EQ(core::recti(10, 290, 200, 310), font->calls[0].position);
    EXPECT_EQ(core::stringw(L"Left:0"), font->calls[1].text);
    EXPECT_EQ(core::stringw(L"Front:0"), font->calls[2].text);
}

TEST_F(LidarView, DrawsWithoutAFont)
{
    app.font_small = nullptr;
    app.draw_lidar_view(sensor, 1, 0, L"Left");
    EXPECT_TRUE(font->calls.empty());
}
