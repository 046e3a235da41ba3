#ifndef REDEZE_SESSION_TRACK_LOOKUP_H
#define REDEZE_SESSION_TRACK_LOOKUP_H

#include <string>
#include <vector>

// The tracks the build makes: one archive per track, NAME.pk3, in a tracks
// folder (build/tracks). A track's name is its file name without ".pk3":
// lower-case letters, digits, '_' and '-' only.

// The tracks folder for a program: "tracks" beside the program file
// (argv[0]) when it exists there, else "tracks" in the working folder.
std::string tracks_folder_for(const std::string& program_path);

// Names of the tracks in folder, sorted; empty when there are none.
std::vector<std::string> track_names(const std::string& folder);

// The archive of the named track in folder; empty with one line in error
// (naming the tracks there) when there is no such track.
std::string track_archive(const std::string& folder, const std::string& name, std::string& error);

#endif
