#include <gtest/gtest.h>

#include <string>

#include "archive/Carchive_contents.h"
#include "env/Cepisode_tracks.h"
#include "env/generated_archive.h"
#include "session/Ctrack_cache.h"
#include "tests/support/vehicle_sizes.h"

namespace
{
const std::string sim_pk3 = std::string(REDEZE_BUILD_DIR) + "/sim.pk3";

std::string centre_line(const generated_archive& archive)
{
    const Carchive_contents::member* m = archive.members->find("centre_line.txt");
    return m ? std::string(m->bytes.begin(), m->bytes.end()) : std::string();
}

TEST(GeneratedArchive, ACarsSizeGivesItsTrackUnderANameOfItsOwn)
{
    generated_archive model, same, racer;
    std::string error;
    ASSERT_TRUE(make_generated_archive(7, track_difficulty::easy, sim_pk3, model, error)) << error;
    ASSERT_TRUE(
        make_generated_archive(7, track_difficulty::easy, model_car_size, "model-car", sim_pk3, same, error))
        << error;
    EXPECT_EQ(same.name, "(generated)/random-easy-7.pk3");
    EXPECT_EQ(same.name, model.name);
    EXPECT_EQ(centre_line(same), centre_line(model));

    const sized_vehicle& v = builtin_vehicle_sizes()[1];
    ASSERT_TRUE(make_generated_archive(7, track_difficulty::easy, v.size, v.name, sim_pk3, racer, error))
        << error;
    EXPECT_EQ(racer.name, "(generated)/random-easy-7-racer-1-10.pk3");
    EXPECT_NE(centre_line(racer), centre_line(model));
    EXPECT_EQ(Ctrack_cache::process().made_members(racer.name), racer.members);
    EXPECT_EQ(Ctrack_cache::process().made_members(model.name), same.members) << "the later of the two";
}

TEST(GeneratedArchive, ACarTheGeneratorCannotFitIsRefusedInOneLine)
{
    generated_archive out;
    std::string error;
    EXPECT_FALSE(make_generated_archive(7, track_difficulty::hard, {248, 400, 550, 1080, 61}, "wide", sim_pk3,
                                        out, error));
    EXPECT_EQ(
        error.rfind("no track can be generated for the vehicle 'wide': its generated tracks would be 2.22 "
                    "times as large as model-car's",
                    0),
        0u)
        << error;
    EXPECT_FALSE(out.members);
    EXPECT_FALSE(Ctrack_cache::process().made_members("(generated)/random-hard-7-wide.pk3"));
}

TEST(GeneratedArchive, EpisodeTracksAreSizedForTheirCar)
{
    const sized_vehicle& v = builtin_vehicle_sizes()[2];
    generated_archive first;
    std::string error;
    ASSERT_TRUE(make_generated_archive(3, track_difficulty::medium, v.size, v.name, sim_pk3, first, error))
        << error;
    Cepisode_tracks tracks(track_difficulty::medium, sim_pk3, 3, first, v.size, v.name);
    std::string archive;
    ASSERT_TRUE(tracks.next(archive, error)) << error;
    EXPECT_EQ(archive, "(generated)/random-medium-3-compact-1-16.pk3");
    ASSERT_TRUE(tracks.next(archive, error)) << error;
    EXPECT_EQ(archive, "(generated)/random-medium-" + std::to_string(3u + Cepisode_tracks::stream_step) +
                           "-compact-1-16.pk3");
}
}  // namespace
