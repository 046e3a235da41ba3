#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/Carchive_contents.h"
#include "design/archive_writer.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace
{
std::vector<archive_member> members_of(const std::string& archive)
{
    const std::string bytes = read_file_bytes(archive);
    std::string error;
    const std::shared_ptr<const Carchive_contents> contents =
        Carchive_contents::check(std::vector<char>(bytes.begin(), bytes.end()), true, true, error);
    EXPECT_TRUE(contents) << error;
    std::vector<archive_member> members;
    if (contents)
        for (const Carchive_contents::member& m : contents->members())
            members.push_back({m.name, std::string(m.bytes.begin(), m.bytes.end())});
    return members;
}

std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(ArchiveWriter, SimPk3sMembersMakeSimPk3ByteForByte)
{
    const std::string sim = std::string(REDEZE_BUILD_DIR) + "/sim.pk3";
    const std::vector<archive_member> members = members_of(sim);
    ASSERT_GE(members.size(), 14u);
    std::string bytes, error;
    ASSERT_TRUE(archive_bytes(members, bytes, error)) << error;
    EXPECT_TRUE(bytes == read_file_bytes(sim));
    // Another order, other bytes: the order is part of the archive.
    std::vector<archive_member> swapped = members;
    std::swap(swapped[0], swapped[1]);
    std::string other;
    ASSERT_TRUE(archive_bytes(swapped, other, error)) << error;
    EXPECT_FALSE(other == bytes);
}

TEST(ArchiveWriter, AnArchiveReplacesTheFileWholeAndLeavesNothingElse)
{
    Ctemp_dir folder;
    const std::string path = folder.write("track.pk3", "an older archive");
    const std::vector<archive_member> members = {{"a.txt", "first"}, {"b/c.txt", std::string(100000, 'x')}};
    std::string error;
    ASSERT_TRUE(write_archive(path, members, error)) << error;
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"track.pk3"});
    const std::vector<archive_member> read = members_of(path);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].name, "b/c.txt");
    EXPECT_EQ(read[1].bytes, members[1].bytes);
#ifndef _WIN32
    // Readable by all, as a file the program creates (0666 less the umask).
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(static_cast<unsigned>(fs::status(path).permissions()), 0666u & ~mask);
#endif
}

}  // namespace
