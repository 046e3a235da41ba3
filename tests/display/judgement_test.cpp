#include <gtest/gtest.h>

#include "app/Capp.h"
#include "tests/support/headless_app.h"

using namespace irr;

namespace
{
TEST(Judgement, WallWhileTouchingAndInvalidBesideItsRow)
{
    Cheadless_app headless;
    ASSERT_TRUE(headless.start_quietly());
    Capp& app = *headless.app;
    EXPECT_EQ(app.wall_text, nullptr);  // nothing of it in a run that does not judge

    const bool none[1] = {true};
    app.show_judgement(false, none, 0);
    ASSERT_NE(app.wall_text, nullptr);
    EXPECT_FALSE(app.wall_text->isVisible());
    EXPECT_EQ(core::stringw(app.wall_text->getText()), L"WALL");
    EXPECT_EQ(app.wall_text->getOverrideColor(), video::SColor(0xFFFF0000));
    // Under the best row, marks right of the time column, row by row.
    EXPECT_EQ(app.wall_text->getRelativePosition(), core::recti(10, 154, 110, 190));
    EXPECT_EQ(app.lap_mark_texts[2]->getRelativePosition(), core::recti(210, 82, 310, 118));

    app.show_judgement(true, none, 0);
    EXPECT_TRUE(app.wall_text->isVisible());

    const bool newest_invalid[2] = {false, true};
    app.show_judgement(false, newest_invalid, 2);
    EXPECT_FALSE(app.wall_text->isVisible());
    EXPECT_EQ(core::stringw(app.lap_mark_texts[0]->getText()), L"invalid");
    EXPECT_EQ(core::stringw(app.lap_mark_texts[1]->getText()), L"");
    EXPECT_EQ(core::stringw(app.lap_mark_texts[2]->getText()), L"");

    // A new lap moves the marks down with their laps.
    const bool next[3] = {true, false, true};
    app.show_judgement(false, next, 3);
    EXPECT_EQ(core::stringw(app.lap_mark_texts[0]->getText()), L"");
    EXPECT_EQ(core::stringw(app.lap_mark_texts[1]->getText()), L"invalid");
}
}  // namespace
