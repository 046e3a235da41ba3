// redeze-track as a user runs it: the built program on description files,
// the archives it writes driven by the simulator's session.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "session/Csession.h"
#include "tests/support/description_cases.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{
// Runs redeze-track with arguments in folder (the working folder), which
// then holds its standard output and error as stdout.txt and stderr.txt.
program_result run_track(const Ctemp_dir& folder, const std::string& arguments)
{
    return run_program(folder, REDEZE_TRACK_PROGRAM, arguments);
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The names and bytes of the files in a folder, but for the program's
// standard output and error.
std::set<std::pair<std::string, std::string>> files_in(const std::string& folder)
{
    std::set<std::pair<std::string, std::string>> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        if (name != "stdout.txt" && name != "stderr.txt")
            files.insert({name, entry.is_directory()       ? "(a folder)"
                                : !entry.is_regular_file() ? "(not a file)"
                                                           : read_file_bytes(entry.path().string())});
    }
    return files;
}

const std::string sim_pk3 = std::string("\"") + REDEZE_BUILD_DIR + "/sim.pk3\"";

// The basic autopilot on the archive for at most `frames` 16 ms frames: the
// laps it completed, all of them valid.
int valid_laps(const std::string& archive, int frames)
{
    session_options options;
    options.archive = archive;
    options.console = false;
    Csession session(options);
    EXPECT_TRUE(session.start()) << archive << ": " << session.error();
    if (!session.started())
        return -1;
    for (int i = 0; i < frames && session.laps().empty(); ++i)
        EXPECT_TRUE(session.step()) << session.error();
    int valid = 0;
    for (const session_lap& lap : session.laps())
        valid += lap.valid ? 1 : 0;
    EXPECT_TRUE(session.has_centre_line()) << session.centre_line_note();
    return valid;
}

TEST(TrackCommands, EveryBadDescriptionIsRefusedInOneLineAndNothingIsWritten)
{
    for (const description_case& c : bad_descriptions())
    {
        Ctemp_dir folder;
        folder.write("in.json", c.text);
        fs::create_directory(folder.path() + "/out");
        folder.write("out/kept.pk3", "an archive from before");

        const program_result check = run_track(folder, "check in.json");
        EXPECT_EQ(check.exit_code, 1) << c.name;
        EXPECT_EQ(check.out, "") << c.name;
        const std::vector<std::string> lines = lines_of(check.err);
        ASSERT_EQ(lines.size(), 1u) << c.name << ": " << check.err;
        EXPECT_EQ(lines[0].rfind("redeze-track: in.json: ", 0), 0u) << c.name << ": " << lines[0];
        EXPECT_NE(lines[0].find(c.fault), std::string::npos) << c.name << ": " << lines[0];

        // The same line from build, and the folder it writes in as it was:
        // the archive there before unchanged, no temporary file left.
        const auto before = files_in(folder.path() + "/out");
        const program_result build = run_track(folder, "build in.json -o out/kept.pk3 --template " + sim_pk3);
        EXPECT_EQ(build.exit_code, 1) << c.name;
        EXPECT_EQ(build.err, check.err) << c.name;
        EXPECT_EQ(files_in(folder.path() + "/out"), before) << c.name;
    }
}

TEST(TrackCommands, CheckSaysTheTrackIsSoundAndWritesNothing)
{
    Ctemp_dir folder;
    folder.write("oval.json", sound_description());
    const program_result r = run_track(folder, "check oval.json");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "oval.json: track 'oval': centre line 19.4 m, corridor 1400 mm wide, tightest bend 1500 mm "
              "radius: sound\n");
    EXPECT_EQ(files_in(folder.path()).size(), 1u);
}

