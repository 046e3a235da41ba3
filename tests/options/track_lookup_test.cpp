#include "options/track_lookup.h"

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
    std::filesystem::create_directory(folder.path() + "/folder.pk3");

    EXPECT_EQ(track_names(folder.path()), (std::vector<std::string>{"default", "fast", "tight_2"}));

    std::string error;
    EXPECT_EQ(track_archive(folder.path(), "fast", error), folder.path() + "/fast.pk3");
    const char* const refused[] = {"slow", "Upper", "../fast", "folder", "", "fast.pk3"};
    for (const char* name : refused)
    {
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
    EXPECT_EQ(tracks_folder_for(folder.path() + "/bin/redeze-headless"), "tracks");
    EXPECT_EQ(tracks_folder_for("redeze-headless"), "tracks");
}
}  // namespace

namespace
{
// Sets an environment variable for the test's span and restores it after.
class Cscoped_variable
{
public:
    Cscoped_variable(const char* name, const char* value) : name(name)
    {
        const char* before = std::getenv(name);
        had = before != nullptr;
        if (had)
            old = before;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Cscoped_variable()
    {
        if (had)
            setenv(name.c_str(), old.c_str(), 1);
        else
            unsetenv(name.c_str());
    }

private:
    std::string name, old;
    bool had = false;
};

TEST(TrackLookup, TheUsersFolderComesFromTheEnvironment)
{
    Cscoped_variable tracks("REDEZE_TRACKS", nullptr), data("XDG_DATA_HOME", nullptr),
        home("HOME", "/home/someone");
    EXPECT_EQ(user_tracks_folder(), "/home/someone/.local/share/redeze/tracks");
    {
        Cscoped_variable xdg("XDG_DATA_HOME", "/data");
        EXPECT_EQ(user_tracks_folder(), "/data/redeze/tracks");
        Cscoped_variable own("REDEZE_TRACKS", "/my/tracks");
        EXPECT_EQ(user_tracks_folder(), "/my/tracks");
        Cscoped_variable empty("REDEZE_TRACKS", "");
        EXPECT_EQ(user_tracks_folder(), "/data/redeze/tracks") << "an empty variable counts as unset";
    }
    Cscoped_variable no_home("HOME", nullptr);
    EXPECT_EQ(user_tracks_folder(), "");
    EXPECT_EQ(track_folders_for("redeze-headless"), std::vector<std::string>{"tracks"});
}

TEST(TrackLookup, TheBuildsTracksComeFirstThenTheUsersOwn)
{
    Ctemp_dir build, user;
    for (const char* file : {"fast.pk3", "default.pk3"})
        build.write(file, "x");
    for (const char* file : {"hall-b.pk3", "fast.pk3", "attic.pk3"})
        user.write(file, "x");
    const std::vector<std::string> folders{build.path(), user.path()};
    EXPECT_EQ(track_names_in(folders), (std::vector<std::string>{"default", "fast", "attic", "hall-b"}));
    std::string error;
    EXPECT_EQ(track_archive_in(folders, "fast", error), build.path() + "/fast.pk3");
    EXPECT_EQ(track_archive_in(folders, "hall-b", error), user.path() + "/hall-b.pk3");
    EXPECT_EQ(track_archive_in(folders, "nowhere", error), "");
    EXPECT_EQ(error, "no track 'nowhere' (tracks: default, fast, attic, hall-b)");

    Cscoped_variable tracks("REDEZE_TRACKS", user.path().c_str());
    std::filesystem::create_directory(build.path() + "/tracks");
    EXPECT_EQ(track_folders_for(build.path() + "/redeze"),
              (std::vector<std::string>{build.path() + "/tracks", user.path()}));

    Ctemp_dir none_here;
    EXPECT_EQ(
        track_archive_in(std::vector<std::string>{none_here.path(), none_here.path() + "/x"}, "a", error),
        "");
    EXPECT_EQ(error, "no track 'a': there are no tracks in '" + none_here.path() + "' or '" +
                         none_here.path() + "/x'");
}
}  // namespace
