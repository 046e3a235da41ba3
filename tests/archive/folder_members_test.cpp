#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "archive/folder_members.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace
{
TEST(FolderMembers, AFolderIsJudgedAsAnArchiveBeforeAnythingIsRead)
{
    struct row
    {
        const char* name;
        std::function<void(const std::string&)> make;  // fills the folder
        std::string error;                             // "" when accepted
    } const rows[] = {
        {"members three folders down",
         [](const std::string& f)
         {
             fs::create_directories(f + "/a/b/c");
             std::ofstream(f + "/a/b/c/kaz.xml") << "<joystick/>";
             std::ofstream(f + "/top.txt") << "top";
         },
         ""},
#ifndef _WIN32
        {"a link to itself", [](const std::string& f) { fs::create_directory_symlink(".", f + "/self"); },
         "member 'self': a symbolic link (a folder archive holds files and folders only)"},
        {"a link to a file outside",
         [](const std::string& f) { fs::create_symlink("/etc/hostname", f + "/hostname"); },
         "member 'hostname': a symbolic link (a folder archive holds files and folders only)"},
        {"a FIFO", [](const std::string& f) { mkfifo((f + "/fifo").c_str(), 0600); },
         "member 'fifo': a FIFO, not a file"},
#endif
        {"too deep",
         [](const std::string& f)
         {
             std::string path = f;
             for (unsigned i = 0; i < folder_archive::max_depth + 1; ++i)
                 path += "/d";
             fs::create_directories(path);
         },
         "member 'd/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d': deeper than 16 folders"},
        {"too many files",
         [](const std::string& f)
         {
             for (unsigned i = 0; i <= folder_archive::max_entries; ++i)
                 std::ofstream(f + "/" + std::to_string(i));
         },
         "more than 4096 files and folders: a folder archive holds a track's members"},
        {"a member over the cap",
         [](const std::string& f)
         {
             std::ofstream(f + "/big.bmp");
             fs::resize_file(f + "/big.bmp", Carchive_contents::member_cap + 1ull);
         },
         "member 'big.bmp': 67108865 bytes, over the 64 MiB cap per member"},
        {"two of one name once folders are ignored",
         [](const std::string& f)
         {
             fs::create_directories(f + "/a");
             fs::create_directories(f + "/b");
             std::ofstream(f + "/a/kaz.xml") << "1";
             std::ofstream(f + "/b/KAZ.xml") << "2";
         },
         "member 'b/KAZ.xml': same name as 'a/kaz.xml'"},
    };
    for (const row& r : rows)
    {
        Ctemp_dir folder;
        r.make(folder.path());
        std::string error;
        const std::shared_ptr<const Carchive_contents> members =
            folder_members(folder.path(), true, true, error);
        EXPECT_EQ(members != nullptr, r.error.empty()) << r.name << ": " << error;
        EXPECT_EQ(error, r.error) << r.name;
        if (members)
        {
            ASSERT_EQ(members->members().size(), 2u) << r.name;
            EXPECT_EQ(members->members()[0].name, "a/b/c/kaz.xml");
            EXPECT_EQ(std::string(members->members()[1].bytes.begin(), members->members()[1].bytes.end()),
                      "top");
        }
    }
}

TEST(FolderMembers, TheRootFolderIsRefusedAtOnce)
{
    // "/" holds a link, a device or more than the cap long before its end.
    std::string error;
    EXPECT_EQ(folder_members("/", true, true, error), nullptr);
    EXPECT_FALSE(error.empty());
}
}  // namespace
