#include "session/trace_line.h"

#include <gtest/gtest.h>

namespace
{
TEST(TraceLine, HeaderFixedDecimalsAndTheJudgement)
{
    EXPECT_EQ(
        trace_header(),
        "time_ms,x_mm,z_mm,heading_deg,speed_mm_s,left_mm,right_mm,front_mm,top_mm,progress_mm,lateral_mm,"
        "lap,contact\n");
    trace_sample s{4294967295u, 8600.f,   -5000.25f, -90.5f,   6500.f, 969.5f, -12.f,
                   0.f,         480.125f, true,      12345.25, -0.04,  3,      true};
    EXPECT_EQ(
        trace_line(s),
        "4294967295,8600.000,-5000.250,-90.5000,6500.000,969.500,-12.000,0.000,480.125,12345.2,-0.0,3,1\n");
    s.has_centre_line = false;
    s.contact = false;
    s.laps = 0;
    EXPECT_EQ(trace_line(s),
              "4294967295,8600.000,-5000.250,-90.5000,6500.000,969.500,-12.000,0.000,480.125,,,0,0\n");
}
}  // namespace
