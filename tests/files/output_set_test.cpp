#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "files/Coutput_set.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace
{
std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Every file of the folder (not below it) and its bytes.
std::map<std::string, std::string> contents_of(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        files[e.path().filename().string()] =
            fs::is_regular_file(e.path()) ? read_file_bytes(e.path().string()) : "(not a file)";
    return files;
}

TEST(OutputSet, AFailedWriteSaysWhyInOneLineAndLeavesNoFile)
{
    Ctemp_dir folder;
    folder.write("plain file", "x");
    fs::create_directory(folder.path() + "/a folder");
    struct row
    {
        std::string path;
        std::string error;
    } const rows[] = {
        {folder.path() + "/plain file/track.pk3", "Not a directory"},
        {folder.path() + "/missing/track.pk3", "No such file or directory"},
        {folder.path() + "/a folder", "it is a folder"},
    };
    for (const row& r : rows)
    {
        std::string error;
        EXPECT_FALSE(write_whole_file(r.path, "bytes", error)) << r.path;
        EXPECT_EQ(error, "cannot write '" + r.path + "': " + r.error);
    }
    std::vector<std::string> names = names_in(folder.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a folder", "plain file"}));
    EXPECT_TRUE(fs::is_empty(folder.path() + "/a folder"));
}

TEST(OutputSet, WritesEveryFileOrNone)
{
    // Each row writes a.out, b.out and c.out (some of which exist) with one
    // of them impossible: nothing in the folder changes, byte for byte, and
    // no temporary stays. Without a failure, all three are written.
    struct row
    {
        const char* name;
        const char* bad;  // the one that cannot be written ("" for none)
    } const rows[] = {
        {"the first cannot be written", "a.out"},
        {"the last cannot be written", "c.out"},
        {"one in the middle", "b.out"},
        {"none", ""},
    };
    for (const row& r : rows)
    {
        Ctemp_dir folder;
        folder.write("a.out", "old a");
        folder.write("c.out", "old c");
        const std::string bad = r.bad;
        if (!bad.empty())
            fs::remove(folder.path() + "/" + bad);
        if (!bad.empty())
            fs::create_directories(folder.path() + "/" + bad + "/inside");  // a folder in its place
        const auto before = contents_of(folder.path());
        Coutput_set set;
        std::string error;
        bool written = true;
        for (const char* name : {"a.out", "b.out", "c.out"})
            written = written && set.write(folder.path() + "/" + name, std::string("new ") + name, error);
        written = written && set.commit(error);
        if (bad.empty())
        {
            EXPECT_TRUE(written) << error;
            EXPECT_EQ(contents_of(folder.path()),
                      (std::map<std::string, std::string>{
                          {"a.out", "new a.out"}, {"b.out", "new b.out"}, {"c.out", "new c.out"}}));
            continue;
        }
        EXPECT_FALSE(written) << r.name;
        EXPECT_EQ(error, "cannot write '" + folder.path() + "/" + bad + "': it is a folder") << r.name;
        set.abandon();
        EXPECT_EQ(contents_of(folder.path()), before) << r.name;
    }
}

TEST(OutputSet, ARenameThatFailsPutsBackTheFilesRenamedBeforeIt)
{
    Ctemp_dir folder;
    folder.write("a.out", "old a");
    Coutput_set set;
    std::string error;
    ASSERT_TRUE(set.write(folder.path() + "/a.out", "new a", error)) << error;
    ASSERT_TRUE(set.write(folder.path() + "/b.out", "new b", error)) << error;
    ASSERT_TRUE(set.write(folder.path() + "/c.out", "new c", error)) << error;
    // c.out becomes a folder that is not empty while the files are written:
    // its rename fails after a.out's and b.out's.
    fs::create_directories(folder.path() + "/c.out/inside");
    EXPECT_FALSE(set.commit(error));
    EXPECT_EQ(error.rfind("cannot write '" + folder.path() + "/c.out': ", 0), 0u) << error;
    EXPECT_EQ(contents_of(folder.path()),
              (std::map<std::string, std::string>{{"a.out", "old a"}, {"c.out", "(not a file)"}}));
}

TEST(OutputSet, ASetDestroyedBeforeItsCommitLeavesNoFileBehind)
{
    Ctemp_dir folder;
    folder.write("a.out", "old a");
    {
        Coutput_set set;
        std::string error, temporary;
        ASSERT_TRUE(set.write(folder.path() + "/a.out", "new a", error));
        ASSERT_TRUE(set.begin(folder.path() + "/video.mp4", temporary, error));
        EXPECT_EQ(fs::path(temporary).parent_path(), fs::path(folder.path()));
        EXPECT_EQ(temporary.rfind(folder.path() + "/video.mp4.tmp-", 0), 0u) << temporary;
    }
    EXPECT_EQ(contents_of(folder.path()), (std::map<std::string, std::string>{{"a.out", "old a"}}));
}

#ifndef _WIN32
TEST(OutputSet, ASymbolicLinkWritesTheFileItPointsTo)
{
    Ctemp_dir folder;
    fs::create_directory(folder.path() + "/real");
    folder.write("real/track.pk3", "old");
    fs::create_symlink("real/track.pk3", folder.path() + "/link.pk3");
    fs::create_symlink("real/new.pk3", folder.path() + "/dangling.pk3");
    std::string error;
    ASSERT_TRUE(write_whole_file(folder.path() + "/link.pk3", "new", error)) << error;
    ASSERT_TRUE(write_whole_file(folder.path() + "/dangling.pk3", "made", error)) << error;
    EXPECT_TRUE(fs::is_symlink(folder.path() + "/link.pk3"));
    EXPECT_TRUE(fs::is_symlink(folder.path() + "/dangling.pk3"));
    EXPECT_EQ(read_file_bytes(folder.path() + "/real/track.pk3"), "new");
    EXPECT_EQ(read_file_bytes(folder.path() + "/real/new.pk3"), "made");
    EXPECT_EQ(names_in(folder.path() + "/real"), (std::vector<std::string>{"new.pk3", "track.pk3"}));

    fs::create_symlink("loop.pk3", folder.path() + "/loop.pk3");
    EXPECT_FALSE(write_whole_file(folder.path() + "/loop.pk3", "x", error));
    EXPECT_NE(error.find("a loop of links"), std::string::npos) << error;
}

TEST(OutputSet, NewFilesAreReadableByAllAsAProgramsNewFile)
{
    Ctemp_dir folder;
    std::string error;
    ASSERT_TRUE(write_whole_file(folder.path() + "/a.out", "a", error)) << error;
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(static_cast<unsigned>(fs::status(folder.path() + "/a.out").permissions()), 0666u & ~mask);
}
#endif
}  // namespace
