#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include "tests/support/archive_cases.h"
#include "tests/support/temp_dir.h"

namespace
{

// The headless runner on damaged archives: exit code 1 and the one line
// naming the archive and the fault, as the windowed program prints it.
TEST(ArchiveRunner, DamagedArchivesEndStartUpWithTheirLine)
{
    const std::set<std::string> rows = {
        "random bytes",
        "AES extra field with strength 255",
        "local header name length 0xffff",
        "data descriptors, no end-of-central-directory record",
        "a member that inflates to 2 GiB",
        "CRC mismatch",
    };
    std::size_t run = 0;
    for (const archive_case& c : archive_cases(deflated_members(std::string(REDEZE_BUILD_DIR) + "/pk3")))
    {
        if (rows.count(c.label) == 0)
            continue;
        SCOPED_TRACE(c.label);
        ++run;
        Ctemp_dir folder;
        const std::string path = folder.write("x.pk3", c.bytes);
        const std::string command = "cd \"" + folder.path() +
                                    "\" && \"" REDEZE_HEADLESS_PROGRAM "\" --archive \"" + path +
                                    "\" > stdout.txt 2> stderr.txt";
        const int status = std::system(command.c_str());
#ifdef _WIN32
        EXPECT_EQ(status, 1);
#else
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
#endif
        const std::string out = read_file_bytes(folder.path() + "/stdout.txt");
        const std::string line = "archive '" + path + "': " + c.fault;
        EXPECT_NE(out.find("\n" + line + "\n"), std::string::npos) << out;
    }
    EXPECT_EQ(run, rows.size());
}

#ifndef _WIN32
// Archives that are not files: a folder is read as an archive's members and
// judged so (archive/folder_members.h), a FIFO is refused without waiting
// for a writer. Each ends start-up with its line (exit 1), within the
// runner's test time: the folder with a link to itself once crashed the
// runner (SIGSEGV, a recursive folder listing) and the FIFO blocked it.
TEST(ArchiveRunner, ArchivesThatAreNotFilesEndStartUpWithTheirLine)
{
    Ctemp_dir folder;
    std::filesystem::create_directory(folder.path() + "/loop");
    std::filesystem::create_directory_symlink(".", folder.path() + "/loop/self");
    ASSERT_EQ(mkfifo((folder.path() + "/fifo.pk3").c_str(), 0600), 0);
    const struct
    {
        const char* archive;
        const char* line;
    } rows[] = {
        {"loop",
         "archive 'loop': member 'self': a symbolic link (a folder archive holds files and folders only)"},
        {"fifo.pk3", "archive 'fifo.pk3': is a FIFO, not a file"},
        {"/", "archive '/': "},
    };
    for (const auto& r : rows)
    {
        const std::string command = "cd \"" + folder.path() +
                                    "\" && timeout 60 \"" REDEZE_HEADLESS_PROGRAM
                                    "\" --seconds 1 --archive \"" +
                                    r.archive + "\" > stdout.txt 2> stderr.txt";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << r.archive;
        EXPECT_EQ(WEXITSTATUS(status), 1) << r.archive;
        const std::string out = read_file_bytes(folder.path() + "/stdout.txt");
        EXPECT_NE(out.find("\n" + std::string(r.line)), std::string::npos) << out;
        EXPECT_FALSE(std::filesystem::exists(folder.path() + "/telemetry_file.csv")) << r.archive;
    }
}
#endif

}  // namespace
