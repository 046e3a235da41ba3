// redeze-vehicle as a user runs it: the built program on vehicle files,
// logs and commands, its lines, exit codes and the files it writes (or
// leaves alone).

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <irrlicht.h>
#include <sys/stat.h>

#include "fit/vehicle_log.h"
#include "tests/support/null_engine.h"
#include "tests/support/program_run.h"
#include "tests/support/reference_car.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vehicle_cases.h"
#include "vehicle/vehicle_reader.h"
#include "vehicle_tool/comparison_plot.h"

namespace fs = std::filesystem;

namespace
{
program_result run_vehicle(const Ctemp_dir& folder, const std::string& arguments)
{
    return run_program(folder, REDEZE_VEHICLE_PROGRAM, arguments);
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// 30 s at 100 Hz of a 1/10-scale car the reference car drives, with noise.
std::string reference_csv()
{
    reference_car_parameters car;
    car.wheelbase = 0.3302;
    car.centre_of_mass_ahead = 0.17145;
    car.yaw_inertia_per_mass = 0.015;
    const double front[4] = {4.5, 1.3, 0.9, 0}, rear[4] = {5.5, 1.4, 1.0, 0};
    std::copy(front, front + 4, car.front);
    std::copy(rear, rear + 4, car.rear);
    car.cm1 = 8;
    car.cm2 = 0.5;
    car.cr0 = 0.4;
    car.cr2 = 0.01;
    car.brake = 7;
    car.blend_low = 0.3;
    car.blend_high = 1.0;
    car.max_angle = 0.38;
    car.servo_tau = 0.05;
    car.motor_tau = 0.06;
    car.delay = 0.03;
    reference_drive drive;
    drive.duration_s = 30;
    drive.speed_noise_mps = drive.yaw_rate_noise_rps = 0.02;
    return reference_log_csv(reference_log(car, drive));
}

TEST(VehicleToolProgram, ChecksEachBuiltInFileAndListsThem)
{
    Ctemp_dir folder;
    for (const char* name : {"model-car", "racer-1-10", "compact-1-16"})
    {
        const std::string path = std::string(REDEZE_BUILD_DIR) + "/vehicles/" + name + ".json";
        const program_result r = run_vehicle(folder, "check \"" + path + "\"");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out.rfind(path + ": vehicle '" + name + "': ", 0), 0u) << r.out;
        EXPECT_EQ(lines_of(r.out).size(), 1u);
        EXPECT_NE(r.out.find(": sound\n"), std::string::npos) << r.out;
    }
    const program_result list = run_vehicle(folder, "list");
    EXPECT_EQ(list.exit_code, 0);
    EXPECT_EQ(lines_of(list.out).size(), 3u);
    EXPECT_EQ(list.out.rfind("model-car ", 0), 0u);
    const program_result format = run_vehicle(folder, "format");
    EXPECT_EQ(format.exit_code, 0);
    EXPECT_EQ(format.out.rfind("| Key | Type | Unit | Range | Models | Needed | Meaning |\n", 0), 0u);
}

// A refused file: one line per fault on standard error, each naming the
// file, its place and the key; exit code 1.
TEST(VehicleToolProgram, CheckGivesOneLinePerFault)
{
    Ctemp_dir folder;
    std::string text = edited(builtin_vehicle_text("racer-1-10"), "\"track_mm\": 250", "\"track_mm\": 400");
    text = edited(text, "\"dynamic_above_mps\": 1.0", "\"dynamic_above_mps\": 0.1");
    const std::string path = folder.write("two.json", text);
    const program_result r = run_vehicle(folder, "check two.json");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    const std::vector<std::string> lines = lines_of(r.err);
    ASSERT_EQ(lines.size(), 2u) << r.err;
    EXPECT_EQ(lines[0].rfind("redeze-vehicle: two.json: line 7, column 15: track_mm 400 is wider", 0), 0u)
        << lines[0];
    EXPECT_NE(lines[1].find("dynamic_above_mps 0.1 must be more"), std::string::npos) << lines[1];

    const program_result negative = run_vehicle(
        folder, "check " + folder.write("neg.json", edited(builtin_vehicle_text("racer-1-10"),
                                                           "\"mass_kg\": 3.74", "\"mass_kg\": -1")));
    EXPECT_EQ(negative.exit_code, 1);
    EXPECT_EQ(lines_of(negative.err).size(), 1u);
    EXPECT_NE(negative.err.find("dynamics.mass_kg -1 is out of range"), std::string::npos) << negative.err;
}

// The whole way: a car's log fitted from racer-1-10, the fitted file
// checked, compared with the log in a picture, and driven by commands.
TEST(VehicleToolProgram, FitsComparesAndSimulates)
{
    Ctemp_dir folder;
    folder.write("log.csv", reference_csv());
    const program_result fit = run_vehicle(folder, "fit log.csv --start racer-1-10 -o fit.json --name mine");
    ASSERT_EQ(fit.exit_code, 0) << fit.err;
    const std::vector<std::string> lines = lines_of(fit.out);
    ASSERT_EQ(lines.size(), 8u) << fit.out;
    EXPECT_EQ(lines[0],
              "log.csv: 3001 rows, 30.0 s, a row every 10.0 ms; fitted on 0.0 to 21.0 s, held out 21.0 to "
              "30.0 s");
    EXPECT_EQ(lines[1].rfind("held-out errors (RMSE)", 0), 0u);
    EXPECT_EQ(lines[2].rfind("  one step, racer-1-10", 0), 0u);
    EXPECT_EQ(lines[5].rfind("  open loop, fitted", 0), 0u);
    EXPECT_EQ(lines[7].rfind("wrote fit.json: vehicle 'mine': single-track, 580 x 310 mm", 0), 0u)
        << lines[7];
    vehicle_description fitted;
    std::vector<std::string> faults;
    ASSERT_TRUE(read_vehicle_file(folder.path() + "/fit.json", fitted, faults)) << faults.front();
    EXPECT_EQ(fitted.name, "mine");
    EXPECT_EQ(run_vehicle(folder, "check fit.json").exit_code, 0);

    const program_result compare = run_vehicle(folder, "compare log.csv fit.json -o plot.png");
    ASSERT_EQ(compare.exit_code, 0) << compare.err;
    EXPECT_EQ(compare.out.rfind(
                  "wrote plot.png: mine driven by the commands of log.csv, 30.0 s open loop: RMSE ", 0),
              0u)
        << compare.out;
    // The picture, read by the engine's own PNG loader: the log's and the
    // vehicle's colours in each panel (speed, yaw rate, path).
    ref<irr::IrrlichtDevice> device(quiet_null_device());
    ref<irr::video::IImage> image(
        device->getVideoDriver()->createImageFromFile((folder.path() + "/plot.png").c_str()));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->getDimension().Width, static_cast<irr::u32>(comparison_plot::width));
    ASSERT_EQ(image->getDimension().Height, static_cast<irr::u32>(40 + 3 * comparison_plot::panel_height));
    for (int panel = 0; panel < 3; ++panel)
    {
        int log_pixels = 0, vehicle_pixels = 0;
        for (int y = 40 + panel * comparison_plot::panel_height;
             y < 40 + (panel + 1) * comparison_plot::panel_height; ++y)
            for (int x = 0; x < comparison_plot::width; ++x)
            {
                const irr::video::SColor c =
                    image->getPixel(static_cast<irr::u32>(x), static_cast<irr::u32>(y));
                const Cplot_canvas::colour seen{static_cast<unsigned char>(c.getRed()),
                                                static_cast<unsigned char>(c.getGreen()),
                                                static_cast<unsigned char>(c.getBlue())};
                log_pixels += seen == comparison_plot::log_colour;
                vehicle_pixels += seen == comparison_plot::vehicle_colour;
            }
        EXPECT_GT(log_pixels, 1000) << "panel " << panel;
        EXPECT_GT(vehicle_pixels, 1000) << "panel " << panel;
    }