TEST(TrackCommands, BuiltArchivesAreTheSameWhereverTheSharedMembersComeFromAndDriveValidLaps)
{
    Ctemp_dir folder;
    folder.write("oval.json", sound_description());
    folder.write("points.json", sound_points_description());
    for (const char* name : {"oval", "points"})
    {
        const std::string json = std::string(name) + ".json";
        const program_result from_archive =
            run_track(folder, "build " + json + " -o " + name + ".pk3 --template " + sim_pk3);
        ASSERT_EQ(from_archive.exit_code, 0) << from_archive.err;
        EXPECT_EQ(lines_of(from_archive.out).size(), 1u) << from_archive.out;
        EXPECT_EQ(from_archive.out.rfind("wrote " + std::string(name) + ".pk3: track '", 0), 0u)
            << from_archive.out;
        const program_result from_files = run_track(folder, "build " + json + " -o files.pk3 --common \"" +
                                                                std::string(REDEZE_BUILD_DIR) + "/common\"");
        ASSERT_EQ(from_files.exit_code, 0) << from_files.err;
        const std::string archive = folder.path() + "/" + name + ".pk3";
        EXPECT_TRUE(read_file_bytes(archive) == read_file_bytes(folder.path() + "/files.pk3")) << name;
        EXPECT_EQ(valid_laps(archive, 1000), 1) << name;
    }
}

TEST(TrackCommands, WarningsDoNotStopTheBuild)
{
    Ctemp_dir folder;
    std::string text = sound_description();
    for (std::size_t at; (at = text.find("\"radius_mm\": 1500")) != std::string::npos;)
        text.replace(at, 17, "\"radius_mm\": 1000");
    folder.write("tight.json", text);
    const program_result r = run_track(folder, "build tight.json -o tight.pk3 --template " + sim_pk3);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> lines = lines_of(r.err);
    ASSERT_EQ(lines.size(), 2u) << r.err;
    EXPECT_EQ(lines[0],
              "redeze-track: tight.json: warning: piece 2: a bend of 1000 mm radius is tighter than the "
              "basic autopilot follows (about 1080 mm at its cornering speed)");
    EXPECT_EQ(lines[1].find("piece 4: a bend of 1000 mm"),
              std::string("redeze-track: tight.json: warning: ").size());
    EXPECT_TRUE(fs::is_regular_file(folder.path() + "/tight.pk3"));
}

TEST(TrackCommands, FilesThatCannotBeReadOrWrittenEndTheRunInOneLine)
{
    Ctemp_dir folder;
    folder.write("oval.json", sound_description());
    fs::create_directory(folder.path() + "/a folder.json");
    fs::create_directory(folder.path() + "/out.pk3");
    struct row
    {
        std::string arguments;
        int exit_code;
        std::string line;
    } const rows[] = {
        {"check missing.json", 1, "redeze-track: 'missing.json': no such file"},
        {"check \"a folder.json\"", 1, "redeze-track: 'a folder.json': not a file"},
        {"build oval.json -o new.pk3 --template missing.pk3", 1,
         "redeze-track: template archive 'missing.pk3': no such file"},
        {"build oval.json -o new.pk3 --template oval.json", 1,
         "redeze-track: template archive 'oval.json': not a zip archive"},
        {"build oval.json -o new.pk3 --common .", 1, "redeze-track: './kaz.xml': no such file"},
        {"build oval.json -o out.pk3 --template " + sim_pk3, 1,
         "redeze-track: cannot write 'out.pk3': it is a folder"},
        {"build oval.json -o no/such/folder/new.pk3 --template " + sim_pk3, 1,
         "redeze-track: cannot write 'no/such/folder/new.pk3': No such file or directory"},
        {"build oval.json", 64, "redeze-track: build needs the archive to write: -o NAME.pk3"},
        {"draw oval.json", 64, "redeze-track: unknown command 'draw'"},
    };
    const auto before = files_in(folder.path());
    for (const row& r : rows)
    {
        const program_result result = run_track(folder, r.arguments);
        EXPECT_EQ(result.exit_code, r.exit_code) << r.arguments;
        EXPECT_EQ(result.err.substr(0, r.line.size()), r.line) << r.arguments;
        EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
        EXPECT_EQ(result.out, "") << r.arguments;
        EXPECT_EQ(files_in(folder.path()), before) << r.arguments;
    }
}

