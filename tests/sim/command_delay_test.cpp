#include "sim/Ccommand_delay.h"

#include <gtest/gtest.h>

#include <irrlicht.h>

#include <vector>

#include "sim/Crobot_animator.h"
#include "tests/support/null_engine.h"

namespace
{
using irr::f32;
using irr::u32;

TEST(CommandDelay, CommandsComeOutTheGivenNumberOfFramesLater)
{
    for (u32 frames : {0u, 1u, 3u})
    {
        Ccommand_delay delay(frames);
        EXPECT_EQ(delay.frames(), frames);
        for (u32 k = 0; k < 10; ++k)
        {
            const Ccommand_delay::commands out =
                delay.push({static_cast<f32>(k + 1), -static_cast<f32>(k + 1)});
            const f32 expected = k >= frames ? static_cast<f32>(k + 1 - frames) : 0.f;
            EXPECT_EQ(out.throttle, expected) << frames << " frames, push " << k;
            EXPECT_EQ(out.steering, -expected) << frames << " frames, push " << k;
        }
    }
}

TEST(CommandDelay, ClearEmptiesTheLineAndPendingRestoresIt)
{
    Ccommand_delay delay(3);
    for (f32 c : {1.f, 2.f, 3.f, 4.f})
        delay.push({c, c});
    const std::vector<Ccommand_delay::commands> pending = delay.pending();
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[0].throttle, 2.f);  // next out
    EXPECT_EQ(pending[2].throttle, 4.f);

    Ccommand_delay copy(3);
    copy.restore(pending);
    for (f32 c : {5.f, 6.f, 7.f})
        EXPECT_EQ(copy.push({c, c}).throttle, delay.push({c, c}).throttle);

    delay.clear();
    EXPECT_EQ(delay.frames(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(delay.push({9.f, 9.f}).throttle, 0.f);
    EXPECT_EQ(delay.push({9.f, 9.f}).throttle, 9.f);
}

// The car's response to a step of throttle and steering, speed and heading
// per frame, from the animator on a node of the null driver's scene.
std::vector<irr::core::vector2df> response(bool varied, u32 delay_frames)
{
    ref<irr::IrrlichtDevice> device(quiet_null_device(irr::ELL_WARNING));
    irr::scene::ISceneNode* node = device->getSceneManager()->addEmptySceneNode();
    Crobot_animator* robot = new Crobot_animator();
    node->addAnimator(robot);
    robot->varied = varied;
    robot->delay = Ccommand_delay(delay_frames);
    std::vector<irr::core::vector2df> out;
    for (u32 k = 1; k <= 80; ++k)
    {
        // Commands as the frame step smooths them, from frame 5 on.
        robot->throttle = k >= 5 ? 1.f - 1.f / static_cast<f32>(k) : 0.f;
        robot->steering = k >= 5 ? 0.5f : 0.f;
        robot->animateNode(node, 16 * k);
        out.push_back({robot->speed, node->getRotation().Y});
    }
    robot->drop();
    return out;
}

TEST(CommandDelay, ADelayOfKFramesShiftsTheCarsResponseByKFrames)
{
    const std::vector<irr::core::vector2df> model = response(false, 0);
    EXPECT_EQ(response(true, 0), model);
    for (u32 k : {1u, 2u, 5u})
    {
        const std::vector<irr::core::vector2df> delayed = response(true, k);
        for (std::size_t i = 0; i < k; ++i)
            EXPECT_EQ(delayed[i], irr::core::vector2df(0.f, 0.f)) << k << " frames, frame " << i;
        for (std::size_t i = k; i < model.size(); ++i)
            EXPECT_EQ(delayed[i], model[i - k]) << k << " frames, frame " << i;
    }
}
}  // namespace