    std::string commands = "time_s,steering,throttle,note\n";
    for (int k = 0; k <= 500; ++k)
        commands += std::to_string(k * 0.01) + "," + (k < 250 ? "0.3" : "-0.3") + ",0.5,x\n";
    folder.write("commands.csv", commands);
    const program_result simulate = run_vehicle(folder, "simulate fit.json commands.csv -o driven.csv");
    ASSERT_EQ(simulate.exit_code, 0) << simulate.err;
    EXPECT_EQ(simulate.out, "wrote driven.csv: mine driven from rest by commands.csv, 501 rows over 5.0 s\n");
    vehicle_log driven;
    std::string error;
    ASSERT_TRUE(read_vehicle_log_file(folder.path() + "/driven.csv", driven, error)) << error;
    EXPECT_TRUE(driven.has_position && driven.has_heading && driven.has_lateral_acceleration);
    EXPECT_GT(driven.rows.back().speed_mps, 1);
    EXPECT_LT(driven.rows.back().yaw_rate_rps, 0) << "turning left at the end";
}

// A log or a vehicle refused: one line, exit code 1 (64 for a name that is
// no built-in vehicle's), and the output file as it was.
TEST(VehicleToolProgram, RefusesBadInputAndWritesNothing)
{
    Ctemp_dir folder;
    const std::string good = reference_csv();
    folder.write("log.csv", good);
    std::string backwards = good;
    backwards.replace(backwards.find("\n1.000,"), 7, "\n0.900,");
    folder.write("backwards.csv", backwards);
    folder.write("short.csv", good.substr(0, good.find("\n0.500,") + 1));
    folder.write("columns.csv",
                 "time_s,steer,throttle,speed_mps,yaw_rate_rps\n" + good.substr(good.find('\n') + 1));
    folder.write("refused.json",
                 edited(builtin_vehicle_text("racer-1-10"), "\"sub_step_s\": 0.008", "\"sub_step_s\": 0"));
    // A vehicle whose thrust (a million newtons on 3.74 kg) drives it past
    // any speed a log holds: its log would be one no fit reads.
    folder.write("thrust.json",
                 edited(builtin_vehicle_text("racer-1-10"), "\"cm1_n\": 35.567", "\"cm1_n\": 1000000"));
    folder.write("go.csv", "time_s,steering,throttle\n0,0,1\n30,0,1\n");
    folder.write("far.csv", "time_s,steering,throttle\n0,0,1\n1e9,0,1\n");
    // 120 rows 20 s apart: each a fit replays in 2500 steps.
    std::string sparse = "time_s,steering,throttle,speed_mps,yaw_rate_rps\n";
    for (int k = 0; k < 120; ++k)
        sparse += std::to_string(20 * k) + ",0.1,0.5,1,0.1\n";
    folder.write("sparse.csv", sparse);
    folder.write("fit.json", "as it was");
    const struct
    {
        const char* arguments;
        int exit_code;
        const char* line;
    } cases[] = {
        {"fit none.csv --start racer-1-10 -o fit.json", 1, "redeze-vehicle: none.csv: no such file"},
        {"fit short.csv --start racer-1-10 -o fit.json", 1,
         "redeze-vehicle: short.csv: the log has 50 rows over 0.49 s"},
        {"fit backwards.csv --start racer-1-10 -o fit.json", 1,
         "redeze-vehicle: backwards.csv: line 102: the time 0.9 s is not after the previous row's 0.99 s"},
        {"fit columns.csv --start racer-1-10 -o fit.json", 1,
         "redeze-vehicle: columns.csv: line 1: the header has no column steering"},
        {"fit log.csv --start racer -o fit.json", 64,
         "redeze-vehicle: no vehicle 'racer': the built-in ones are"},
        {"fit log.csv --start refused.json -o fit.json", 1,
         "redeze-vehicle: refused.json: line 24, column 19: dynamics.sub_step_s 0 is out of range"},
        {"fit log.csv --start racer-1-10 -o nowhere/fit.json", 1, "nowhere/fit.json"},
        {"compare backwards.csv racer-1-10 -o fit.json", 1, "redeze-vehicle: backwards.csv: line 102"},
        {"compare log.csv refused.json -o fit.json", 1, "redeze-vehicle: refused.json: line 24"},
        {"simulate racer-1-10 log.csv -o fit.json --mass 2", 64, "redeze-vehicle: unknown option '--mass'"},
        {"simulate racer-1-10 backwards.csv -o fit.json", 1, "redeze-vehicle: backwards.csv: line 102"},
        {"simulate thrust.json go.csv -o fit.json", 1,
         "redeze-vehicle: racer-1-10 driven by go.csv: at 30 s its speed_mps "},
        {"compare log.csv thrust.json -o fit.json", 1, "redeze-vehicle: racer-1-10 driven by log.csv: at "},
        {"simulate racer-1-10 far.csv -o fit.json", 1,
         "redeze-vehicle: far.csv: line 3: the time 1000000000 s is more than 10000 s after the first row's"},
        {"fit sparse.csv --start racer-1-10 -o fit.json", 1,
         "redeze-vehicle: sparse.csv: the log's rows are too far apart: its first 50 take more than a fit's "
         "50000 steps of the model (8 ms each)"},
        {"check", 64, "redeze-vehicle: check needs a vehicle file"},
        {"fit log.csv --start racer-1-10 -o log.csv", 64,
         "redeze-vehicle: the log and -o both name 'log.csv': each needs a file of its own"},
        {"compare log.csv refused.json -o refused.json", 64, "redeze-vehicle: the vehicle and -o both name"},
    };
    for (const auto& c : cases)
    {
        const program_result r = run_vehicle(folder, c.arguments);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.arguments << ": " << r.err;
        EXPECT_EQ(lines_of(r.err).size(), 1u) << c.arguments << ": " << r.err;
        EXPECT_NE(r.err.find(c.line), std::string::npos) << c.arguments << ": " << r.err;
        EXPECT_EQ(read_file_bytes(folder.path() + "/fit.json"), "as it was") << c.arguments;
    }
    // An input that is a FIFO nobody writes is refused at once, not waited on.
    const std::string fifo = folder.path() + "/pipe.csv";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const program_result piped = run_vehicle(folder, "fit pipe.csv --start racer-1-10 -o fit.json");
    EXPECT_EQ(piped.exit_code, 1);
    EXPECT_EQ(piped.err, "redeze-vehicle: pipe.csv: not a file (a FIFO)\n");
    fs::remove(fifo);
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left.size(), 10u + 2u) << "the ten inputs, stdout and stderr: no temporary file left";
}
}  // namespace