TEST(TrackCommands, OneFileNamedTwiceOrAnOutputThatIsNotAFileIsRefusedBeforeAnythingIsWritten)
{
    Ctemp_dir folder;
    folder.write("same.json", sound_description());
    folder.write("x.pk3", "an older archive");
    ASSERT_EQ(mkfifo((folder.path() + "/fifo.pk3").c_str(), 0600), 0);
    const std::string sim = " --template " + sim_pk3;
    struct row
    {
        std::string arguments;
        int exit_code;
        std::string line;
    } const rows[] = {
        {"build same.json -o same.json" + sim, 64,
         "redeze-track: the description and -o both name 'same.json': each needs a file of its own"},
        {"build same.json -o ./same.json" + sim, 64,
         "redeze-track: the description 'same.json' and -o './same.json' are the same file: each needs a "
         "file "
         "of its own"},
        {"random 1 -o x.pk3 --description x.pk3" + sim, 64,
         "redeze-track: -o and --description both name 'x.pk3': each needs a file of its own"},
        {"build same.json -o x.pk3 --template x.pk3", 64,
         "redeze-track: --template and -o both name 'x.pk3': each needs a file of its own"},
        {"build same.json -o /dev/null" + sim, 64,
         "redeze-track: -o '/dev/null' is a character device, not a file: the output is written beside it "
         "and "
         "renamed into its place, which would replace the device"},
        {"random 1 -o new.pk3 --description /dev/null" + sim, 64,
         "redeze-track: --description '/dev/null' is a character device, not a file"},
        {"build same.json -o fifo.pk3" + sim, 64, "redeze-track: -o 'fifo.pk3' is a FIFO, not a file"},
        {"check fifo.pk3", 1, "redeze-track: 'fifo.pk3': not a file"},
        {"build same.json -o new.pk3 --template fifo.pk3", 1,
         "redeze-track: template archive 'fifo.pk3': not a file"},
    };
    const auto before = files_in(folder.path());
    for (const row& r : rows)
    {
        const program_result result = run_track(folder, r.arguments);
        EXPECT_EQ(result.exit_code, r.exit_code) << r.arguments;
        EXPECT_EQ(result.err.substr(0, r.line.size()), r.line) << r.arguments;
        EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
        EXPECT_EQ(files_in(folder.path()), before) << r.arguments;
    }
    struct stat device;
    ASSERT_EQ(stat("/dev/null", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode)) << "/dev/null is still a device";
}

TEST(TrackCommands, RandomWritesTheSameArchiveForTheSameSeedAndADescriptionThatBuildsIt)
{
    Ctemp_dir folder;
    const program_result first =
        run_track(folder, "random 314 --difficulty hard -o a.pk3 --description a.json --template " + sim_pk3);
    ASSERT_EQ(first.exit_code, 0) << first.err;
    EXPECT_EQ(first.out.rfind("wrote a.pk3: track 'random-hard-314': centre line ", 0), 0u) << first.out;
    const std::string common = std::string("\"") + REDEZE_BUILD_DIR + "/common\"";
    ASSERT_EQ(run_track(folder, "random 314 --difficulty=hard -o b.pk3 --common " + common).exit_code, 0);
    const std::string archive = read_file_bytes(folder.path() + "/a.pk3");
    EXPECT_TRUE(archive == read_file_bytes(folder.path() + "/b.pk3"));
    ASSERT_EQ(run_track(folder, "build a.json -o c.pk3 --template " + sim_pk3).exit_code, 0);
    EXPECT_TRUE(archive == read_file_bytes(folder.path() + "/c.pk3"))
        << "its description makes the same archive";
    ASSERT_EQ(run_track(folder, "random 315 --difficulty hard -o d.pk3 --template " + sim_pk3).exit_code, 0);
    EXPECT_FALSE(archive == read_file_bytes(folder.path() + "/d.pk3"));
    EXPECT_EQ(valid_laps(folder.path() + "/a.pk3", 3000), 1);
}

