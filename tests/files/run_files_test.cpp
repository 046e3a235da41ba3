#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/run_files.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace
{
struct case_row
{
    const char* name;
    std::vector<run_file> files;
    std::string error;  // "" when the files are fine
};

void expect_rows(const std::vector<case_row>& rows)
{
    for (const case_row& r : rows)
    {
        std::string error;
        const bool fine = check_run_files(r.files, error);
        EXPECT_EQ(fine, r.error.empty()) << r.name << ": " << error;
        EXPECT_EQ(error, r.error) << r.name;
    }
}

// Runs in a folder of its own as the working folder, so that relative
// paths mean something.
class RunFiles : public ::testing::Test
{
protected:
    RunFiles() : previous(fs::current_path()) { fs::current_path(folder.path()); }
    ~RunFiles() override { fs::current_path(previous); }

    Ctemp_dir folder;
    fs::path previous;
};

TEST_F(RunFiles, TwoThatAreOneFileAreRefusedNamingBoth)
{
    folder.write("t.csv", "telemetry");
    folder.write("in.json", "{}");
    fs::create_directory("sub");
    const auto out = [](const char* role, const char* path)
    {
        return run_file{role, path, file_use::output};
    };
    const auto whole = [](const char* role, const char* path)
    {
        return run_file{role, path, file_use::whole_output};
    };
    const auto in = [](const char* role, const char* path)
    {
        return run_file{role, path, file_use::input};
    };
    std::vector<case_row> rows = {
        {"the same name, existing",
         {out("--telemetry", "t.csv"), out("--results", "t.csv")},
         "--telemetry and --results both name 't.csv': each needs a file of its own"},
        {"the same name, not made yet",
         {out("--telemetry", "x.csv"), out("--trace", "x.csv")},
         "--telemetry and --trace both name 'x.csv': each needs a file of its own"},
        {"./ and ..",
         {out("--telemetry", "x.csv"), out("--trace", "sub/../x.csv")},
         "--telemetry 'x.csv' and --trace 'sub/../x.csv' are the same file: each needs a file of its own"},
        {"an absolute path",
         {out("--telemetry", "t.csv"), out("--record", (folder.path() + "/t.csv").c_str())},
         "--telemetry 't.csv' and --record '" + folder.path() +
             "/t.csv' are the same file: each needs a file of its own"},
        {"an input written over",
         {in("the description", "in.json"), whole("-o", "./in.json")},
         "the description 'in.json' and -o './in.json' are the same file: each needs a file of its own"},
        {"a car's file like another car's",
         {out("--telemetry", "t.csv"), out("car 1's --trace", "run.car2.csv"),
          out("car 2's --telemetry", "run.car2.csv")},
         "car 1's --trace and car 2's --telemetry both name 'run.car2.csv': each needs a file of its own"},
        {"one file read twice", {in("car 1's --replay", "t.csv"), in("car 2's --replay", "./t.csv")}, ""},
        {"different files",
         {out("--telemetry", "t.csv"), out("--trace", "sub/t.csv"), whole("-o", "x.pk3")},
         ""},
        {"empty paths are no files", {out("--telemetry", ""), out("--trace", "")}, ""},
    };
#ifndef _WIN32
    fs::create_hard_link("t.csv", "hard.csv");
    fs::create_symlink("t.csv", "soft.csv");
    fs::create_directory_symlink("sub", "sublink");
    rows.push_back(
        {"a hard link",
         {out("--telemetry", "t.csv"), out("--trace", "hard.csv")},
         "--telemetry 't.csv' and --trace 'hard.csv' are the same file: each needs a file of its own"});
    rows.push_back(
        {"a symbolic link",
         {out("--trace", "soft.csv"), out("--telemetry", "t.csv")},
         "--trace 'soft.csv' and --telemetry 't.csv' are the same file: each needs a file of its own"});
    rows.push_back(
        {"a linked folder, not made yet",
         {out("--trace", "sub/n.csv"), out("--telemetry", "sublink/n.csv")},
         "--trace 'sub/n.csv' and --telemetry 'sublink/n.csv' are the same file: each needs a file of "
         "its own"});
    rows.push_back(
        {"/dev/null takes any number", {out("--telemetry", "/dev/null"), out("--trace", "/dev/null")}, ""});
#endif
    const auto before = fs::last_write_time("t.csv");
    expect_rows(rows);
    EXPECT_EQ(read_file_bytes("t.csv"), "telemetry");
    EXPECT_EQ(fs::last_write_time("t.csv"), before);
}

#ifndef _WIN32
TEST_F(RunFiles, AnOutputThatIsNotAFileIsRefusedBeforeItIsOpened)
{
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    fs::create_directory("a folder");
    fs::create_symlink("fifo", "to_fifo");
    fs::create_symlink("loop", "loop");
    // A socket bound in the folder.
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", "sock");
    ASSERT_EQ(bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const std::vector<case_row> rows = {
        {"a FIFO",
         {{"--telemetry", "fifo", file_use::output}},
         "--telemetry 'fifo' is a FIFO, not a file: writing to it would wait for a reader"},
        {"a link to a FIFO",
         {{"--trace", "to_fifo", file_use::output}},
         "--trace 'to_fifo' is a FIFO, not a file: writing to it would wait for a reader"},
        {"a socket", {{"--results", "sock", file_use::output}}, "--results 'sock' is a socket, not a file"},
        {"a device written whole",
         {{"--video", "/dev/null", file_use::whole_output}},
         "--video '/dev/null' is a character device, not a file: the output is written beside it and renamed "
         "into its place, which would replace the device"},
        {"a device written in place", {{"--telemetry", "/dev/null", file_use::output}}, ""},
        {"a loop of links",
         {{"-o", "loop", file_use::whole_output}},
         "-o 'loop': too many levels of symbolic links (a loop of links)"},
        // A folder is its writer's to fail (exit 1, its own line), as before.
        {"a folder", {{"-o", "a folder", file_use::whole_output}}, ""},
        // Inputs are judged when opened (files/input_file.h).
        {"a FIFO to read", {{"--vary-file", "fifo", file_use::input}}, ""},
    };
    expect_rows(rows);
    close(s);
    EXPECT_EQ(file_kind("fifo"), "a FIFO");
    EXPECT_EQ(file_kind("a folder"), "a folder");
    EXPECT_EQ(file_kind("missing"), "");
}
#endif
}  // namespace
