// The per-track archives, build/tracks/NAME.pk3, read back through the
// engine as the program mounts them: each holds the members of sim.pk3 with
// its own meshes and its own centre line, and the default track's archive is
// sim.pk3's twin.

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <irrlicht.h>

#include "design/Ctrack_design.h"
#include "design/centre_line_text.h"
#include "tests/support/null_engine.h"
#include "tests/support/track_checks.h"

using namespace irr;

namespace
{
std::string track_archive(const std::string& name)
{
    return std::string(REDEZE_BUILD_DIR) + "/tracks/" + name + ".pk3";
}

std::string file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A member's bytes through the engine's file system, or "(missing)".
std::string member(io::IFileSystem* files, const char* name)
{
    ref<io::IReadFile> file(files->createAndOpenFile(name));
    if (!file)
        return "(missing)";
    std::string bytes(static_cast<std::size_t>(file->getSize()), '\0');
    if (file->read(&bytes[0], static_cast<u32>(bytes.size())) != static_cast<s32>(bytes.size()))
        return "(unreadable)";
    return bytes;
}

TEST(TrackArchives, EachHoldsEveryMemberAndItsOwnCentreLine)
{
    std::string previous_border;
    for (const track_entry& entry : builtin_tracks())
    {
        ref<IrrlichtDevice> device(quiet_null_device(ELL_ERROR));
        ASSERT_TRUE(device);
        io::IFileSystem* files = device->getFileSystem();
        ASSERT_TRUE(files->addFileArchive(track_archive(entry.name).c_str(), true, true))
            << track_archive(entry.name) << " is missing: build the sim_pk3 target";
        for (const char* name : track_archive_members)
            EXPECT_TRUE(files->existFile(name)) << entry.name << ": " << name;
        EXPECT_EQ(member(files, "centre_line.txt"), centre_line_text(Ctrack_design(entry.layout), entry.name))
            << entry.name;
        // Tracks differ in their walls.
        const std::string border = member(files, "bordure v2.STL");
        EXPECT_NE(border, previous_border) << entry.name;
        previous_border = border;
    }
}

TEST(TrackArchives, DefaultTrackArchiveIsSimPk3)
{
    const std::string sim = file_bytes(std::string(REDEZE_BUILD_DIR) + "/sim.pk3");
    ASSERT_FALSE(sim.empty());
    EXPECT_TRUE(sim == file_bytes(track_archive(builtin_tracks().front().name)));
}
}  // namespace