// --scale against a description scaled by hand: the same archive.
TEST(TrackCommands, ScaleBuildsTheTrackLargerOrSmallerAndTheChecksJudgeIt)
{
    Ctemp_dir folder;
    folder.write("oval.json", sound_description());
    std::string doubled = sound_description();
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"\"width_mm\": 1400", "\"width_mm\": 2800"},
          {"\"x_mm\": 1000", "\"x_mm\": 2000"},
          {"\"x_mm\": 1100", "\"x_mm\": 2200"},
          {"\"x_mm\": 3000", "\"x_mm\": 6000"},
          {"\"straight_mm\": 5000", "\"straight_mm\": 10000"},
          {"\"radius_mm\": 1500", "\"radius_mm\": 3000"}})
        for (std::size_t at; (at = doubled.find(from)) != std::string::npos;)
            doubled.replace(at, from.size(), to);
    folder.write("doubled.json", doubled);

    const program_result check = run_track(folder, "check oval.json --scale 2");
    EXPECT_EQ(check.exit_code, 0) << check.err;
    EXPECT_EQ(check.out,
              "oval.json: track 'oval' scaled by 2: centre line 38.8 m, corridor 2800 mm wide, tightest bend "
              "3000 mm radius: sound\n");
    const program_result scaled =
        run_track(folder, "build oval.json --scale 2 -o scaled.pk3 --template " + sim_pk3);
    ASSERT_EQ(scaled.exit_code, 0) << scaled.err;
    ASSERT_EQ(run_track(folder, "build doubled.json -o doubled.pk3 --template " + sim_pk3).exit_code, 0);
    const std::string archive = read_file_bytes(folder.path() + "/scaled.pk3");
    EXPECT_TRUE(archive == read_file_bytes(folder.path() + "/doubled.pk3"));
    EXPECT_EQ(valid_laps(folder.path() + "/scaled.pk3", 3000), 1);

    // Smaller, with bends the basic autopilot does not follow: warnings that
    // say the scale.
    const program_result half = run_track(folder, "check oval.json --scale 0.5");
    EXPECT_EQ(half.exit_code, 0) << half.err;
    const std::vector<std::string> warnings = lines_of(half.err);
    ASSERT_EQ(warnings.size(), 2u) << half.err;
    EXPECT_EQ(
        warnings[0].rfind("redeze-track: oval.json scaled by 0.5: warning: piece 2: a bend of 750 mm", 0), 0u)
        << warnings[0];

    // Too small for the car: refused as the description would be, and
    // nothing written.
    const auto before = files_in(folder.path());
    const program_result small =
        run_track(folder, "build oval.json --scale 0.25 -o small.pk3 --template " + sim_pk3);
    EXPECT_EQ(small.exit_code, 1);
    EXPECT_EQ(
        small.err,
        "redeze-track: oval.json scaled by 0.25: piece 2: a bend of 375 mm radius is tighter than the car "
        "can follow at all (730 mm: its full-lock path at walking pace, 1 m/s, is 550 mm, and its footprint "
        "180 mm wide)\n");
    EXPECT_EQ(files_in(folder.path()), before);
}

