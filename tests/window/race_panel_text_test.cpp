#include "window/race_panel_text.h"

#include <gtest/gtest.h>

namespace
{
TEST(RacePanelText, PositionCarLapsAndTheLatestLap)
{
    EXPECT_EQ(race_panel_row(1, 2, 3, 4.512f, true), irr::core::stringw(L"> 1  car 2  lap 3  4.51s"));
    EXPECT_EQ(race_panel_row(2, 1, 2, 4.48f, false), irr::core::stringw(L"  2  car 1  lap 2  4.48s"));
    EXPECT_EQ(race_panel_row(8, 8, 0, 0.f, false), irr::core::stringw(L"  8  car 8  lap 0  ---s"));
}
}  // namespace
