#include "race/race_options.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
TEST(RaceOptions, CarOneKeepsTheSeedAndNoTwoCarsShareOne)
{
    for (irr::u32 seed : {0u, 1u, 7u, 4294967295u})
    {
        EXPECT_EQ(race_car_seed(seed, 1), seed);
        std::set<irr::u32> seeds;
        for (unsigned car = 1; car <= max_race_cars; ++car)
            seeds.insert(race_car_seed(seed, car));
        EXPECT_EQ(seeds.size(), max_race_cars) << seed;
    }
    EXPECT_EQ(race_car_seed(1, 2), 2654435770u);
    EXPECT_EQ(race_car_seed(1, 3), 1013904243u);  // 1 + 2 * 2654435769 - 2^32
}

TEST(RaceOptions, EachCarsFileIsNamedAfterCarOnes)
{
    struct named
    {
        const char* path;
        unsigned car;
        const char* file;
    };
    const named cases[] = {
        {"telemetry_file.csv", 1, "telemetry_file.csv"},
        {"telemetry_file.csv", 2, "telemetry_file.car2.csv"},
        {"out/trace.csv", 8, "out/trace.car8.csv"},
        {"out/trace", 3, "out/trace.car3"},
        {"out.d/trace", 2, "out.d/trace.car2"},
        {".hidden", 2, ".hidden.car2"},
        {"a.b.c", 2, "a.b.car2.c"},
        {"", 2, ""},
    };
    for (const named& c : cases)
        EXPECT_EQ(race_car_file(c.path, c.car), c.file) << c.path << " " << c.car;
}

TEST(RaceOptions, ContactModesByName)
{
    car_contact_mode mode = car_contact_mode::stop;
    EXPECT_TRUE(read_car_contact_mode("solid", mode));
    EXPECT_EQ(mode, car_contact_mode::solid);
    EXPECT_TRUE(read_car_contact_mode("ghost", mode));
    EXPECT_EQ(mode, car_contact_mode::ghost);
    EXPECT_FALSE(read_car_contact_mode("Solid", mode));
    EXPECT_FALSE(read_car_contact_mode("", mode));
    EXPECT_EQ(mode, car_contact_mode::ghost);
    EXPECT_STREQ(car_contact_mode_name(car_contact_mode::stop), "stop");
}
}  // namespace
