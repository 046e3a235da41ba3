#ifndef REDEZE_TESTS_SUPPORT_ARCHIVE_CASES_H
#define REDEZE_TESTS_SUPPORT_ARCHIVE_CASES_H

#include <string>
#include <vector>

#include "tests/support/zip_image.h"

// One pak archive as a test or a fuzz seed hands it to the program.
struct archive_case
{
    std::string label;  // what was done to the sound archive
    std::string bytes;
    // What the start-up line says after "archive '<path>': ", or "" for an
    // archive that mounts (its start-up then goes on as for any archive).
    std::string fault;
};

// Every file of folder (not its subfolders) as a deflated member, in name
// order; none when the folder is missing.
std::vector<zip_part> deflated_members(const std::string& folder);

// The sound archive built from base, then one case per way of damaging
// it: the damage that once crashed, hung or misled the engine's own zip
// reader, and each rule of CLibzipFileArchive. base must hold "kaz.xml",
// "arche.STL" and "bordure v2.STL" (deflated or stored, as the test likes).
std::vector<archive_case> archive_cases(const std::vector<zip_part>& base);

#endif
