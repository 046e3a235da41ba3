#ifndef REDEZE_FILES_INPUT_FILE_H
#define REDEZE_FILES_INPUT_FILE_H

#include <cstddef>
#include <string>

// Inputs (descriptions, vary files, replays, archives, templates) are opened
// without waiting and judged on what was opened: open(O_NONBLOCK), so that a
// FIFO nobody writes cannot block the open forever, then fstat on the open
// file, so that nothing can be swapped in between. Only a regular file is
// read; a folder, a FIFO, a device or a socket is refused with what it is.
// (Folders are read where a folder is meant, by their own code: the tracks
// folder, redeze-track --common.)

enum class input_fault
{
    none,
    missing,      // no such file (ENOENT)
    cannot_open,  // detail: the system's reason ("Permission denied")
    not_a_file,   // detail: what it is ("a FIFO", "a folder")
    too_large,    // more than the cap's bytes
    cannot_read,  // detail: the system's reason
};

// Reads the regular file at path whole into bytes, if it holds at most cap
// bytes (one byte past the cap is read to know, never more).
input_fault read_input_file(const std::string& path, std::size_t cap, std::string& bytes,
                            std::string& detail);

// The fault as most readers word it after their own "NAME 'PATH': ":
// "cannot be read: No such file or directory", "is a FIFO, not a file",
// "larger than 4 MiB" (cap in whole MiB, else KiB, else bytes).
std::string input_fault_text(input_fault fault, const std::string& detail, std::size_t cap);

#endif
