#include "race/race_grid.h"

#include <gtest/gtest.h>

#include <cmath>

#include "options/track_lookup.h"
#include "race/race_options.h"
#include "session/Csession.h"

using track_layout::car_pose;

namespace
{
TEST(RaceGrid, EightCarsFitOnEveryTrack)
{
    const std::string folder = std::string(REDEZE_BUILD_DIR) + "/tracks";
    const std::vector<std::string> names = track_names(folder);
    ASSERT_GE(names.size(), 4u);
    for (const std::string& name : names)
    {
        session_options options;
        options.archive = folder + "/" + name + ".pk3";
        options.telemetry.clear();
        options.console = false;
        Csession session(options);
        ASSERT_TRUE(session.start()) << name << ": " << session.error();
        const std::shared_ptr<const Ccentre_line>& line = session.centre_line();
        ASSERT_TRUE(line) << name;
        const std::vector<car_pose> grid =
            race_grid::poses(track_layout::start_pose, max_race_cars, line.get());
        ASSERT_EQ(grid.size(), max_race_cars);
        std::string error;
        EXPECT_TRUE(race_grid::fits(grid, session.judged_walls(), line.get(), error))
            << name << ": " << error;
        // Car 1 where a car alone starts; the others behind it along the
        // line, alternately right and left of it, facing along it (within a
        // few centimetres where the line bends: a place off the line projects
        // back onto a neighbouring segment of the polyline).
        EXPECT_EQ(grid[0].x, track_layout::start_x);
        EXPECT_EQ(grid[0].z, track_layout::start_z);
        EXPECT_EQ(grid[0].heading_degrees, 0.f);
        const double start = line->project(grid[0].x, grid[0].z).progress;
        for (unsigned n = 2; n <= max_race_cars; ++n)
        {
            const Ccentre_line::projection at = line->project(grid[n - 1].x, grid[n - 1].z);
            double behind = std::fmod(start - at.progress + line->length(), line->length());
            EXPECT_NEAR(behind, (n - 1) * race_grid::spacing_mm, 20) << name << " car " << n;
            EXPECT_NEAR(at.offset, n % 2 == 0 ? race_grid::offset_mm : -race_grid::offset_mm, 20)
                << name << " car " << n;
        }
    }
}

TEST(RaceGrid, WithoutACentreLineTheGridRunsStraightBack)
{
    const std::vector<car_pose> grid = race_grid::poses({1000, -2000, 0}, 4, nullptr);
    ASSERT_EQ(grid.size(), 4u);
    // Facing -X: behind is +X, the right +Z.
    EXPECT_NEAR(grid[1].x, 1400, 1e-3);
    EXPECT_NEAR(grid[1].z, -1700, 1e-3);
    EXPECT_NEAR(grid[2].x, 1800, 1e-3);
    EXPECT_NEAR(grid[2].z, -2300, 1e-3);
    EXPECT_NEAR(grid[3].x, 2200, 1e-3);
    for (const car_pose& pose : grid)
        EXPECT_NEAR(pose.heading_degrees, 0, 1e-4);
}

TEST(RaceGrid, AGridThatDoesNotFitIsRefusedNamingTheCar)
{
    const std::vector<car_pose> grid = race_grid::poses(track_layout::start_pose, 3, nullptr);
    // A wall across the straight behind car 2 (x = 9000 +- 124).
    const Cwall_contact wall(
        std::vector<Cwall_contact::triangle>{{{9100, -6000}, {9110, -6000}, {9100, -4000}}});
    std::string error;
    EXPECT_FALSE(race_grid::fits(grid, wall, nullptr, error));
    EXPECT_EQ(error,
              "the grid does not fit the track: car 2's place on the grid (9000, -4700) mm touches a wall");
    EXPECT_TRUE(race_grid::fits({grid[0]}, wall, nullptr, error));
    EXPECT_FALSE(
        race_grid::fits({grid[0], {grid[0].x + 200, grid[0].z, 0}}, Cwall_contact(), nullptr, error));
    EXPECT_EQ(error,
              "the grid does not fit the track: car 2's place on the grid (8800, -5000) mm overlaps car 1");
}
TEST(RaceGrid, ACarBeyondTheWallOfANarrowCorridorIsRefused)
{
    // A 380 mm corridor along the start straight (walls at z = -4810 and
    // -5190): car 1 fits; car 2's place 300 mm to the right (z -4790 to
    // -4610) and car 3's to the left touch no wall, but lie beyond them.
    const std::vector<car_pose> grid = race_grid::poses(track_layout::start_pose, 3, nullptr);
    const Cwall_contact corridor(std::vector<Cwall_contact::triangle>{
        {{7000, -4810}, {10000, -4810}, {10000, -4805}}, {{7000, -5190}, {10000, -5190}, {10000, -5195}}});
    std::string error;
    EXPECT_TRUE(race_grid::fits({grid[0]}, corridor, nullptr, error)) << error;
    EXPECT_FALSE(race_grid::fits(grid, corridor, nullptr, error));
    EXPECT_EQ(error,
              "the grid does not fit the track: car 2's place on the grid (9000, -4700) mm lies beyond a "
              "wall, outside the corridor");
    EXPECT_FALSE(race_grid::fits({grid[0], grid[2]}, corridor, nullptr, error));
    EXPECT_EQ(error,
              "the grid does not fit the track: car 2's place on the grid (9400, -5300) mm lies beyond a "
              "wall, outside the corridor");
    // The same places in the open: they fit.
    EXPECT_TRUE(race_grid::fits(grid, Cwall_contact(), nullptr, error)) << error;
}

TEST(RaceGrid, APlaceMovedOntoItsLine)
{
    // Without a centre line: onto car 1's heading line, the heading kept.
    const car_pose first{1000, -2000, 0};
    const car_pose moved = race_grid::on_line({1400, -1700, 0}, first, nullptr);
    EXPECT_NEAR(moved.x, 1400, 1e-3);
    EXPECT_NEAR(moved.z, -2000, 1e-3);
    const car_pose turned = race_grid::on_line({0, 300, 90}, {0, 0, 90}, nullptr);
    EXPECT_NEAR(turned.x, 0, 1e-3);
    EXPECT_NEAR(turned.z, 300, 1e-3);
    const car_pose across = race_grid::on_line({300, 500, 90}, {0, 0, 90}, nullptr);
    EXPECT_NEAR(across.x, 0, 1e-3);
    EXPECT_NEAR(across.z, 500, 1e-3);
    EXPECT_EQ(across.heading_degrees, 90.f);
}
}  // namespace
