#include "window/video_progress.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<unsigned> reported(std::uint64_t count)
{
    std::vector<unsigned> percents;
    for (std::uint64_t written = 1; written <= count; ++written)
        if (const unsigned percent = video_progress_percent(written, count))
            percents.push_back(percent);
    return percents;
}

TEST(VideoProgress, EachTenthOnceAndNotTheLastFrame)
{
    const std::vector<unsigned> tenths{10, 20, 30, 40, 50, 60, 70, 80, 90};
    // Counts that tenths divide and that they do not; scripts/video's 20 s at 60 fps.
    for (std::uint64_t count : {10ull, 100ull, 1201ull, 1000003ull})
        EXPECT_EQ(reported(count), tenths) << count << " frames";
}

TEST(VideoProgress, ShortVideosReportTheTenthsTheyReach)
{
    EXPECT_EQ(reported(1), std::vector<unsigned>{});
    EXPECT_EQ(reported(2), std::vector<unsigned>{50});
    EXPECT_EQ(reported(3), (std::vector<unsigned>{30, 60}));
    EXPECT_EQ(video_progress_percent(0, 10), 0u);
    EXPECT_EQ(video_progress_percent(11, 10), 0u);
}

TEST(VideoProgress, TheLineSaysHowFar)
{
    EXPECT_EQ(video_progress_line(30, 361, 1201), "video: 30 % (361 of 1201 frames)");
    EXPECT_EQ(video_progress_percent(361, 1201), 30u);
}
}  // namespace
