#ifndef REDEZE_ARCHIVE_FOLDER_MEMBERS_H
#define REDEZE_ARCHIVE_FOLDER_MEMBERS_H

#include <memory>
#include <string>

#include "archive/Carchive_contents.h"

// A folder given where an archive is asked for (--archive tracks/, the
// tests' archives of loose members) is read as an archive's members and
// judged as an archive is, so that the engine never lists it itself (its
// folder mount walks the tree without end through a link to itself, and
// past every check and cap): each file below it is a member named by its
// path from the folder ('/' between folders), read whole without waiting
// (files/input_file.h). Refused, before any file is read, when the tree
// holds more than max_entries files and folders or reaches deeper than
// max_depth folders, holds a symbolic link (a folder archive holds files and
// folders only, so no link can lead out of it or back into it) or anything
// that is not a file or a folder; then the archive's own rules of names and
// sizes (Carchive_contents::from_members: relative names, no two of one name
// for the file list's flags, the member and archive caps).
namespace folder_archive
{
constexpr unsigned max_entries = 4096;
constexpr unsigned max_depth = 16;
}  // namespace folder_archive

// The folder's files as members checked for a file list with these flags;
// null with the fault in error ("member 'a/b': a symbolic link").
std::shared_ptr<const Carchive_contents> folder_members(const std::string& folder, bool ignore_case,
                                                        bool ignore_paths, std::string& error);

#endif
