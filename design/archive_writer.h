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

// Writes the archive to path: first to a temporary file beside it, then
// renamed over it, so that a reader never finds half an archive there and a
// failed write leaves whatever was at path untouched (and no temporary file
// behind). False with one line in error naming the path and the reason.
bool write_archive(const std::string& path, const std::vector<archive_member>& members, std::string& error);

// Writes bytes to path as write_archive does: through a temporary file
// beside it, renamed over it when whole.
bool write_file_atomically(const std::string& path, const std::string& bytes, std::string& error);

// The two halves of write_file_atomically, for writing several files all
// or none: the bytes whole in a temporary file beside path (its name in
// temporary; nothing left behind on failure), then that file renamed over
// path (removed when the rename fails). False with one line in error.
bool write_temporary(const std::string& path, const std::string& bytes, std::string& temporary,
                     std::string& error);
bool commit_temporary(const std::string& temporary, const std::string& path, std::string& error);

#endif
