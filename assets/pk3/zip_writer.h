#pragma once

#include <string>
#include <vector>

// One member of a ZIP archive: its name as stored and its bytes.
struct zip_member
{
    std::string name;
    std::vector<unsigned char> data;
};

// Builds a ZIP archive in memory whose bytes depend only on the members and
// their order: every entry carries the same fixed date (2026-01-01 00:00),
// Unix mode 0644 and no extra field, so no owner, access or change time of the
// files on disk leaks into it. Members are deflated, or stored when deflate
// does not make them smaller. Returns false on a zlib error or when a member
// or the archive exceeds the 4 GiB limits of plain ZIP.
bool build_zip(const std::vector<zip_member>& members, std::vector<unsigned char>& archive);