TEST(TrackCommands, RandomScaledWritesTheScaledDescriptionAndOneTimesIsTheTrackItself)
{
    Ctemp_dir folder;
    ASSERT_EQ(run_track(folder, "random 314 -o a.pk3 --description a.json --template " + sim_pk3).exit_code,
              0);
    ASSERT_EQ(run_track(folder, "random 314 --scale 1 -o b.pk3 --description b.json --template " + sim_pk3)
                  .exit_code,
              0);
    EXPECT_TRUE(read_file_bytes(folder.path() + "/a.pk3") == read_file_bytes(folder.path() + "/b.pk3"));
    EXPECT_EQ(read_file_bytes(folder.path() + "/a.json"), read_file_bytes(folder.path() + "/b.json"));

    const program_result r =
        run_track(folder, "random 314 --scale 1.5 -o c.pk3 --description c.json --template " + sim_pk3);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("wrote c.pk3: track 'random-easy-314' scaled by 1.5: centre line ", 0), 0u)
        << r.out;
    ASSERT_EQ(run_track(folder, "build c.json -o d.pk3 --template " + sim_pk3).exit_code, 0);
    EXPECT_TRUE(read_file_bytes(folder.path() + "/c.pk3") == read_file_bytes(folder.path() + "/d.pk3"));

    // A generated track too small for the car once scaled: neither file.
    const auto before = files_in(folder.path());
    const program_result small = run_track(
        folder,
        "random 314 --difficulty hard --scale 0.5 -o e.pk3 --description e.json --template " + sim_pk3);
    EXPECT_EQ(small.exit_code, 1);
    EXPECT_EQ(small.err.rfind("redeze-track: random-hard-314 scaled by 0.5: piece ", 0), 0u) << small.err;
    EXPECT_EQ(lines_of(small.err).size(), 1u) << small.err;
    EXPECT_EQ(files_in(folder.path()), before);
}

// --vehicle: the checks judge the track for that car, random sizes its
// tracks for it, and a vehicle that is none is refused before anything is
// read or written.
TEST(TrackCommands, VehicleNamesTheCarTheTrackIsCheckedAndSizedFor)
{
    Ctemp_dir folder;
    folder.write("oval.json", sound_description());
    const program_result racer = run_track(folder, "check oval.json --vehicle racer-1-10 --scale 0.5");
    EXPECT_EQ(racer.exit_code, 1);
    EXPECT_EQ(
        racer.err,
        "redeze-track: oval.json scaled by 0.5 for racer-1-10: piece 2: a bend of 750 mm radius is tighter "
        "than the car can follow at all (1069.8 mm: its full-lock path at walking pace, 1 m/s, is 759.8 mm, "
        "and its footprint 310 mm wide)\n");
    const program_result compact = run_track(folder, "check oval.json --vehicle compact-1-16 --scale 0.5");
    EXPECT_EQ(compact.exit_code, 0) << compact.err;
    EXPECT_EQ(compact.out.rfind("oval.json: track 'oval' scaled by 0.5 for compact-1-16: centre line ", 0),
              0u)
        << compact.out;

    ASSERT_EQ(run_track(folder, "random 9 -o a.pk3 --template " + sim_pk3).exit_code, 0);
    ASSERT_EQ(run_track(folder, "random 9 --vehicle model-car -o b.pk3 --template " + sim_pk3).exit_code, 0);
    EXPECT_TRUE(read_file_bytes(folder.path() + "/a.pk3") == read_file_bytes(folder.path() + "/b.pk3"));
    const program_result sized = run_track(
        folder, "random 9 --vehicle racer-1-10 -o c.pk3 --description c.json --template " + sim_pk3);
    ASSERT_EQ(sized.exit_code, 0) << sized.err;
    EXPECT_EQ(
        sized.out.rfind("wrote c.pk3: track 'random-easy-9-racer-1-10' for racer-1-10: centre line ", 0), 0u)
        << sized.out;
    ASSERT_EQ(run_track(folder, "build c.json --vehicle racer-1-10 -o d.pk3 --template " + sim_pk3).exit_code,
              0);
    EXPECT_TRUE(read_file_bytes(folder.path() + "/c.pk3") == read_file_bytes(folder.path() + "/d.pk3"));

    // A vehicle file of its own, too large for generated tracks, too tall
    // for the arch; a name that is no vehicle's; a file that is no vehicle.
    const std::string model =
        read_file_bytes(std::string(REDEZE_SOURCE_DIR) + "/assets/vehicles/model-car.json");
    const auto changed = [&model](std::string name, const std::string& from, const std::string& to)
    {
        std::string text = model;
        const std::string old_name = "\"name\": \"model-car\"";
        text.replace(text.find(old_name), old_name.size(), "\"name\": \"" + name + "\"");
        return text.replace(text.find(from), from.size(), to);
    };
    folder.write("wide.json", changed("wide", "\"width_mm\": 180}", "\"width_mm\": 400}"));
    const std::string tall =
        changed("tall", "\"centre_above_floor_mm\": 25", "\"centre_above_floor_mm\": 500");
    folder.write("tall.json", tall);
    const auto before = files_in(folder.path());
    struct row
    {
        std::string arguments;
        int exit_code;
        std::string line;
    } const rows[] = {
        {"random 9 --vehicle wide.json -o e.pk3 --template " + sim_pk3, 1,
         "redeze-track: --vehicle wide.json: no track can be generated for wide: its generated tracks would "
         "be "
         "2.22 times as large as model-car's"},
        {"check oval.json --vehicle tall.json", 1,
         "redeze-track: oval.json for tall: arch: its beam is 460 mm above the floor, not above the "
         "car's top"},
        {"check oval.json --vehicle racer", 64,
         "redeze-track: no vehicle 'racer': the built-in ones are model-car"},
        {"check oval.json --vehicle oval.json", 1, "redeze-track: oval.json: "},
        {"check oval.json --vehicle missing.json", 1, "redeze-track: missing.json: no such file"},
    };
    for (const row& r : rows)
    {
        const program_result result = run_track(folder, r.arguments);
        EXPECT_EQ(result.exit_code, r.exit_code) << r.arguments << ": " << result.err;
        EXPECT_EQ(result.err.substr(0, r.line.size()), r.line) << r.arguments;
        EXPECT_EQ(result.out, "") << r.arguments;
        EXPECT_EQ(files_in(folder.path()), before) << r.arguments;
    }
}

