#ifndef REDEZE_OPTIONS_TRACK_LOOKUP_H
#define REDEZE_OPTIONS_TRACK_LOOKUP_H

#include <string>
#include <vector>

// The tracks the build makes: one archive per track, NAME.pk3, in a tracks
// folder (build/tracks); and the user's own, archives of the same names in
// the user's tracks folder (user_tracks_folder()). A track's name is its
// file name without ".pk3": lower-case letters, digits, '_' and '-' only.

// The tracks folder for a program: "tracks" beside the program file
// (argv[0]) when it exists there, else "tracks" in the working folder.
std::string tracks_folder_for(const std::string& program_path);

// The user's own tracks folder: $REDEZE_TRACKS when it is set and not
// empty, else $XDG_DATA_HOME/redeze/tracks, else
// $HOME/.local/share/redeze/tracks (on Windows %APPDATA%\redeze\tracks);
// empty when none of these variables is set. It need not exist.
std::string user_tracks_folder();

// The folders a program finds tracks by name in, in order: the build's
// (tracks_folder_for), then the user's when there is one.
std::vector<std::string> track_folders_for(const std::string& program_path);

// Names of the tracks in folder, sorted; empty when there are none.
std::vector<std::string> track_names(const std::string& folder);
// Names of the tracks in the folders, each folder's sorted, the first
// folder's first; a name is listed once, for the first folder that has it.
std::vector<std::string> track_names_in(const std::vector<std::string>& folders);

// The archive of the named track in folder; empty with one line in error
// (naming the tracks there) when there is no such track.
std::string track_archive(const std::string& folder, const std::string& name, std::string& error);
// The archive of the named track in the first of the folders that has it.
std::string track_archive_in(const std::vector<std::string>& folders, const std::string& name,
                             std::string& error);

#endif
