#include "runner/race_summary.h"

#include <gtest/gtest.h>

#include "options/vary_file.h"

namespace
{
Crace_judge::lap lap(float time, bool valid, irr::u32 car_contacts = 0, irr::u32 behind = 0)
{
    Crace_judge::lap l;
    l.time_s = time;
    l.valid = valid;
    l.car_contacts = car_contacts;
    l.car_contacts_behind = behind;
    l.progress_mm = 22700;
    return l;
}

race_summary two_cars()
{
    race_summary s;
    race_car_summary a;
    a.car = 1;
    a.autopilot = "basic";
    a.seed = 1;
    a.telemetry = "telemetry_file.csv";
    a.result.laps = {lap(4.5f, true), lap(4.4f, false, 1, 1)};
    a.result.car_contacts = 1;
    a.result.car_contacts_behind = 1;
    a.position = 2;
    a.finished = true;
    a.finish_s = 14.2;
    a.progress_m = 45.4;
    a.gap_s = 0.25;
    race_car_summary b = a;
    b.car = 2;
    b.autopilot = "lib \"x\".so:speed=3";
    b.seed = 2654435770u;
    b.telemetry = "telemetry_file.car2.csv";
    b.trace = "trace.car2.csv";
    b.result.laps = {lap(4.6f, true), lap(4.5f, true, 1, 0)};
    b.result.car_contacts_behind = 0;
    b.result.wall_contacts = 2;
    b.position = 1;
    b.finish_s = 13.95;
    b.gap_s = 0;
    b.overtakes = 1;
    s.cars = {a, b};
    Crace_judge::episode e;
    e.time_ms = 7008;
    e.first.a = 0;
    e.first.b = 1;
    e.first.behind = 0;
    e.first.x_mm = 2500.25;
    e.first.z_mm = -4000;
    s.contacts = {e};
    s.laps = 2;
    s.frames = 888;
    s.frame_ms = 16;
    s.judged_by_progress = true;
    s.simulated_seconds = 14.208;
    s.wall_seconds = 0.01;
    s.archive = "sim.pk3";
    return s;
}

TEST(RaceSummary, TheTableListsTheCarsInTheirOrder)
{
    EXPECT_EQ(
        format_race_summary(two_cars()),
        "frames: 888 of 16 ms\n"
        "seed: 1\n"
        "cars: 2\n"
        "car contact: solid\n"
        "race: 2 laps\n"
        "pos  car  autopilot           laps  valid  best valid  mean valid  walls  cars  behind    finish   "
        "    gap  overtakes\n"
        "  1    2  lib \"x\".so:speed=3     2      2     4.500 s     4.550 s      2     1       0  13.950 s  "
        " 0.000 s          1\n"
        "  2    1  basic                  2      1     4.500 s     4.500 s      0     1       1  14.200 s  "
        "+0.250 s          0\n"
        "car contacts: 1\n"
        "laps judged on: wall contacts, running into another car and progress along the centre line\n"
        "simulated time: 14.208 s\n"
        "wall time: 0.010 s\n"
        "speed-up: 1420.8x real time\n");
}

TEST(RaceSummary, TheResultsFileHoldsEveryCarAndTheRace)
{
    race_summary s = two_cars();
    s.end = run_end::error;
    s.end_car = 2;
    s.cars[0].finished = false;
    EXPECT_EQ(
        format_race_results_json(s),
        "{\"cars\": [{\"car\": 1, \"autopilot\": \"basic\", \"seed\": 1, \"position\": 2, \"laps\": "
        "[{\"time_s\": 4.500, \"valid\": true, \"contacts\": 0, \"car_contacts\": 0, "
        "\"car_contacts_behind\": "
        "0, \"progress_m\": 22.700}, {\"time_s\": 4.400, \"valid\": false, \"contacts\": 0, "
        "\"car_contacts\": "
        "1, \"car_contacts_behind\": 1, \"progress_m\": 22.700}], \"valid_laps\": 1, \"best_valid_lap_s\": "
        "4.500, \"mean_valid_lap_s\": 4.5000, \"wall_contacts\": 0, \"car_contacts\": 1, "
        "\"car_contacts_behind\": 1, \"finished\": false, \"finish_s\": null, \"progress_m\": 45.400, "
        "\"gap_s\": 0.250, \"overtakes\": 0, \"telemetry\": \"telemetry_file.csv\", \"trace\": null}, "
        "{\"car\": 2, \"autopilot\": \"lib \\\"x\\\".so:speed=3\", \"seed\": 2654435770, \"position\": 1, "
        "\"laps\": [{\"time_s\": 4.600, \"valid\": true, \"contacts\": 0, \"car_contacts\": 0, "
        "\"car_contacts_behind\": 0, \"progress_m\": 22.700}, {\"time_s\": 4.500, \"valid\": true, "
        "\"contacts\": 0, \"car_contacts\": 1, \"car_contacts_behind\": 0, \"progress_m\": 22.700}], "
        "\"valid_laps\": 2, \"best_valid_lap_s\": 4.500, \"mean_valid_lap_s\": 4.5500, \"wall_contacts\": 2, "
        "\"car_contacts\": 1, \"car_contacts_behind\": 0, \"finished\": true, \"finish_s\": 13.950, "
        "\"progress_m\": 45.400, \"gap_s\": 0.000, \"overtakes\": 1, \"telemetry\": "
        "\"telemetry_file.car2.csv\", \"trace\": \"trace.car2.csv\"}], \"order\": [2, 1], "
        "\"car_contact_episodes\": [{\"time_s\": 7.008, \"cars\": [1, 2], \"behind\": 1, \"x_mm\": 2500.2, "
        "\"z_mm\": -4000.0}], \"car_contact\": \"solid\", \"race_laps\": 2, \"frames\": 888, \"frame_ms\": "
        "16, \"seed\": 1, \"simulated_s\": 14.208, \"wall_s\": 0.010000, \"speedup\": 1420.8, \"end\": "
        "\"error\", \"end_car\": 2, \"judged_by_progress\": true, \"archive\": \"sim.pk3\"}\n");
}
}  // namespace

namespace
{
TEST(RaceSummary, EachVariedCarRecordsItsOwnDraw)
{
    race_summary s = two_cars();
    variation_ranges harsh;
    ASSERT_TRUE(preset_ranges("harsh", harsh));
    for (race_car_summary& car : s.cars)
    {
        car.vary = vary_request{"harsh", "", harsh};
        car.variation = draw_car_variation(harsh, car.seed);
    }
    const std::string json = format_race_results_json(s);
    const std::size_t first =
        json.find("\"trace\": null, \"vary\": {\"preset\": \"harsh\", \"drive_gain_mm_s2\": ");
    const std::size_t second = json.find("\"trace\": \"trace.car2.csv\", \"vary\": {\"preset\": \"harsh\", ");
    ASSERT_NE(first, std::string::npos) << json;
    ASSERT_NE(second, std::string::npos) << json;
    // Each car drawn from its own seed: other values.
    const std::string values[2] = {vary_values_json(draw_car_variation(harsh, s.cars[0].seed)),
                                   vary_values_json(draw_car_variation(harsh, s.cars[1].seed))};
    EXPECT_NE(values[0], values[1]);
    EXPECT_EQ(json.find(values[0]), json.find("\"drive_gain_mm_s2\"", first));
    EXPECT_EQ(json.find(values[1]), json.find("\"drive_gain_mm_s2\"", second));
}
}  // namespace
