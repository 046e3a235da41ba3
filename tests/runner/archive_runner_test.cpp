/*
 * Runs the headless program on a few damaged archives and checks its exit code and its message.
 * Each archive is written to a temporary folder of its own, and the program's two output streams
 * go to files there. Cases are picked from archive_cases() by label.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#ifndef _WIN32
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
        // On POSIX system() returns a wait status, so the exit code must be taken out of it; on
        // Windows it is the code itself.
        const int status = std::system(command.c_str());
#ifdef _WIN32
        EXPECT_EQ(status, 1);
#else
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
#endif
        const std::string out = read_file_bytes(folder.path() + "/stdout.txt");
        const std::string line = "archive '" + path + "': " + c.fault;
        // The newlines on both sides demand a whole line, with at least one line before it.
        EXPECT_NE(out.find("\n" + line + "\n"), std::string::npos) << out;
    }
    // A label that matches no case would just be skipped, so the count turns that into a failure.
    EXPECT_EQ(run, rows.size());
}

}  // namespace