TEST(TrackCommands, RandomWritesNeitherFileWhenOneCannotBeWritten)
{
    Ctemp_dir folder;
    fs::create_directory(folder.path() + "/taken.json");
    fs::create_directory(folder.path() + "/taken.pk3");
    const auto before = files_in(folder.path());
    for (const char* arguments :
         {"random 1 -o new.pk3 --description taken.json", "random 1 -o taken.pk3 --description new.json"})
    {
        const program_result r = run_track(folder, std::string(arguments) + " --template " + sim_pk3);
        EXPECT_EQ(r.exit_code, 1) << arguments;
        EXPECT_NE(r.err.find("it is a folder"), std::string::npos) << r.err;
        EXPECT_EQ(files_in(folder.path()), before) << arguments;
    }
}

TEST(TrackCommands, RandomWritesNeitherFileWhenTheSecondCannotTakeItsName)
{
    // The description is an immutable file (chattr +i; root cannot replace
    // it either): its temporary file is written, and the rename over it
    // fails after the archive's. The archive is put back as it was.
    Ctemp_dir folder;
    folder.write("a.pk3", "an older archive");
    folder.write("d.json", "an older description");
    if (std::system(("chattr +i \"" + folder.path() + "/d.json\" 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no chattr +i on this file system";
    const auto before = files_in(folder.path());
    const program_result r =
        run_track(folder, "random 1 -o a.pk3 --description d.json --template " + sim_pk3);
    std::system(("chattr -i \"" + folder.path() + "/d.json\"").c_str());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err.rfind("redeze-track: cannot write 'd.json': ", 0), 0u) << r.err;
    EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
    EXPECT_EQ(files_in(folder.path()), before);
}

TEST(TrackCommands, HelpListsTheCommandsAndTheExitCodes)
{
    Ctemp_dir folder;
    const program_result r = run_track(folder, "--help");
    EXPECT_EQ(r.exit_code, 0);
    for (const char* part : {"build FILE.json -o NAME.pk3", "check FILE.json", "random SEED -o NAME.pk3",
                             "--template", "--common", "--difficulty", "Exit codes: 0"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
}
}  // namespace
