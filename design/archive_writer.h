#ifndef REDEZE_DESIGN_ARCHIVE_WRITER_H
#define REDEZE_DESIGN_ARCHIVE_WRITER_H

#include <string>
#include <vector>

#include "design/track_members.h"

// Track archives as the simulator mounts them: ZIP files written with
// libzip so that their bytes depend only on the members' names, bytes and
// order (and on the libzip and zlib versions), never on the time, the
// files' modes or owners: every entry carries the same date (2026-01-01
// 00:00), Unix mode 0644 and no extra field, and is deflated at the best
// level, or stored when deflating does not make it smaller. Two archives of
// the same members are byte-identical, whoever writes them when.

// The archive's bytes. False with one line in error.
bool archive_bytes(const std::vector<archive_member>& members, std::string& bytes, std::string& error);

// Writes the archive to path whole (files/Coutput_set.h): first to a
// temporary file beside it, then renamed over it, so that a reader never
// finds half an archive there and a failed write leaves whatever was at path
// untouched (and no temporary file behind). False with one line in error
// naming the path and the reason.
bool write_archive(const std::string& path, const std::vector<archive_member>& members, std::string& error);

#endif
