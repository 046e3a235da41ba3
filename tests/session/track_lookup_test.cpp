/*
 * Checks against real temporary folders how track names are listed, how a name becomes an archive
 * path and which tracks folder is picked for a program path. A refused name gives an empty path
 * and an error text that lists the usable tracks.
 */
#include "session/track_lookup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace
{
TEST(TrackLookup, ListsArchivesByNameAndRefusesOthers)
{
    Ctemp_dir folder;
    for (const char* file : {"fast.pk3", "default.pk3", "tight_2.pk3", "Upper.pk3", "notes.txt", "a b.pk3"})
        folder.write(file, "x");
    // A directory with the right extension must be neither listed nor accepted as an archive.
    std::filesystem::create_directory(folder.path() + "/folder.pk3");

    EXPECT_EQ(track_names(folder.path()), (std::vector<std::string>{"default", "fast", "tight_2"}));

    std::string error;
    EXPECT_EQ(track_archive(folder.path(), "fast", error), folder.path() + "/fast.pk3");
    const char* const refused[] = {"slow", "Upper", "../fast", "folder", "", "fast.pk3"};
    for (const char* name : refused)
    {
        // Cleared so that the message checked below belongs to this name, not to the previous one.
        error.clear();
        EXPECT_EQ(track_archive(folder.path(), name, error), "") << name;
        EXPECT_NE(error.find("(tracks: default, fast, tight_2)"), std::string::npos) << name << ": " << error;
    }

    Ctemp_dir empty;
    EXPECT_TRUE(track_names(empty.path()).empty());
    EXPECT_EQ(track_archive(empty.path(), "fast", error), "");
    EXPECT_NE(error.find("there are no tracks"), std::string::npos) << error;
    EXPECT_TRUE(track_names(empty.path() + "/missing").empty());
}

TEST(TrackLookup, TheTracksFolderBesideTheProgramComesFirst)
{
    Ctemp_dir folder;
    std::filesystem::create_directory(folder.path() + "/tracks");
    EXPECT_EQ(tracks_folder_for(folder.path() + "/redeze-headless"), folder.path() + "/tracks");
    // No tracks folder lies beside this program path, so the relative name is the fallback.
    EXPECT_EQ(tracks_folder_for(folder.path() + "/bin/redeze-headless"), "tracks");
    EXPECT_EQ(tracks_folder_for("redeze-headless"), "tracks");
}
}  // namespace
